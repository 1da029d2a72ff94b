#include "listing.h"

#include "html_entities.h"
#include "http.h"
#include "platform/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace voradoriva::core {

namespace {

constexpr auto npos = std::string_view::npos;

// Fixed pieces of the row pattern, in order.
constexpr std::string_view kRowStart = "<tr><td valign=\"top\"><img src=\"/icons/";
constexpr std::string_view kAltStart = "\" alt=\"[";
constexpr std::string_view kHrefStart = "\"></td><td><a href=\"";
constexpr std::string_view kTextStart = "\">";
constexpr std::string_view kDateCell = "</a></td><td";
constexpr std::string_view kSizeCell = "</td><td";
constexpr std::string_view kRowEnd = "</td>";

// Each run of the pattern excludes exactly the character that starts the fixed
// piece after it, so a run always ends at the first such character and a match
// attempt never backtracks. Only the alt text's run ("]") can reach past the
// next row start; its answer is cached, and so is a failed attempt from the
// same "]", so every byte is looked at a bounded number of times.
class RowScanner {
public:
    explicit RowScanner(std::string_view text) : m_text(text) {}

    // Calls `on_row` for every match, left to right.
    template <typename OnRow>
    void run(OnRow&& on_row)
    {
        std::size_t from = 0;
        while ((from = find_row_start(from)) != npos) {
            ListingRow row;
            std::size_t end = match_at(from, row);
            if (end == npos) {
                ++from;
                continue;
            }
            on_row(row);
            from = end;
        }
    }

private:
    // Eight bytes per step; inlined with the piece's length known, the loop
    // unrolls into a few word compares, cheaper than a library call.
    bool fixed_at(std::size_t pos, std::string_view piece) const
    {
        if (pos > m_text.size() || m_text.size() - pos < piece.size())
            return false;
        const char* at = m_text.data() + pos;
        std::size_t i = 0;
        for (; i + 8 <= piece.size(); i += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, at + i, 8);
            std::memcpy(&b, piece.data() + i, 8);
            if (a != b)
                return false;
        }
        for (; i < piece.size(); ++i)
            if (at[i] != piece[i])
                return false;
        return true;
    }

    std::size_t find_row_start(std::size_t from) const
    {
        while ((from = find('<', from)) != npos) {
            if (fixed_at(from, kRowStart))
                return from;
            ++from;
        }
        return npos;
    }

    std::size_t find(char c, std::size_t from) const
    {
        if (from >= m_text.size())
            return npos;
        const void* hit = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data()) : npos;
    }

    std::size_t find_bracket(std::size_t from)
    {
        if (!m_bracket_known || from < m_bracket_from || from > m_bracket_at) {
            m_bracket_from = from;
            m_bracket_at = find(']', from);
            m_bracket_known = true;
        }
        return m_bracket_at;
    }

    // End of the match that starts at `start`, or npos.
    std::size_t match_at(std::size_t start, ListingRow& row)
    {
        std::size_t pos = start + kRowStart.size();
        std::size_t q = find('"', pos);
        if (q == npos || q == pos || !fixed_at(q, kAltStart))
            return npos;
        const std::size_t alt_start = q + kAltStart.size() - 1;
        const std::size_t close = find_bracket(alt_start + 1);
        if (close == npos || close == m_failed_tail)
            return npos;
        std::size_t end = match_tail(close + 1, row);
        if (end == npos) {
            m_failed_tail = close;
            return npos;
        }
        row.alt = m_text.substr(alt_start, close + 1 - alt_start);
        return end;
    }

    // The pattern after the alt text.
    std::size_t match_tail(std::size_t pos, ListingRow& row) const
    {
        if (!fixed_at(pos, kHrefStart))
            return npos;
        pos += kHrefStart.size();
        std::size_t q = find('"', pos);
        if (q == npos || q == pos || !fixed_at(q, kTextStart))
            return npos;
        row.href = m_text.substr(pos, q - pos);
        pos = q + kTextStart.size();
        q = find('<', pos);
        if (q == npos || q == pos || !fixed_at(q, kDateCell))
            return npos;
        row.text = m_text.substr(pos, q - pos);
        pos = find('>', q + kDateCell.size());
        if (pos == npos)
            return npos;
        ++pos;
        q = find('<', pos);
        if (q == npos || !fixed_at(q, kSizeCell))
            return npos;
        row.date = m_text.substr(pos, q - pos);
        pos = find('>', q + kSizeCell.size());
        if (pos == npos)
            return npos;
        ++pos;
        q = find('<', pos);
        if (q == npos || !fixed_at(q, kRowEnd))
            return npos;
        row.size = m_text.substr(pos, q - pos);
        return q + kRowEnd.size();
    }

    std::string_view m_text;
    bool m_bracket_known = false;
    std::size_t m_bracket_from = 0;
    std::size_t m_bracket_at = 0;
    std::size_t m_failed_tail = npos;
};

