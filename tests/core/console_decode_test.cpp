/*
 * Checks how raw console bytes of unknown encoding become UTF-8 text. The decoder goes by a byte
 * order mark first, then by the share of zero bytes, then by strict UTF-8, and leaves the rest to
 * the OEM code page, which the tests set through OemPage. Further tests cover trimming and
 * counting by code points, the UTF-8 check itself, and a tail function that has to agree with
 * decoding everything and cutting afterwards.
 */
#include "core/console_decode.h"
#include "support_env.h"
#include "support_oem.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using voradoriva::test::OemPage;
using namespace std::string_literals;

TEST(ConsoleDecode, RulesInOrder)
{
    // The byte strings need the s suffix wherever they hold a NUL, or they would end there.
    // Literals are split after a hex escape when the next character is itself a hex digit: \xD8
    // followed by A would otherwise be read as one longer escape.
    struct Case {
        const char* what;
        std::string bytes;
        std::string oem;
        std::string text;
    };
    // The zero count decides for UTF-16 without a mark. In the row with 4 zeros in 12 bytes the
    // whole input is read as UTF-16LE, so EF becomes U+4645 and GH becomes U+4847. The cut UTF-8
    // row shows the price of a strict check: one incomplete sequence sends the intact ü before it
    // to CP850 as well, where it turns into two box-drawing characters.
    const std::vector<Case> cases = {
        {"empty", "", "850", ""},
        {"UTF-16LE mark", "\xFF\xFEH\0i\0"s, "850", "Hi"},
        {"UTF-16BE mark", "\xFE\xFF\0H\0i"s, "850", "Hi"},
        {"lone surrogate and odd byte",
         "\xFF\xFE\x00\xD8"
         "A\0B"s,
         "850",
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD"},
        {"UTF-16LE without mark", "G\0r\0\xFC\0\xDF\0e\0"s, "850",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"UTF-16BE without mark", "\0H\0i\0!"s, "850", "Hi!"},
        // Exactly a quarter zeros is not enough: 3 of 12 stays UTF-8 text.
        {"a quarter zeros", "A\0B\0C\0DEFGHI"s, "850", "A\0B\0C\0DEFGHI"s},
        {"more than a quarter", "A\0B\0C\0D\0EFGH"s, "850", "ABCD\xE4\x99\x85\xE4\xA1\x87"},
        {"UTF-8 with umlauts",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "850",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"CP850", "Ung\x81ltiger", "850", "Ung\xC3\xBCltiger"},
        // Cut inside a UTF-8 sequence: no longer valid UTF-8, so the OEM page judges it.
        {"cut UTF-8", "Gr\xC3\xBC\xC3", "850", "Gr\xE2\x94\x9C\xE2\x95\x9D\xE2\x94\x9C"},
        {"double-byte page with a bad byte", "x\x82\xA0\xFFy", "932", "x\xE3\x81\x82\xEF\xBF\xBDy"},
        {"no converter: UTF-8 with replacement", "Ung\x81ltiger \xE2\x82", "99999",
         "Ung\xEF\xBF\xBDltiger \xEF\xBF\xBD"},
        // The UTF-8 OEM page replaces what is not strict UTF-8, including code
        // points above U+10FFFF that some converters let through.
        {"UTF-8 page with bad sequences",
         "a\xF4\x90\x80\x80"
         "b\xF6\xB2\xB2\xB2"
         "c\xC3(\xFD",
         "65001",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "c\xEF\xBF\xBD(\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        OemPage oem(c.oem);
        EXPECT_EQ(core::decode_console_output(c.bytes), c.text) << c.what;
    }
    // No output at all is treated like empty output.
    EXPECT_EQ(core::decode_console_output(std::nullopt), "");
}

// Found by fuzzing: output of the UTF-8 OEM page that was not UTF-8.
TEST(ConsoleDecode, Utf8OemPageGivesStrictUtf8)
{
    OemPage oem("65001");
    const std::string bytes = "M\xB2\xB2\xFD\xFF'\0\xF6\xB2\xB2\xB2\xB2\xB2\xB2\xBBMMJM\xFF\n"s;
    // The three ways to decode have to agree on this. MMJM stands near the end, so the tail of 8
    // code points contains it too, and finding it shows that the replacement of bad bytes did not
    // swallow good text after them.
    for (const std::string& text : {core::decode_console_output(bytes), core::decode_plain_console_output(bytes),
                                    core::console_output_tail(bytes, 8)}) {
        EXPECT_TRUE(core::is_valid_utf8(text)) << text;
        EXPECT_NE(text.find("MMJM"), std::string::npos) << text;
    }
}

TEST(ConsoleDecode, LargeOemBufferWithOneBadByteKeepsTheRest)
{
    OemPage oem("932");
    std::string line = "x\x82\xA0 ";  // "xあ "
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += line;
    // The middle is byte 40000, a multiple of the 4-byte unit, so the bad byte lands between two
    // units and splits no double-byte character.
    bytes.insert(bytes.size() / 2, "\xFF");
    std::string text = core::decode_console_output(bytes);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), text.rfind("\xEF\xBF\xBD"));  // exactly one replacement
    // Each unit grows from 4 to 5 bytes and the replacement adds 3, which makes 100003. The size
    // also proves that there is a replacement, since the line above would hold with none.
    EXPECT_EQ(text.size(), 20000 * std::string("x\xE3\x81\x82 ").size() + 3);
}

