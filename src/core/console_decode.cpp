#include "console_decode.h"

#include "platform/encoding.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace voradoriva::core {

namespace {
unsigned console_code_page()
{
    const std::optional<unsigned> pinned = console_code_page_seam().get();
    return pinned && *pinned ? *pinned : platform::oem_code_page();
}
}  // namespace

platform::Seam<std::optional<unsigned>>& console_code_page_seam()
{
    static platform::Seam<std::optional<unsigned>> seam;
    return seam;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

std::string decode_utf8_lossy(std::string_view s, bool replace = true)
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
            if (replace)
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
        append_utf8(out, kReplacement);  // a lone trailing byte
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

enum class Encoding { Utf16LE, Utf16BE, Utf8, CodePage, Utf8Lossy };

struct Judgement {
    Encoding encoding = Encoding::Utf8;
    std::size_t skip = 0;  // the byte-order mark
    unsigned code_page = 0;
};

constexpr unsigned kUtf8CodePage = 65001;

// Bytes that are not strict UTF-8, read in the OEM code page. When that page
// is UTF-8 itself the converter is not asked: converters differ in what they
// let through (some accept code points above U+10FFFF), and the text must be
// strict UTF-8 with U+FFFD for every bad sequence, as for the other pages.
Judgement oem_judgement()
{
    const unsigned cp = console_code_page();
    if (cp != kUtf8CodePage && platform::decode_code_page("A", cp))
        return {Encoding::CodePage, 0, cp};
    return {Encoding::Utf8Lossy};
}

// The rules, tried in order on the whole buffer.
Judgement judge(std::string_view s)
{
    auto u0 = static_cast<unsigned char>(s[0]);
    auto u1 = s.size() > 1 ? static_cast<unsigned char>(s[1]) : 0;
    if (s.size() >= 2 && u0 == 0xFF && u1 == 0xFE)
        return {Encoding::Utf16LE, 2};
    if (s.size() >= 2 && u0 == 0xFE && u1 == 0xFF)
        return {Encoding::Utf16BE, 2};
    // A plain loop over byte pairs; the compiler vectorises it.
    std::size_t even = 0, odd = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        even += p[i] == 0;
        odd += p[i + 1] == 0;
    }
    if (i < s.size())
        even += p[i] == 0;
    if (even + odd > s.size() / 4)
        return {even > odd ? Encoding::Utf16BE : Encoding::Utf16LE, 0};
    if (is_valid_utf8(s))
        return {Encoding::Utf8};
    return oem_judgement();
}

std::string convert(std::string_view body, const Judgement& j)
{
    switch (j.encoding) {
    case Encoding::Utf16LE: return decode_utf16(body, false);
    case Encoding::Utf16BE: return decode_utf16(body, true);
    case Encoding::Utf8: return std::string(body);
    case Encoding::Utf8Lossy: return decode_utf8_lossy(body);
    case Encoding::CodePage: {
        std::string out;
        decode_code_page_lossy(body, j.code_page, out);
        return out;
    }
    }
    return {};
}

// The first offset at or after `wanted` where conversion may begin without
// changing the characters that follow; npos when there is none.
std::size_t window_start(std::string_view s, const Judgement& j, std::size_t wanted)
{
    if (j.encoding == Encoding::Utf16LE || j.encoding == Encoding::Utf16BE) {
        // Unit-aligned; a pair cut in two costs only the window's first character.
        return j.skip + ((wanted - j.skip) & ~std::size_t{1});
    }
    for (std::size_t i = wanted; i < s.size(); ++i)
        if (safe_split_byte(s[i]))
            return i + 1;
    return std::string_view::npos;
}

// Strict UTF-8 as a shift-based automaton: each state is a bit offset, and
// the row of a byte holds the next state for every current state, so one
// table load and one shift per byte, without branches.
enum : unsigned {
    kError = 0,
    kAccept = 6,
    kNeed1 = 12,
    kNeed2 = 18,
    kNeed3 = 24,
    kAfterE0 = 30,  // A0..BF
    kAfterED = 36,  // 80..9F (no surrogates)
    kAfterF0 = 42,  // 90..BF (no overlong)
    kAfterF4 = 48,  // 80..8F (nothing above U+10FFFF)
};

