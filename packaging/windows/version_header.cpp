// Writes the version header of the Windows resources from project.toml with
// the reader the program itself uses, so the file properties and the About
// dialog can never disagree.
// Usage: vr_version_header <project.toml> <output header>

#include "core/file_io.h"
#include "core/version.h"

#include <cstdio>
#include <string>

using namespace voradoriva;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vr_version_header <project.toml> <output header>\n");
        return 2;
    }
    const auto text = core::read_file(argv[1]);
    if (!text) {
        std::fprintf(stderr, "vr_version_header: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string version = core::parse_project_version(*text).value_or("0.0.0");
    // The text lands in a C string literal of the resource script.
    for (char c : version) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            std::fprintf(stderr, "vr_version_header: the version in %s is not plain text\n", argv[1]);
            return 1;
        }
    }
    const auto numbers = core::version_numbers(version);
    const std::string header = std::string("// Generated from project.toml by vr_version_header.\n") +
                               "#define VR_VERSION_MAJOR " + std::to_string(numbers[0]) + "\n" +
                               "#define VR_VERSION_MINOR " + std::to_string(numbers[1]) + "\n" +
                               "#define VR_VERSION_PATCH " + std::to_string(numbers[2]) + "\n" +
                               "#define VR_VERSION_TEXT \"" + version + "\"\n" + "#define VR_FILE_FLAGS " +
                               (core::is_prerelease_version(version) ? "VS_FF_PRERELEASE" : "0") + "\n";
    if (auto ec = core::write_file_atomic(argv[2], header)) {
        std::fprintf(stderr, "vr_version_header: cannot write %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    return 0;
}