TEST(ConsoleDecode, TrimAndTailCountCodePoints)
{
    // The no-break space and the ideographic space are trimmed like ASCII blanks, but the blank
    // between a and b stays.
    EXPECT_EQ(core::trim_text(" \t\r\n\xC2\xA0"
                              "a b\xE3\x80\x80\r\n"),
              "a b");
    EXPECT_EQ(core::trim_text(" \r\n "), "");
    EXPECT_EQ(core::last_chars("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xB6\xC3\xBC");
    // Six bytes but three code points: ä, z and the euro sign.
    EXPECT_EQ(core::count_chars("\xC3\xA4z\xE2\x82\xAC"), 3u);
}

TEST(ConsoleDecode, LiveTailEqualsTheTailOfTheWholeDecode)
{
    auto repeat = [](const std::string& unit, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i)
            s += unit;
        return s;
    };
    // Two of these six bytes are zero, more than a quarter, so repeats of it are taken for UTF-16
    // without a mark.
    const std::string smile_le = "\x3D\xD8\x00\xDE"
                                 "a\0"s;  // U+1F600 then "a", UTF-16LE
    struct Case {
        const char* what;
        std::string oem;
        std::string bytes;
    };
    // These inputs are long and make it hard to start decoding near the end. In CP932 the bytes 88
    // 9F also form valid pairs when read from the second byte on, so a wrong start gives wrong
    // characters without an error. The 300000 blanks have to be trimmed before the tail is
    // counted, so the wanted text lies far from the end.
    const std::vector<Case> cases = {
        {"CP850 lines", "850", repeat("Ung\x81ltig \r\n", 30000)},
        {"CP850 with trailing blanks past the window", "850",
         repeat("\x84\x94\x81 x", 9000) + std::string(300000, ' ')},
        {"CP932 with a bad byte near the end", "932", repeat("x\x82\xA0 ", 50000) + "\xFF" + repeat("\x82\xA0", 900)},
        {"CP932 without split points", "932", repeat("\x82\xA0", 60000) + "\xFF"},
        {"CP932 pairs that also read shifted by one", "932",
         "x" + repeat("\x88\x9F", 40000) + " " + repeat("\x88\x9F", 100) + "\xFF\xFF"},
        {"UTF-16LE pairs without mark", "850", repeat(smile_le, 40000)},
        {"UTF-16LE pairs shifted by one unit", "850", "b\0"s + repeat(smile_le, 40001)},
        {"UTF-16BE with mark", "850", "\xFE\xFF"s + repeat("\0x\xD8\x3D\xDE\x00"s, 40000) + "\0 \0\n"s},
        {"no converter", "99999", repeat("Ung\x81ltiger \xE2\x82\r\n", 20000)},
        {"valid UTF-8 with trailing blanks", "850",
         repeat("Gr\xC3\xBC\xC3\x9F"
                "e ",
                20000) +
             "\r\n  "},
    };
    for (const auto& c : cases) {
        OemPage oem(c.oem);
        const std::string whole = core::decode_console_output(c.bytes);
        // The full decode, trimmed and cut, is the reference for both a single character and a
        // long tail.
        for (std::size_t max : {std::size_t{1}, std::size_t{4000}})
            EXPECT_EQ(core::console_output_tail(c.bytes, max),
                      std::string(core::last_chars(core::trim_text(whole), max)))
                << c.what << " " << max;
    }
}

TEST(ConsoleDecode, StrictUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The rows sit at the edges of the rules: F4 8F BF BF is the highest code point and valid, F4
    // 90 80 80 is the next one and not. A genuine U+FFFD in the input is valid too. In the cut row
    // the lead byte follows exactly sixteen ASCII characters.
    for (const auto& c : std::vector<Case>{
             {"plain ascii that is longer than sixteen bytes", true},
             {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBD", true},
             {"\xC0\x80", false},          // overlong
             {"\xE0\x9F\xBF", false},      // overlong three-byte
             {"\xED\xA0\x80", false},      // surrogate
             {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte
             {"\xF4\x90\x80\x80", false},  // above U+10FFFF
             {"\xF5\x80\x80\x80", false},
             {"0123456789abcdef\xC3", false},  // cut after an ASCII run
             {"\x80", false},
         })
        EXPECT_EQ(core::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}