// One code point of valid UTF-8 at text[i]; nothing for an invalid sequence.
std::optional<char32_t> utf8_at(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        length = 1;
        return c;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + n > text.size())
        return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    length = n;
    return cp;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Length of the longest valid UTF-8 prefix. Pages are mostly ASCII, which is
// skipped eight bytes at a time.
std::size_t valid_utf8_prefix(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint64_t word;
        if (bytes.size() - i >= sizeof word) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                continue;
            }
        }
        std::size_t len = 1;
        if (static_cast<unsigned char>(bytes[i]) >= 0x80 && !utf8_at(bytes, i, len))
            return i;
        i += len;
    }
    return i;
}

// Invalid sequences become U+FFFD, one per byte.
std::string utf8_with_replacement(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t valid = valid_utf8_prefix(bytes);
        out.append(bytes.substr(0, valid));
        if (valid == bytes.size())
            break;
        append_utf8(out, 0xFFFD);
        bytes.remove_prefix(valid + 1);
    }
    return out;
}

bool is_utf8_with_non_ascii(std::string_view bytes)
{
    const bool non_ascii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    return non_ascii && valid_utf8_prefix(bytes) == bytes.size();
}

std::string latin1_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes)
        append_utf8(out, c);
    return out;
}

std::string ascii_lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

std::string trim_ascii(std::string_view s)
{
    const char* ws = " \t\r\n\f\v";
    auto first = s.find_first_not_of(ws);
    if (first == npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(ws) - first + 1));
}