constexpr std::array<std::uint64_t, 256> make_utf8_dfa()
{
    std::array<std::uint64_t, 256> rows{};
    auto set = [&rows](unsigned from, int lo, int hi, unsigned to) {
        for (int b = lo; b <= hi; ++b)
            rows[static_cast<std::size_t>(b)] |= std::uint64_t{to} << from;
    };
    set(kAccept, 0x00, 0x7F, kAccept);
    set(kAccept, 0xC2, 0xDF, kNeed1);
    set(kAccept, 0xE0, 0xE0, kAfterE0);
    set(kAccept, 0xE1, 0xEC, kNeed2);
    set(kAccept, 0xED, 0xED, kAfterED);
    set(kAccept, 0xEE, 0xEF, kNeed2);
    set(kAccept, 0xF0, 0xF0, kAfterF0);
    set(kAccept, 0xF1, 0xF3, kNeed3);
    set(kAccept, 0xF4, 0xF4, kAfterF4);
    set(kNeed1, 0x80, 0xBF, kAccept);
    set(kNeed2, 0x80, 0xBF, kNeed1);
    set(kNeed3, 0x80, 0xBF, kNeed2);
    set(kAfterE0, 0xA0, 0xBF, kNeed1);
    set(kAfterED, 0x80, 0x9F, kNeed1);
    set(kAfterF0, 0x90, 0xBF, kNeed2);
    set(kAfterF4, 0x80, 0x8F, kNeed2);
    return rows;
}

constexpr std::array<std::uint64_t, 256> kUtf8Dfa = make_utf8_dfa();

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_unicode_space(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

char32_t code_point_at(std::string_view s, std::size_t i)
{
    char32_t cp = 0;
    int consumed = 1;
    return sequence_at(s, i, cp, consumed) > 0 ? cp : kReplacement;
}

std::string_view trim_end(std::string_view s)
{
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && is_continuation(s[start]))
            --start;
        if (!is_unicode_space(code_point_at(s, start)))
            break;
        end = start;
    }
    return s.substr(0, end);
}

}  // namespace

bool is_valid_utf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    // Only the low six bits are the state; leaving the rest keeps the chain
    // from byte to byte at one shift (the hardware masks the count itself).
    std::uint64_t state = kAccept;
    while (p < end) {
        // ASCII runs are the common case; test sixteen bytes at a time.
        if ((state & 63) == kAccept) {
            while (end - p >= 16) {
                std::uint64_t a, b;
                std::memcpy(&a, p, 8);
                std::memcpy(&b, p + 8, 8);
                if ((a | b) & 0x8080808080808080ULL)
                    break;
                p += 16;
            }
        }
        const auto* stop = end - p > 64 ? p + 64 : end;
        for (; p < stop; ++p)
            state = kUtf8Dfa[*p] >> (state & 63);
        if ((state & 63) == kError)
            return false;
    }
    return (state & 63) == kAccept;
}

std::string decode_utf8_dropping_invalid(std::string_view bytes) { return decode_utf8_lossy(bytes, false); }

std::string decode_console_output(std::optional<std::string_view> bytes)
{
    if (!bytes || bytes->empty())
        return {};
    const Judgement j = judge(*bytes);
    return convert(bytes->substr(j.skip), j);
}

std::string decode_plain_console_output(std::optional<std::string_view> bytes)
{
    if (!bytes || bytes->empty())
        return {};
    if (is_valid_utf8(*bytes))
        return std::string(*bytes);
    return convert(*bytes, oem_judgement());
}

std::string console_output_tail(std::string_view bytes, std::size_t max_chars)
{
    if (bytes.empty())
        return {};
    const Judgement j = judge(bytes);
    if (j.encoding == Encoding::Utf8)
        return std::string(last_chars(trim_text(bytes), max_chars));
    // A window of at least four bytes per character; widened when trailing
    // white space leaves too few characters in it.
    std::size_t window = std::max<std::size_t>(65536, max_chars * 8);
    for (;;) {
        std::size_t start = j.skip;
        if (bytes.size() - j.skip > window) {
            start = window_start(bytes, j, bytes.size() - window);
            if (start == std::string_view::npos || start >= bytes.size())
                start = j.skip;
        }
        const std::string text = convert(bytes.substr(start), j);
        const std::string_view trimmed = start == j.skip ? trim_text(text) : trim_end(text);
        // More characters than needed, so the window's first one, which may
        // be half a character, is never shown.
        if (start == j.skip || count_chars(trimmed) > max_chars)
            return std::string(last_chars(trimmed, max_chars));
        window *= 2;
    }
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
    return trim_end(s.substr(begin));
}

std::string_view last_chars(std::string_view s, std::size_t max_chars)
{
    if (s.size() <= max_chars)
        return s;  // never more code points than bytes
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
