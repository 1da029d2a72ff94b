#include "core/listing.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace voradoriva;

namespace {

std::string fixture(const std::string& name)
{
    return test::read_text(std::filesystem::path(VR_SOURCE_DIR) / "tests/fixtures/listing" / name);
}

std::vector<std::string> names_of(const std::vector<core::ListingEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Rows as the kit's Apache writes them (from the fixture pages).
const char* const kParentRow =
    R"(<tr><td valign="top"><img src="/icons/back.gif" alt="[PARENTDIR]"></td><td><a href="/">Parent Directory</a></td><td>&nbsp;</td><td align="right">  - </td><td>&nbsp;</td></tr>)";
const char* const kHeaderRow =
    R"(<tr><th valign="top"><img src="/icons/blank.gif" alt="[ICO]"></th><th><a href="?C=N;O=D">Name</a></th><th><a href="?C=M;O=A">Last modified</a></th><th><a href="?C=S;O=A">Size</a></th><th><a href="?C=D;O=A">Description</a></th></tr>)";

std::string file_row(const std::string& href, const std::string& text, const std::string& size = "  2 ",
                     const std::string& alt = "[   ]")
{
    return R"(<tr><td valign="top"><img src="/icons/text.gif" alt=")" + alt + R"("></td><td><a href=")" + href + "\">" +
           text + R"(</a></td><td align="right">2026-12-15 05:01  </td><td align="right">)" + size +
           "</td><td>&nbsp;</td></tr>\n";
}

std::string dir_row(const std::string& href, const std::string& text) { return file_row(href, text, "  - ", "[DIR]"); }

}  // namespace

TEST(ParseListing, RowsBecomeRecords)
{
    struct Case {
        const char* what;
        std::string html;
        std::vector<core::ListingEntry> expected;
    };
    const std::vector<Case> cases = {
        {"folder row", dir_row("Tools/", "Tools/"), {{"Tools", "Tools/", true, "2026-12-15 05:01", "-"}}},
        {"folder with escapes",
         dir_row("Tools%20A/", "Tools A/"),
         {{"Tools A", "Tools%20A/", true, "2026-12-15 05:01", "-"}}},
        {"ampersand in text and target",
         file_row("A%20&amp;%20B.txt", "A &amp; B.txt"),
         {{"A & B.txt", "A%20&%20B.txt", false, "2026-12-15 05:01", "2"}}},
        {"escaped markup characters",
         file_row("lt%3cgt%3e.txt", "lt&lt;gt&gt;.txt") + file_row("quo%22te.txt", "quo&quot;te.txt"),
         {{"lt<gt>.txt", "lt%3cgt%3e.txt", false, "2026-12-15 05:01", "2"},
          {"quo\"te.txt", "quo%22te.txt", false, "2026-12-15 05:01", "2"}}},
        {"percent-escapes stay",
         file_row("100%25%20sure%231%3f.txt", "100% sure#1?.txt"),
         {{"100% sure#1?.txt", "100%25%20sure%231%3f.txt", false, "2026-12-15 05:01", "2"}}},
        {"folder named like the program",
         dir_row("VoradoRiva.exe/", "VoradoRiva.exe/"),
         {{"VoradoRiva.exe", "VoradoRiva.exe/", true, "2026-12-15 05:01", "-"}}},
        {"program file stays listed",
         file_row("VoradoRiva.exe", "VoradoRiva.exe", "4.9K"),
         {{"VoradoRiva.exe", "VoradoRiva.exe", false, "2026-12-15 05:01", "4.9K"}}},
        {"header and parent rows only", std::string(kHeaderRow) + "\n" + kParentRow + "\n", {}},
        {"hidden names in any case",
         dir_row("api/", "api/") + dir_row("API/", "API/") + file_row("version.txt", "version.txt") +
             file_row("VoradoRiva.exe.sha256", "VoradoRiva.exe.sha256") + file_row("Version.TXT", " Version.TXT "),
         {}},
        {"query and absolute targets", file_row("?C=M;O=A", "x.txt") + file_row("/etc/passwd", "y.txt"), {}},
        {"white space and nbsp trimmed, slashes of folders removed",
         dir_row("b/", " b// ") + file_row("c/", "&nbsp;c/&#32;", " 1K\n"),
         {{"b", "b/", true, "2026-12-15 05:01", "-"}, {"c/", "c/", false, "2026-12-15 05:01", "1K"}}},
        {"empty cells",
         R"(<tr><td valign="top"><img src="/icons/x.gif" alt="[]"></td><td><a href="n">n</a></td><td></td><td></td>)",
         {{"n", "n", false, "", ""}}},
    };
    for (const auto& c : cases) {
        auto got = core::parse_listing(c.html);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name) << c.what;
            EXPECT_EQ(got[i].href, c.expected[i].href) << c.what;
            EXPECT_EQ(got[i].is_dir, c.expected[i].is_dir) << c.what;
            EXPECT_EQ(got[i].modified, c.expected[i].modified) << c.what;
            EXPECT_EQ(got[i].size, c.expected[i].size) << c.what;
        }
    }
}

