#include "../registry.h"
#include "win32_util.h"

#include <vector>

namespace voradoriva::platform {

namespace {

// References to unknown variables stay as written, as Windows leaves them.
std::wstring expand_environment(const std::wstring& text)
{
    std::wstring out(text.size() + 64, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0)
            return text;
        if (n <= out.size()) {
            out.resize(n - 1);  // n counts the terminator
            return out;
        }
        out.resize(n);
    }
    return text;
}

}  // namespace

std::optional<RegistryValue> read_registry_value(RegistryHive hive, const std::string& key, const std::string& name)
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
            data.resize(size + 2);  // the value may grow between the calls
        else
            data.resize(size);
    }
    ::RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        return std::nullopt;

    RegistryValue value;
    value.is_string = type == REG_SZ;
    value.is_expand_string = type == REG_EXPAND_SZ;
    if (value.is_string || value.is_expand_string) {
        // Stored strings need not be terminated; the text ends at the first terminator.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        text.resize(std::wstring_view(text.c_str()).size());
        if (value.is_expand_string)
            text = expand_environment(text);
        value.data = win32::to_utf8(text);
    }
    return value;
}

}  // namespace voradoriva::platform
