#include "../registry.h"
#include "../system_info.h"
#include "win32_util.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace voradoriva::platform {

std::string system_ui_locale()
{
    // The system-wide setting, not the user's: runs happen under a technician account.
    LANGID language = ::GetSystemDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    int n = ::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    if (n <= 1)
        return {};
    return win32::to_utf8(name);
}

namespace {

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string current_version_text(const char* name)
{
    auto v = read_registry_value(RegistryHive::LocalMachine, kCurrentVersion, name);
    return v && v->is_string ? v->data : std::string();
}

}  // namespace

// ProductName still says "Windows 10" on Windows 11; the build number tells them apart.
std::string windows_release_name()
{
    std::istringstream words(current_version_text("ProductName"));
    std::vector<std::string> parts;
    for (std::string w; words >> w;)
        parts.push_back(w);
    if (!parts.empty() && parts[0] == "Microsoft")  // "Microsoft Windows 7" on older systems
        parts.erase(parts.begin());
    if (parts.size() < 2 || parts[0] != "Windows")
        return {};
    std::string release = "Windows " + parts[1];
    if (parts[1] == "Server" && parts.size() > 2)
        release += " " + parts[2];
    if (parts[1] == "10") {
        std::string build = current_version_text("CurrentBuildNumber");
        char* end = nullptr;
        unsigned long number = std::strtoul(build.c_str(), &end, 10);
        if (!build.empty() && end && *end == '\0' && number >= 22000)
            release = "Windows 11";
    }
    return release;
}

std::string windows_edition_id() { return current_version_text("EditionID"); }

std::string processor_architecture()
{
    // The machine's, not this process's: a 32-bit build on x64 still reports AMD64.
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    case PROCESSOR_ARCHITECTURE_IA64: return "IA64";
    default: return {};
    }
}

}  // namespace voradoriva::platform
