#include "console_decode.h"

#include "platform/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace voradoriva::core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of a UTF-8 sequence from its lead byte and the allowed range of its
// second byte (the first continuation byte carries the overlong, surrogate and
// range checks); 0 for a byte that cannot start a sequence.
struct LeadInfo {
    int length;
    unsigned char low;
    unsigned char high;
};

LeadInfo lead_info(unsigned char b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Bytes of a valid sequence at `i`, or 0; `consumed` is how far a maximal
// invalid prefix reaches (what one U+FFFD replaces).
int sequence_at(std::string_view s, std::size_t i, char32_t& cp, int& consumed)
{
    auto b = static_cast<unsigned char>(s[i]);
    LeadInfo info = lead_info(b);
    consumed = 1;
    if (info.length == 1) {
        cp = b;
        return 1;
    }
    if (info.length == 0)
        return 0;
    cp = b & (0xFF >> (info.length + 1));
    for (int k = 1; k < info.length; ++k) {
        if (i + k >= s.size())
            return 0;
        auto c = static_cast<unsigned char>(s[i + k]);
        bool ok = k == 1 ? (c >= info.low && c <= info.high) : (c >= 0x80 && c <= 0xBF);
        if (!ok)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
        consumed = k + 1;
    }
    return info.length;
}

std::string decode_utf8_lossy(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        int consumed = 1;
        int n = sequence_at(s, i, cp, consumed);
        if (n > 0) {
            out.append(s.data() + i, static_cast<std::size_t>(n));
            i += static_cast<std::size_t>(n);
        } else {
            append_utf8(out, kReplacement);
            i += static_cast<std::size_t>(consumed);
        }
    }
    return out;
}

std::string decode_utf16(std::string_view s, bool big_endian)
{
    std::string out;
    out.reserve(s.size() / 2 * 3 / 2 + 4);
    auto unit = [&](std::size_t i) {
        auto a = static_cast<unsigned char>(s[i]);
        auto b = static_cast<unsigned char>(s[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t units = s.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        char16_t u = unit(2 * k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t low = unit(2 * (k + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
    }
    if (s.size() % 2)
        append_utf8(out, kReplacement);   // a lone trailing byte
    return out;
}

// No byte below 0x40 is a lead or trail byte in any Windows OEM code page
// (single-byte, the East Asian double-byte ones, or UTF-8), so splitting after
// one never cuts a character.
bool safe_split_byte(char c) { return static_cast<unsigned char>(c) < 0x40; }

void decode_code_page_greedy(std::string_view s, unsigned cp, std::string& out)
{
    std::size_t i = 0;
    while (i < s.size()) {
        bool found = false;
        for (std::size_t len = 1; len <= 4 && i + len <= s.size(); ++len) {
            if (auto part = platform::decode_code_page(s.substr(i, len), cp)) {
                out += *part;
                i += len;
                found = true;
                break;
            }
        }
        if (!found) {
            append_utf8(out, kReplacement);
            ++i;
        }
    }
}

// Halves at safe split points until the failing pieces are found, so a single
// bad byte in megabytes of output costs a few dozen conversions, not millions.
void decode_code_page_lossy(std::string_view s, unsigned cp, std::string& out)
{
    if (s.empty())
        return;
    if (auto whole = platform::decode_code_page(s, cp)) {
        out += *whole;
        return;
    }
    if (s.size() > 8) {
        const std::size_t mid = s.size() / 2;
        std::size_t split = std::string_view::npos;
        for (std::size_t d = 0; d < mid && split == std::string_view::npos; ++d) {
            if (mid + d < s.size() - 1 && safe_split_byte(s[mid + d]))
                split = mid + d + 1;
            else if (mid >= d + 1 && safe_split_byte(s[mid - d - 1]))
                split = mid - d;
        }
        if (split != std::string_view::npos && split > 0 && split < s.size()) {
            decode_code_page_lossy(s.substr(0, split), cp, out);
            decode_code_page_lossy(s.substr(split), cp, out);
            return;
        }
    }
    decode_code_page_greedy(s, cp, out);
}

bool has_utf16_zeros(std::string_view s, bool& big_endian)
{
    // memchr-based counting keeps the check cheap on megabyte buffers.
    std::size_t zeros = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    std::size_t even = 0;
    while ((p = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)))) != nullptr) {
        ++zeros;
        if ((p - s.data()) % 2 == 0)
            ++even;
        if (++p == end)
            break;
    }
    if (zeros == 0 || zeros <= s.size() / 4)
        return false;
    big_endian = even > zeros - even;
    return true;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_unicode_space(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

char32_t code_point_at(std::string_view s, std::size_t i)
{
    char32_t cp = 0;
    int consumed = 1;
    return sequence_at(s, i, cp, consumed) > 0 ? cp : kReplacement;
}

}  // namespace

bool is_valid_utf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // ASCII runs are the common case; test eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        int consumed = 1;
        int len = sequence_at(s, i, cp, consumed);
        if (len == 0)
            return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

void decode_console_output_into(std::string_view bytes, DecodedText& out)
{
    out.owned.clear();
    out.text = {};
    if (bytes.empty())
        return;
    auto u0 = static_cast<unsigned char>(bytes[0]);
    auto u1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    if (bytes.size() >= 2 && ((u0 == 0xFF && u1 == 0xFE) || (u0 == 0xFE && u1 == 0xFF))) {
        out.owned = decode_utf16(bytes.substr(2), u0 == 0xFE);
    } else if (bool big_endian = false; has_utf16_zeros(bytes, big_endian)) {
        out.owned = decode_utf16(bytes, big_endian);
    } else if (is_valid_utf8(bytes)) {
        out.text = bytes;
        return;
    } else {
        const unsigned cp = platform::oem_code_page();
        if (platform::decode_code_page("A", cp))
            decode_code_page_lossy(bytes, cp, out.owned);
        else
            out.owned = decode_utf8_lossy(bytes);
    }
    out.text = out.owned;
}

std::string decode_console_output(std::optional<std::string_view> bytes)
{
    if (!bytes)
        return {};
    DecodedText decoded;
    decode_console_output_into(*bytes, decoded);
    if (decoded.text.data() == decoded.owned.data())
        return std::move(decoded.owned);
    return std::string(decoded.text);
}

std::string_view trim_text(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t cp = code_point_at(s, begin);
        if (!is_unicode_space(cp))
            break;
        ++begin;
        while (begin < s.size() && is_continuation(s[begin]))
            ++begin;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_continuation(s[start]))
            --start;
        if (!is_unicode_space(code_point_at(s, start)))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string_view last_chars(std::string_view s, std::size_t max_chars)
{
    if (s.size() <= max_chars)
        return s;   // never more code points than bytes
    std::size_t count = 0;
    std::size_t i = s.size();
    while (i > 0) {
        --i;
        if (!is_continuation(s[i]) && ++count == max_chars)
            return s.substr(i);
    }
    return s;
}

std::size_t count_chars(std::string_view s)
{
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !is_continuation(c); }));
}

}  // namespace voradoriva::core