TEST(ParseListing, FoldersFirstThenCaseInsensitiveStable)
{
    std::string page = dir_row("b/", "b/") + file_row("A.txt", "A.txt") + dir_row("a/", "a/") +
                       file_row("C.exe", "C.exe") + file_row("readme.txt", "readme.txt") +
                       file_row("README.txt", "README.txt") + file_row("%c3%9cber.txt", "Über.txt") +
                       file_row("%c3%a4.txt", "ä.txt") + file_row("z.txt", "z.txt");
    EXPECT_EQ(names_of(core::parse_listing(page)),
              (std::vector<std::string>{"a", "b", "A.txt", "C.exe", "readme.txt", "README.txt", "z.txt", "ä.txt",
                                        "Über.txt"}));
    // Files already in order (as Apache writes them) between folders that are not.
    page = file_row("README.txt", "README.txt") + dir_row("b/", "b/") + file_row("readme.txt", "readme.txt") +
           file_row("x.txt", "x.txt") + dir_row("a/", "a/");
    EXPECT_EQ(names_of(core::parse_listing(page)),
              (std::vector<std::string>{"a", "b", "README.txt", "readme.txt", "x.txt"}));
}

TEST(ParseListing, RealApachePages)
{
    const std::vector<std::string> expected = {
        "Tools",     "Tools A",    "VoradoRiva.exe", ".7z",       "100% sure#1?.txt",
        "A & B.txt", "lt<gt>.txt", "quo\"te.txt",    "setup.exe", "Ünïcode.msi"};
    EXPECT_EQ(names_of(core::parse_listing(fixture("apache_utf8.html"))), expected);
    auto unlabelled = fixture("apache_unlabelled.html");
    EXPECT_EQ(names_of(core::parse_listing(core::decode_listing_body(unlabelled, "text/html;charset=ISO-8859-1"))),
              expected);
    EXPECT_TRUE(core::parse_listing(fixture("apache_empty.html")).empty());
}

// The scanner must find exactly what a regex engine finds with the row pattern.
TEST(SizeWithUnit, BytesAndShortFormsGetUnits)
{
    struct Case {
        const char* printed;
        const char* shown;
    };
    for (auto c : {Case{"74", "74 B"}, Case{"0", "0 B"}, Case{"1.2K", "1.2 KB"}, Case{"3M", "3 MB"},
                   Case{"2.9G", "2.9 GB"}, Case{"-", "-"}, Case{"", ""}, Case{"12Kx", "12Kx"}, Case{"1.", "1."},
                   Case{".5K", ".5K"}, Case{"1.2.3", "1.2.3"}, Case{"5k", "5k"}})
        EXPECT_EQ(core::size_with_unit(c.printed), c.shown) << c.printed;
}

TEST(FindListingRows, SameMatchesAsTheRowPattern)
{
    const std::regex row_re(
        R"re(<tr><td valign="top"><img src="/icons/[^"]+" alt="(\[[^\]]*\])"></td><td><a href="([^"]+)">([^<]+)</a></td><td[^>]*>([^<]*)</td><td[^>]*>([^<]*)</td>)re");
    const std::vector<std::string> bases = {file_row("A%20&amp;%20B.txt", "A &amp; B.txt"), file_row(".7z", "x", ""),
                                            dir_row("T/", "T/"), kParentRow};
    const std::string alphabet = "\"<>[]/ a\n=";
    std::mt19937 rng(20261215);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const std::size_t rows = 1 + pick(3);
        for (std::size_t r = 0; r < rows; ++r) {
            std::string row = bases[pick(bases.size())];
            for (std::size_t m = pick(4); m > 0; --m) {
                std::size_t at = pick(row.size());
                switch (pick(3)) {
                case 0: row.insert(at, 1, alphabet[pick(alphabet.size())]); break;
                case 1: row.erase(at, 1); break;
                default: row.erase(at, pick(20)); break;
                }
            }
            text += row;
        }
        std::vector<std::vector<std::string>> expected;
        for (std::sregex_iterator it(text.begin(), text.end(), row_re), end; it != end; ++it)
            expected.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4], (*it)[5]});
        std::vector<std::vector<std::string>> got;
        for (const auto& row : core::find_listing_rows(text))
            got.push_back({std::string(row.alt), std::string(row.href), std::string(row.text), std::string(row.date),
                           std::string(row.size)});
        ASSERT_EQ(got, expected) << text;
    }
}