// The charset parameter of a Content-Type value, lower-cased and unquoted.
std::string charset_of(std::string_view content_type)
{
    std::string lower = ascii_lower(content_type);
    std::size_t pos = 0;
    while ((pos = lower.find(';', pos)) != npos) {
        ++pos;
        std::size_t eq = lower.find('=', pos);
        if (eq == npos)
            break;
        if (trim_ascii(std::string_view(lower).substr(pos, eq - pos)) == "charset") {
            std::size_t end = lower.find(';', eq + 1);
            std::string value = trim_ascii(std::string_view(lower).substr(eq + 1, end == npos ? npos : end - eq - 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

bool is_latin1_label(const std::string& charset)
{
    for (const char* alias : {"iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "latin1", "latin-1", "l1",
                              "cp819", "ibm819", "iso-ir-100", "csisolatin1", "8859"})
        if (charset == alias)
            return true;
    return false;
}

// Windows code page of a charset label, 0 when unknown.
unsigned code_page_of(const std::string& charset)
{
    auto number_after = [&](std::string_view prefix) -> unsigned {
        if (charset.rfind(prefix, 0) != 0 || charset.size() == prefix.size())
            return 0;
        unsigned n = 0;
        for (char c : charset.substr(prefix.size())) {
            if (c < '0' || c > '9' || n > 100000)
                return 0;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        return n;
    };
    if (unsigned n = number_after("windows-"); n >= 1250 && n <= 1258)
        return n;
    if (unsigned n = number_after("cp"); n >= 1250 && n <= 1258)
        return n;
    if (unsigned n = number_after("iso-8859-"); n >= 2 && n <= 15)
        return 28590 + n;
    static const std::pair<const char*, unsigned> named[] = {
        {"us-ascii", 20127}, {"ascii", 20127},   {"utf-16le", 1200}, {"utf-16be", 1201}, {"koi8-r", 20866},
        {"koi8-u", 21866},   {"shift_jis", 932}, {"gbk", 936},       {"gb2312", 936},    {"big5", 950},
        {"euc-kr", 949},     {"euc-jp", 20932},  {"cp850", 850},     {"ibm850", 850},    {"cp437", 437},
    };
    for (const auto& [name, cp] : named)
        if (charset == name)
            return cp;
    return 0;
}

bool is_unicode_space(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// True when the code point at s[i] is white space; `length` is its size.
bool space_at(std::string_view s, std::size_t i, std::size_t& length)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    length = 1;
    if (c < 0x80)
        return is_unicode_space(c);
    auto cp = utf8_at(s, i, length);
    return cp && is_unicode_space(*cp);
}

// Removes surrounding white space in the Unicode sense.
std::string_view trim(std::string_view s)
{
    // Most cells start and end with a printable ASCII character.
    const auto solid = [](char c) { return c > ' ' && c < 0x7F; };
    if (s.empty() || (solid(s.front()) && solid(s.back())))
        return s;
    std::size_t begin = 0;
    std::size_t len = 1;
    while (begin < s.size() && space_at(s, begin, len))
        begin += len;
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the first byte of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        if (!space_at(s, start, len) || start + len != end)
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

struct LowerRange {
    char32_t first;
    char32_t last;
    char32_t stride;
    int delta;
};

constexpr LowerRange kLowerRanges[] = {
#include "listing_lowercase.inc"
};

void append_lower(std::string& out, char32_t cp)
{
    if (cp == 0x130) {  // İ lower-cases to two code points
        out += "i\xCC\x87";
        return;
    }
    auto it = std::lower_bound(std::begin(kLowerRanges), std::end(kLowerRanges), cp,
                               [](const LowerRange& r, char32_t c) { return r.last < c; });
    if (it != std::end(kLowerRanges) && it->first <= cp && (cp - it->first) % it->stride == 0)
        cp = static_cast<char32_t>(static_cast<int>(cp) + it->delta);
    append_utf8(out, cp);
}

char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Appends the Unicode lower case of UTF-8 text (invalid bytes pass through).
void append_lower_name(std::string& out, std::string_view utf8)
{
    std::size_t i = 0;
    while (i < utf8.size()) {
        // ASCII maps byte to byte: each run of it goes at once, most names in one.
        std::size_t end = i;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
            ++end;
        const auto start = static_cast<std::ptrdiff_t>(out.size());
        out.append(utf8.substr(i, end - i));
        std::transform(out.begin() + start, out.end(), out.begin() + start, ascii_lower_char);
        if (end == utf8.size())
            break;
        std::size_t len = 1;
        if (auto cp = utf8_at(utf8, end, len))
            append_lower(out, *cp);
        else
            out.push_back(utf8[end]);
        i = end + len;
    }
}

// A field of a row: references decoded where asked, then trimmed. Copies
// once when there is nothing to decode.
std::string field_text(std::string_view raw, std::optional<ReferenceContext> references)
{
    if (!references || raw.find('&') == npos)
        return std::string(trim(raw));
    std::string decoded = decode_html_references(raw, *references);
    const std::string_view trimmed = trim(decoded);
    return trimmed.size() == decoded.size() ? decoded : std::string(trimmed);
}

// Sort position of an entry within its group (folders or files): the
// lower-cased name, whose first eight bytes are compared as one number.
struct SortKey {
    std::uint64_t prefix;
    std::size_t offset;  // of the lower-cased name in the key buffer
    std::size_t length;
    std::size_t index;
};

std::uint64_t prefix_of(std::string_view key)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return v;
}

// Sorts one group by lower-cased name, equal names in page order. Apache
// writes a folder sorted by name already, often in this order too: checking
// that costs one comparison a row, sorting many.
void sort_group(std::vector<SortKey>& keys, std::string_view key_buffer)
{
    const auto before = [key_buffer](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return key_buffer.substr(a.offset, a.length) < key_buffer.substr(b.offset, b.length);
    };
    if (!std::is_sorted(keys.begin(), keys.end(), before))
        std::stable_sort(keys.begin(), keys.end(), before);
}

}  // namespace

std::vector<ListingRow> find_listing_rows(std::string_view html)
{
    std::vector<ListingRow> rows;
    RowScanner(html).run([&rows](const ListingRow& row) { rows.push_back(row); });
    return rows;
}

std::string size_with_unit(std::string_view printed)
{
    // A number: digits with at most one inner decimal point.
    std::size_t end = 0;
    bool point = false;
    while (end < printed.size()) {
        const char c = printed[end];
        if (c == '.' && !point && end > 0) {
            point = true;
        } else if (c < '0' || c > '9') {
            break;
        }
        ++end;
    }
    if (end == 0 || printed[end - 1] == '.')
        return std::string(printed);
    const std::string_view number = printed.substr(0, end);
    const std::string_view rest = printed.substr(end);
    if (rest.empty())
        return std::string(number) + " B";
    static constexpr std::string_view kPrefixes = "KMGTPE";
    if (rest.size() == 1 && kPrefixes.find(rest[0]) != std::string_view::npos)
        return std::string(number) + " " + std::string(rest) + "B";
    return std::string(printed);
}

std::string lower_name(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    append_lower_name(out, utf8);
    return out;
}

std::vector<ListingEntry> parse_listing(std::string_view html_text)
{
    // A row takes well over 100 bytes, so nothing regrows while rows are added.
    const std::size_t estimate = html_text.size() / 100 + 16;
    std::vector<ListingEntry> entries;
    entries.reserve(estimate);
    // Folders come first: each group is sorted on its own.
    std::vector<SortKey> folder_keys;
    std::vector<SortKey> file_keys;
    file_keys.reserve(estimate);
    std::string key_buffer;
    key_buffer.reserve(html_text.size() / 8 + 64);

    RowScanner(html_text).run([&](const ListingRow& row) {
        if (row.alt == "[PARENTDIR]" || row.href.front() == '?' || row.href.front() == '/')
            return;
        const bool is_dir = row.alt == "[DIR]";
        std::string name = field_text(row.text, ReferenceContext::Text);
        if (is_dir)
            while (!name.empty() && name.back() == '/')
                name.pop_back();
        const std::size_t offset = key_buffer.size();
        append_lower_name(key_buffer, name);
        const std::string_view key = std::string_view(key_buffer).substr(offset);
        if (std::find(HIDDEN_ENTRIES.begin(), HIDDEN_ENTRIES.end(), key) != HIDDEN_ENTRIES.end()) {
            key_buffer.resize(offset);
            return;
        }
        (is_dir ? folder_keys : file_keys).push_back({prefix_of(key), offset, key.size(), entries.size()});
        entries.push_back({std::move(name), field_text(row.href, ReferenceContext::Attribute), is_dir,
                           field_text(row.date, std::nullopt), field_text(row.size, std::nullopt)});
    });

    sort_group(folder_keys, key_buffer);
    sort_group(file_keys, key_buffer);
    std::vector<ListingEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto* group : {&folder_keys, &file_keys})
        for (const SortKey& k : *group)
            sorted.push_back(std::move(entries[k.index]));
    return sorted;
}

std::string decode_listing_body(std::string_view body, std::string_view content_type)
{
    const std::string charset = charset_of(content_type);
    if (charset.empty() || is_latin1_label(charset))
        return is_utf8_with_non_ascii(body) ? std::string(body) : latin1_to_utf8(body);
    if (charset == "utf-8" || charset == "utf8")
        return utf8_with_replacement(body);
    if (unsigned cp = code_page_of(charset))
        if (auto text = platform::decode_code_page(body, cp))
            return *text;
    // An unknown or unfitting label: UTF-8 is what the server's names are.
    return utf8_with_replacement(body);
}

Expected<std::vector<ListingEntry>> fetch_listing(const std::string& url)
{
    HttpClient* client = http_client();
    if (!client)
        return Error{"no HTTP client"};
    HttpRequest request;
    request.url = url;
    request.connect_timeout = std::chrono::seconds(10);
    request.read_timeout = std::chrono::seconds(10);
    request.follow_redirects = true;
    request.max_body_bytes = LISTING_MAX_BYTES;
    HttpResponse response = client->perform(request);
    if (!response.completed)
        return Error{response.error.empty() ? "request failed" : response.error};
    if (response.status >= 400)
        return Error{response.status_error(), static_cast<int>(response.status)};
    return parse_listing(decode_listing_body(response.body, response.content_type));
}

const char* file_icon_for(std::string_view name)
{
    // The extension starts at the last ".", but dots that lead the name do not count.
    const std::size_t first = name.find_first_not_of('.');
    const std::size_t dot = name.rfind('.');
    if (first == npos || dot == npos || dot < first)
        return "insert_drive_file";
    const std::string ext = ascii_lower(name.substr(dot));
    if (ext == ".zip" || ext == ".rar" || ext == ".7z")
        return "folder_zip";
    if (ext == ".iso")
        return "album";
    if (ext == ".exe" || ext == ".msi")
        return "apps";
    return "insert_drive_file";
}

}  // namespace voradoriva::core
