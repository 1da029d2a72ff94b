#pragma once

#include <QString>

namespace voradoriva::ui {

namespace shell {
class PageHost;
}

// Opens the address through the link opener, off the UI thread, and shows its
// notice, or why the address could not be opened, in the window's snack bar.
// Call it from click handlers on the UI thread.
void open_link(shell::PageHost& window, const QString& url);

}  // namespace voradoriva::ui
