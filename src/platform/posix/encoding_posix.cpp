/*
 * Provides code page decoding on posix through iconv, with the console's code page taken from an
 * environment variable.
 */
#include "../encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace voradoriva::platform {

// Accepts a whole decimal number from 1 to 99999: "437" gives 437, while "437x" or "0" falls back
// to 850.
unsigned oem_code_page()
{
    const char* v = std::getenv("VORADORIVA_OEM_CODEPAGE");
    if (v && *v) {
        char* end = nullptr;
        unsigned long cp = std::strtoul(v, &end, 10);
        if (end && *end == '\0' && cp > 0 && cp < 100000)
            return static_cast<unsigned>(cp);
    }
    return 850;
}

std::optional<std::string> decode_code_page(std::string_view bytes, unsigned code_page)
{
    std::string from;
    switch (code_page) {
    case 65001: from = "UTF-8"; break;
    case 1200: from = "UTF-16LE"; break;
    case 1201: from = "UTF-16BE"; break;
    case 20127: from = "ASCII"; break;
    case 28591: from = "ISO-8859-1"; break;
    // 850 becomes "CP850"; a name iconv does not know fails in iconv_open and gives nothing.
    default: from = "CP" + std::to_string(code_page); break;
    }
    iconv_t cd = ::iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
        return std::nullopt;
    std::string out;
    out.resize(bytes.size() * 4 + 16);
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    bool ok = true;
    while (in_left > 0) {
        if (::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                // iconv has already advanced its pointers, so conversion resumes where it stopped;
                // out_ptr is recomputed because resize may move the buffer.
                std::size_t used = out.size() - out_left;
                out.resize(out.size() * 2);
                out_ptr = out.data() + used;
                out_left = out.size() - used;
                continue;
            }
            // Invalid bytes or a character cut off at the end discard the whole result, not just
            // the rest.
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace voradoriva::platform
