#pragma once

#include <optional>
#include <string>

namespace voradoriva::ui {

// The packaged program carries its data files as resources. They are unpacked
// once per version into the user's temporary folder, which then serves as the
// resource folder. Nothing when the program carries no data (a development run).
std::optional<std::string> unpack_embedded_data(std::string* error = nullptr);

}  // namespace voradoriva::ui
