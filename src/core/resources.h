#pragma once

#include <string>

namespace voradoriva::core {

// The folder the data files are read from: where the package unpacked them,
// or in a development run the working directory, made absolute.
void set_resource_dir(const std::string& dir);
std::string resource_dir();

// The resource folder joined with a relative path given with "/" or "\\".
// Does not check that the file exists.
std::string get_resource_path(const std::string& relative_path);

}  // namespace voradoriva::core
