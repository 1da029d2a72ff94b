#pragma once

#include "core/expected.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace voradoriva::core {

// Names never listed, in any folder, compared with the lower-cased name: the
// auth endpoint's folder and the update channel's own files.
inline constexpr std::array<std::string_view, 3> HIDDEN_ENTRIES{"api", "version.txt", "voradoriva.exe.sha256"};
// The program's own published executable: the page answers it with a dialog.
inline constexpr std::string_view EASTER_EGG_ENTRY = "voradoriva.exe";
// A folder index longer than this fails to load.
inline constexpr std::uint64_t LISTING_MAX_BYTES = 64ull * 1024 * 1024;

// One row of a server folder listing.
struct ListingEntry {
    std::string name;  // link text, references decoded, trimmed; no trailing "/" for folders
    std::string href;  // link target, references decoded, percent-escapes kept; relative
    bool is_dir = false;
    std::string modified;  // as the server printed it; may be empty
    std::string size;      // as printed ("-" for folders); may be empty
};

// The captures of one table row of an Apache directory index, undecoded.
struct ListingRow {
    std::string_view alt;  // "[DIR]", "[   ]", "[PARENTDIR]" ...
    std::string_view href;
    std::string_view text;
    std::string_view date;
    std::string_view size;
};

// Every non-overlapping row match, left to right. A linear scan: the page is
// outside input and may be large or hostile.
std::vector<ListingRow> find_listing_rows(std::string_view html);

// The rows of one index page as records: parent row, query/absolute targets
// and hidden names left out; folders first, then by lower-cased name (stable).
std::vector<ListingEntry> parse_listing(std::string_view html_text);

// The body as UTF-8, by the charset the Content-Type names (ISO-8859-1 when
// none). A body labelled ISO-8859-1 or unlabelled that is valid UTF-8 with
// non-ASCII bytes is read as UTF-8: Apache labels listings ISO-8859-1 unless
// told otherwise while the names in them are UTF-8.
std::string decode_listing_body(std::string_view body, std::string_view content_type);

// A printed size with its unit: plain bytes ("74") become "74 B", the
// server's short forms ("1.2K", "3M") "1.2 KB", "3 MB"; anything else is
// returned as printed.
std::string size_with_unit(std::string_view printed);

// Unicode lower case of UTF-8 text (invalid bytes pass through).
std::string lower_name(std::string_view utf8);

// GET of a folder address (ends in "/"); blocks, for a worker thread. The
// entries, or the HTTP layer's description of what failed (the code is the
// HTTP status where the server answered with an error).
Expected<std::vector<ListingEntry>> fetch_listing(const std::string& url);

// Material icon name for a file row, by extension.
const char* file_icon_for(std::string_view name);

}  // namespace voradoriva::core
