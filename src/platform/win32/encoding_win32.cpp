/*
 * Converts text from a given Windows code page to UTF-8 by way of UTF-16, and reports the system's
 * OEM code page. Decoding is strict where the code page allows it. nullopt stands for an unknown
 * code page or a failed conversion, while empty input in a known code page gives an empty string.
 */
#include "../encoding.h"
#include "win32_util.h"

namespace voradoriva::platform {

unsigned oem_code_page() { return ::GetOEMCP(); }

namespace {

// MultiByteToWideChar knows no UTF-16 code pages; they are plain copies.
std::optional<std::wstring> utf16_units(std::string_view bytes, bool big_endian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::wstring out(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Little-endian bytes 41 00 give hi = 00 and lo = 41, so the unit is 0x0041, 'A';
        // big-endian swaps the two indexes.
        auto hi = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 0 : 1)]);
        auto lo = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 1 : 0)]);
        out[i] = static_cast<wchar_t>((hi << 8) | lo);
    }
    return out;
}

std::optional<std::wstring> to_utf16(std::string_view bytes, unsigned code_page)
{
    if (code_page == 1200 || code_page == 1201)
        return utf16_units(bytes, code_page == 1201);
    if (!::IsValidCodePage(code_page))
        return std::nullopt;
    // MultiByteToWideChar fails on a zero length, which would look like invalid input.
    if (bytes.empty())
        return std::wstring();
    int len = static_cast<int>(bytes.size());
    DWORD flags = MB_ERR_INVALID_CHARS;
    // Without an output buffer the call only returns the length needed, in UTF-16 units; the call
    // further down converts.
    int n = ::MultiByteToWideChar(code_page, flags, bytes.data(), len, nullptr, 0);
    if (n == 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
        // Some code pages (ISO-2022, UTF-7, ...) reject the strict flag.
        flags = 0;
        n = ::MultiByteToWideChar(code_page, flags, bytes.data(), len, nullptr, 0);
    }
    if (n == 0)
        return std::nullopt;
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(code_page, flags, bytes.data(), len, out.data(), n) != n)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page)
{
    auto wide = to_utf16(bytes, code_page);
    if (!wide)
        return std::nullopt;
    // WideCharToMultiByte rejects a zero length too.
    if (wide->empty())
        return std::string();
    // Unpaired surrogates (only possible from the UTF-16 code pages) are invalid.
    int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide->data(), static_cast<int>(wide->size()), nullptr,
                                  0, nullptr, nullptr);
    if (n == 0)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide->data(), static_cast<int>(wide->size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

}  // namespace voradoriva::platform
