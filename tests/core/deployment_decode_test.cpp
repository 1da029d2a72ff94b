/*
 * Fixes how raw console bytes become UTF-8 text. The cases show the order of the rules: a byte
 * order mark, then the share of zero bytes, then valid UTF-8, and last the OEM code page, with
 * replacement characters for what cannot be read. The code page comes from an environment
 * variable, so results do not depend on the machine.
 */
#include "core/console_decode.h"
#include "support_env.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using namespace std::string_literals;

TEST(ConsoleDecode, RulesInOrder)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string oem;
        std::string text;
    };
    // The s suffix keeps the bytes after an embedded zero. With 4 zeros in 12 bytes the whole text
    // is read as UTF-16LE, so the plain "EFGH" at its end turns into two CJK characters.
    const std::vector<Case> cases = {
        {"empty", "", "850", ""},
        {"UTF-16LE mark", "\xFF\xFEH\0i\0"s, "850", "Hi"},
        {"UTF-16BE mark", "\xFE\xFF\0H\0i"s, "850", "Hi"},
        {"lone surrogate and odd byte", "\xFF\xFE\x00\xD8" "A\0B"s, "850", "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
        {"UTF-16LE without mark", "G\0r\0\xFC\0\xDF\0e\0"s, "850", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"UTF-16BE without mark", "\0H\0i\0!"s, "850", "Hi!"},
        // Exactly a quarter zeros is not enough: 3 of 12 stays UTF-8 text.
        {"a quarter zeros", "A\0B\0C\0DEFGHI"s, "850", "A\0B\0C\0DEFGHI"s},
        {"more than a quarter", "A\0B\0C\0D\0EFGH"s, "850", "ABCD\xE4\x99\x85\xE4\xA1\x87"},
        {"UTF-8 with umlauts", "Gr\xC3\xBC\xC3\x9F" "e", "850", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"CP850", "Ung\x81ltiger", "850", "Ung\xC3\xBCltiger"},
        // Cut inside a UTF-8 sequence: no longer valid UTF-8, so the OEM page judges it.
        {"cut UTF-8", "Gr\xC3\xBC\xC3", "850", "Gr\xE2\x94\x9C\xE2\x95\x9D\xE2\x94\x9C"},
        {"double-byte page with a bad byte", "x\x82\xA0\xFFy", "932", "x\xE3\x81\x82\xEF\xBF\xBDy"},
        {"no converter: UTF-8 with replacement", "Ung\x81ltiger \xE2\x82", "99999",
         "Ung\xEF\xBF\xBDltiger \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        test::ScopedEnv oem("VORADORIVA_OEM_CODEPAGE", c.oem);
        EXPECT_EQ(core::decode_console_output(c.bytes), c.text) << c.what;
    }
    EXPECT_EQ(core::decode_console_output(std::nullopt), "");
}

TEST(ConsoleDecode, LargeOemBufferWithOneBadByteKeepsTheRest)
{
    test::ScopedEnv oem("VORADORIVA_OEM_CODEPAGE", "932");
    std::string line = "x\x82\xA0 ";   // "xあ "
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += line;
    // The line is 4 bytes long, so the middle, byte 40000, falls between two lines and the bad
    // byte splits no double-byte pair.
    bytes.insert(bytes.size() / 2, "\xFF");
    std::string text = core::decode_console_output(bytes);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), text.rfind("\xEF\xBF\xBD"));   // exactly one replacement
    // Each line grows from 4 to 5 bytes and the replacement character takes 3: 100003 in all.
    EXPECT_EQ(text.size(), 20000 * std::string("x\xE3\x81\x82 ").size() + 3);
}

TEST(ConsoleDecode, TrimAndTailCountCodePoints)
{
    // A no-break space and an ideographic space are trimmed like ASCII blanks.
    EXPECT_EQ(core::trim_text(" \t\r\n\xC2\xA0" "a b\xE3\x80\x80\r\n"), "a b");
    EXPECT_EQ(core::trim_text(" \r\n "), "");
    EXPECT_EQ(core::last_chars("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xB6\xC3\xBC");
    EXPECT_EQ(core::count_chars("\xC3\xA4z\xE2\x82\xAC"), 3u);
}
