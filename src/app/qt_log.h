#pragma once

namespace voradoriva::app {

// Sends Qt's own messages (warnings of the platform plugin, fonts, painting)
// to the application log under their category's name ("qt" for the default
// category); debug messages are dropped like ours. Messages still go to the
// handler installed before, so a development run sees them on the terminal.
void route_qt_messages_to_log();

}  // namespace voradoriva::app
