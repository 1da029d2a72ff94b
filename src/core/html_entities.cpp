/*
 * Replaces character references in UTF-8 text with the characters they stand for.
 * decode_html_references jumps from "&" to "&", copies the text between them unchanged and passes
 * each candidate to decode_one, which appends its result straight to the output and reports how
 * many input characters it used. Numeric references are corrected by fix_numeric, named ones are
 * looked up in a sorted table. Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;"
 * and stops there.
 */
#include "html_entities.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace voradoriva::core {

namespace {

struct NamedReference {
    std::string_view name;   // with the ";" where the table has one
    std::string_view value;  // UTF-8
};

constexpr NamedReference kNamedReferences[] = {
#include "html_entities_table.inc"
};

// Longest name in the table, ";" included.
constexpr std::size_t kMaxNameLength = [] {
    std::size_t longest = 0;
    for (const auto& r : kNamedReferences)
        longest = std::max(longest, r.name.size());
    return longest;
}();

// Binary search, so the table must stay in ascending byte order of its names, with "amp" before
// "amp;". The pointer refers to the static table; nullptr means there is no exact match.
const NamedReference* find_named(std::string_view name)
{
    auto it = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                               [](const NamedReference& r, std::string_view n) { return r.name < n; });
    if (it == std::end(kNamedReferences) || it->name != name)
        return nullptr;
    return it;
}

// Bytes of multi-byte UTF-8 characters fail these ASCII ranges, so such a character ends a name.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Numeric references to C1 controls mean the Windows-1252 character (0 = keep).
constexpr char32_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Example: 0x80 is replaced by 0x20AC (the euro sign), while 0x81 has a 0 in the table and stays
// 0x81.
char32_t fix_numeric(char32_t cp, bool overflow)
{
    if (overflow || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    if (cp >= 0x80 && cp <= 0x9F && kC1Replacements[cp - 0x80] != 0)
        return kC1Replacements[cp - 0x80];
    return cp;
}

// Decodes the reference at text[amp] ("&..."); returns the number of input
// characters it used, or 0 when it is not a reference (the "&" stays).
std::size_t decode_one(std::string_view text, std::size_t amp, ReferenceContext context, std::string& out)
{
    std::size_t i = amp + 1;
    if (i >= text.size())
        return 0;
    if (text[i] == '#') {
        std::size_t j = i + 1;
        bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        if (hex)
            ++j;
        const std::size_t digits_start = j;
        char32_t value = 0;
        bool overflow = false;
        for (; j < text.size(); ++j) {
            int d = hex ? hex_value(text[j]) : (text[j] >= '0' && text[j] <= '9' ? text[j] - '0' : -1);
            if (d < 0)
                break;
            // The value is at most 0x110000 here, so the largest step gives 0x110000 * 16 + 15 =
            // 0x110000F, well within 32 bits.
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
            if (value > 0x10FFFF) {
                overflow = true;
                value = 0x110000;  // keeps the product small while the digits go on
            }
        }
        // "&#;" and "&#x" have no digits: return before anything is appended, since the caller
        // then writes the "&" itself.
        if (j == digits_start)
            return 0;
        // The ";" is optional but counted when present: "&#65;" uses 5 characters, "&#65 " uses 4
        // and keeps the space.
        if (j < text.size() && text[j] == ';')
            ++j;
        append_utf8(out, fix_numeric(value, overflow));
        return j - amp;
    }
    if (!is_ascii_alnum(text[i]))
        return 0;
    std::size_t end = i;
    while (end < text.size() && is_ascii_alnum(text[end]) && end - i < kMaxNameLength)
        ++end;
    // Only the whole run can take the ";"; shorter prefixes can only be legacy names.
    if (end < text.size() && text[end] == ';') {
        if (const auto* r = find_named(text.substr(i, end - i + 1))) {
            out += r->value;
            return end + 1 - amp;
        }
    }
    // Longest prefix first, so a short name cannot hide a longer one. In "&notit;" the lookups of
    // "notit" and "noti" fail, "not" matches, 4 characters are used and "it;" remains as text.
    for (std::size_t len = end - i; len > 0; --len) {
        const auto* r = find_named(text.substr(i, len));
        if (!r)
            continue;
        std::size_t next = i + len;
        // Keeps query strings in links intact: "&copy=2" stays as written in an attribute but is
        // decoded in element content. Shorter names are not tried after this.
        if (context == ReferenceContext::Attribute && next < text.size() &&
            (text[next] == '=' || is_ascii_alnum(text[next])))
            return 0;
        out += r->value;
        return next - amp;
    }
    return 0;
}

}  // namespace

std::string decode_html_references(std::string_view text, ReferenceContext context)
{
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Start of the input not yet copied; everything before it is already in the output.
    std::size_t done = 0;
    while (amp != std::string_view::npos) {
        out.append(text.substr(done, amp - done));
        // Directory listings write every "&" of a name this way: no table search for it.
        std::size_t used = 0;
        if (text.substr(amp, 5) == "&amp;") {
            out.push_back('&');
            used = 5;
        } else {
            used = decode_one(text, amp, context, out);
        }
        // Using one character for a literal "&" moves the search past it; with 0 the loop would
        // find the same "&" forever.
        if (used == 0) {
            out.push_back('&');
            used = 1;
        }
        done = amp + used;
        amp = text.find('&', done);
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace voradoriva::core
