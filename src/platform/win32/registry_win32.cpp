#include "../registry.h"
#include "win32_util.h"

#include <vector>

namespace voradoriva::platform {

std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key,
                                                 const std::string& name)
{
    HKEY root = hive == RegistryHive::LocalMachine  ? HKEY_LOCAL_MACHINE
                : hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER
                                                    : HKEY_CLASSES_ROOT;
    HKEY handle = nullptr;
    // The 64-bit view, so a 32-bit build would not be redirected to WOW6432Node.
    if (::RegOpenKeyExW(root, win32::to_wide(key).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &handle) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring wname = win32::to_wide(name);
    DWORD type = REG_NONE;
    std::vector<BYTE> data(512);
    LSTATUS status = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < 8 && status == ERROR_MORE_DATA; ++attempt) {
        DWORD size = static_cast<DWORD>(data.size());
        status = ::RegQueryValueExW(handle, wname.c_str(), nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA)
            data.resize(size + 2);   // the value may grow between the calls
        else
            data.resize(size);
    }
    ::RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        return std::nullopt;

    RegistryValue value;
    value.is_string = type == REG_SZ;
    if (value.is_string) {
        // Stored strings need not be terminated; the text ends at the first terminator.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        text.resize(std::wstring_view(text.c_str()).size());
        value.data = win32::to_utf8(text);
    }
    return value;
}

}  // namespace voradoriva::platform