// Inputs on which a backtracking engine or a naive rescan goes quadratic.
TEST(FindListingRows, HostilePagesStayLinear)
{
    const std::string open_alt = R"(<tr><td valign="top"><img src="/icons/a" alt="[)";
    const std::string tail = R"(]"></td><td><a href=")";
    std::string unclosed;
    for (int i = 0; i < 100000; ++i)
        unclosed += open_alt;
    unclosed += tail + std::string(200000, 'x');
    EXPECT_TRUE(core::find_listing_rows(unclosed).empty());

    std::string long_runs = open_alt + "x" + tail + std::string(3'000'000, 'n');
    EXPECT_TRUE(core::parse_listing(long_runs).empty());

    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += file_row("f" + std::to_string(i), "f" + std::to_string(i));
    EXPECT_EQ(core::parse_listing(many).size(), 20000u);
}

TEST(DecodeListingBody, CharsetRules)
{
    struct Case {
        const char* content_type;
        std::string body;
        std::string expected;
    };
    const std::string utf8_name = "\xC3\x9Cn\xC3\xAF"
                                  "code.msi";  // Ünïcode.msi
    for (const auto& c : std::vector<Case>{
             {"text/html;charset=UTF-8", utf8_name, utf8_name},
             {"text/html; charset=\"utf-8\"", "a\xFF", "a\xEF\xBF\xBD"},
             // Apache's default label over UTF-8 names.
             {"text/html;charset=ISO-8859-1", utf8_name, utf8_name},
             {"text/html", utf8_name, utf8_name},
             // Real ISO-8859-1 bytes stay ISO-8859-1.
             {"text/html;charset=ISO-8859-1",
              "\xDC"
              "ber",
              "\xC3\x9C"
              "ber"},
             {"text/html", "\xC3\x28", "\xC3\x83("},
             {"", "plain", "plain"},
             {"text/html;charset=windows-1252", "\x80", "\xE2\x82\xAC"},
             {"text/html;charset=no-such-charset", utf8_name, utf8_name},
             // ASCII is checked eight bytes at a time: faults and sequences past and across those steps.
             {"text/html;charset=UTF-8",
              "12345678\xFF"
              "9abcdefg\xC3",
              "12345678\xEF\xBF\xBD"
              "9abcdefg\xEF\xBF\xBD"},
             {"text/html;charset=UTF-8",
              "1234567\xC3\x9C"
              "12345678",
              "1234567\xC3\x9C"
              "12345678"},
             {"text/html",
              "1234567\xC3\x9C"
              "12345678",
              "1234567\xC3\x9C"
              "12345678"},
             {"text/html", "123456789abcdef\xC3\x28", "123456789abcdef\xC3\x83("},
         })
        EXPECT_EQ(core::decode_listing_body(c.body, c.content_type), c.expected) << c.content_type << " " << c.body;
}

TEST(LowerName, UnicodeLowerCase)
{
    EXPECT_EQ(core::lower_name("VoradoRiva.EXE"), "voradoriva.exe");
    EXPECT_EQ(core::lower_name("\xC3\x9C"
                               "BER \xCE\xA3"),
              "\xC3\xBC"
              "ber \xCF\x83");                             // ÜBER Σ
    EXPECT_EQ(core::lower_name("\xC4\xB0"), "i\xCC\x87");  // İ
    EXPECT_EQ(core::lower_name("\xE2\x84\xAA"), "k");      // Kelvin sign
    EXPECT_EQ(core::lower_name("a\xFF"
                               "B"),
              "a\xFF"
              "b");
    // ASCII-only names take a faster way that must give the same result: the
    // letters' neighbours stay, long names are mapped to the end.
    EXPECT_EQ(core::lower_name("@AZ[`az{"), "@az[`az{");
    EXPECT_EQ(core::lower_name("SETUP_Tool-2024 FINAL (X64).EXE"), "setup_tool-2024 final (x64).exe");
    EXPECT_EQ(core::lower_name("SETUP_Tool-2024 FINAL \xC3\x9C"
                               "BER.EXE"),
              "setup_tool-2024 final \xC3\xBC"
              "ber.exe");
}
