#pragma once

#include "media/module.h"

#include <QString>

#include <string>

namespace voradoriva::ui::pages {

// The camera and audio back-end of the media module in `directory`, loaded
// on first use and kept loaded (its threads may outlive any dialog). Null
// with `error` set when the module is missing, is no loadable library, lacks
// the entry point or was built for another version; a later call tries
// again. Safe from any thread.
media::Backend* load_media_module(const QString& directory, std::string& error);

// Where the module ships: beside the executable.
QString media_module_directory();

}  // namespace voradoriva::ui::pages
