#include "platform/encoding.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {
// The arguments go onto the command line as they stand, so the caller writes each quote itself.
// Escaping inner quotes with backslashes, as C programs expect it, would not suit cmd's own quote
// rules.
platform::ProcessOptions cmd_line(std::vector<std::string> raw_args,
                                  platform::ConsoleMode console = platform::ConsoleMode::HiddenConsole)
{
    auto options = test::options_for("cmd.exe", std::move(raw_args), console);
    options.raw_command_line = true;
    return options;
}
}  // namespace

TEST(Batch, FixturesKeepCrLfLineEnds)
{
    // cmd.exe misreads labels and blocks of scripts with bare LF line ends.
    for (const auto& entry : fs::directory_iterator(VR_BAT_FIXTURES)) {
        if (entry.path().extension() != ".bat")
            continue;
        std::string text = test::read_text(entry.path());
        std::size_t lf = 0, crlf = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ++lf;
                // Adds one when a carriage return stands before the line feed; i > 0 protects the
                // first character. "a\r\nb\n" gives lf 2 and crlf 1, which fails below.
                crlf += i > 0 && text[i - 1] == '\r';
            }
        // Without this a script with no line ends at all would pass as 0 == 0.
        EXPECT_GT(lf, 0u) << entry.path();
        EXPECT_EQ(lf, crlf) << entry.path();
    }
}

TEST(Batch, RealCmdRunsScriptsAndReportsTheirExitCodes)
{
    // A copy under a path with blanks, the way scripts unpack under a user's profile.
    test::TempDir dir;
    fs::path blanks = dir / "folder with blanks";
    fs::create_directories(blanks);
    fs::copy_file(test::bat_fixture("args_and_code.bat"), blanks / "args and code.bat");
    const std::string script = test::utf8_of(blanks / "args and code.bat");

    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::uint32_t code;
    };
    for (const Case& c : std::vector<Case>{
             // The one quoted path keeps its quotes under cmd's /c rule.
             {{"/c", "\"" + script + "\""}, "arg=\r\n", 0},
             // With arguments the whole line is quoted once more and /s strips that pair.
             {{"/d", "/s", "/c", "\"\"" + script + "\" \"hello world\" 7\""}, "arg=hello world\r\n", 7},
             {{"/d", "/s", "/c", "\"\"" + script + "\" x -1978335212\""}, "arg=x\r\n", 2316632084u},
         }) {
        auto run = platform::run_captured(cmd_line(c.args));
        ASSERT_TRUE(run.has_value()) << run.error_message();
        EXPECT_EQ(run->out, c.out) << c.args.back() << "\n" << run->err;
        EXPECT_EQ(run->exit_code, c.code) << c.args.back();
    }
}

TEST(Batch, ACalledScriptsExitCodeReachesTheCaller_WineLosesIt)
{
    auto run = platform::run_captured(
        cmd_line({"/d", "/s", "/c", "\"\"" + test::utf8_of(test::bat_fixture("nested_call.bat")) + "\"\""}));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    if (test::running_on_wine() && run->exit_code == 1 && run->out == "arg=inner\r\n")
        GTEST_SKIP() << "Wine's cmd sets errorlevel 1, not the called script's exit /b code";
    EXPECT_EQ(run->out, "arg=inner\r\nerrorlevel=5\r\n");
    EXPECT_EQ(run->exit_code, 42u);
}

TEST(Batch, CmdWritesTheOemCodePageWithoutAConsoleWindow)
{
    if (platform::oem_code_page() != 850)
        GTEST_SKIP() << "needs the OEM code page 850 (LANG=de_DE.UTF-8, as tools/test-wine.sh sets it)";
    auto run = platform::run_captured(
        cmd_line({"/d", "/c", "echo Ung\xC3\xBCltiger"}, platform::ConsoleMode::NoWindow));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    EXPECT_EQ(run->out, "Ung\x81ltiger\r\n");
    EXPECT_EQ(platform::decode_code_page(run->out, platform::oem_code_page()), "Ung\xC3\xBCltiger\r\n");
}

TEST(Batch, CmdWritesTheOemCodePageInAHiddenConsole_WineWritesAnsiThere)
{
    if (platform::oem_code_page() != 850)
        GTEST_SKIP() << "needs the OEM code page 850 (LANG=de_DE.UTF-8, as tools/test-wine.sh sets it)";
    auto run = platform::run_captured(cmd_line({"/d", "/c", "echo Ung\xC3\xBCltiger"}));
    ASSERT_TRUE(run.has_value()) << run.error_message();
    if (test::running_on_wine() && run->out == "Ung\xFCltiger\r\n")
        GTEST_SKIP() << "Wine starts a hidden-console child without a console, so cmd writes the ANSI code page";
    EXPECT_EQ(run->out, "Ung\x81ltiger\r\n");
}
