/*
 * Turns process exit codes into readable notes and picks the closing line out of captured text.
 * Notes rest on a binary search through a compile-time table; the text scan is independent of it
 * and shares no state.
 */
#include "exit_codes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace voradoriva::core {

namespace {

constexpr KnownExitCode kKnownExitCodes[] = {
#include "exit_codes_table.inc"
};

// The binary search needs ascending codes, so a misplaced row stops the build; equal neighbours
// would pass.
static_assert(std::is_sorted(std::begin(kKnownExitCodes), std::end(kKnownExitCodes),
                             [](const KnownExitCode& a, const KnownExitCode& b) { return a.code < b.code; }));

// Codes up to this read as decimal (1603, 3010); larger ones as hex.
constexpr std::uint32_t kLargestDecimalCode = 0xFFFF;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<KnownExitCode> describe_exit_code(std::uint32_t code)
{
    auto it = std::lower_bound(std::begin(kKnownExitCodes), std::end(kKnownExitCodes), code,
                               [](const KnownExitCode& k, std::uint32_t c) { return k.code < c; });
    // The search yields the first entry not below the code, which may be a higher one, hence the
    // equality check.
    if (it == std::end(kKnownExitCodes) || it->code != code)
        return std::nullopt;
    return *it;
}

std::string exit_code_note(std::uint32_t code)
{
    const auto known = describe_exit_code(code);
    if (!known)
        return {};
    std::string note(known->name);
    if (code > kLargestDecimalCode) {
        // The hex suffix takes 13 characters plus the terminator, so 16 bytes suffice.
        char hex[16];
        std::snprintf(hex, sizeof hex, " (0x%08X)", static_cast<unsigned>(code));
        note += hex;
    }
    return note + ": " + std::string(known->meaning);
}

std::string last_non_empty_line(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end;
        while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r')
            --start;
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        if (!line.empty())
            return std::string(line);
        // Steps over one break character. With "a\r\n", end goes 3, 2, 1: two empty lines are
        // skipped, then "a" is returned.
        end = start > 0 ? start - 1 : 0;
    }
    return {};
}

}  // namespace voradoriva::core
