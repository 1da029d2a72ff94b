// The self-update's replace script under the real command interpreter.
#include "core/file_io.h"
#include "core/self_update.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

struct LockedRun {
    HANDLE lock = INVALID_HANDLE_VALUE;
    platform::StartResult started;
};

// Writes both builds and the script, holds the old build open without delete
// sharing (as Windows holds a running program) and starts the script.
LockedRun start_with_locked_program(const fs::path& old_exe, const fs::path& new_exe, const fs::path& script)
{
    test::write_text(old_exe, "old build");
    test::write_text(new_exe, "new build");
    test::write_text(script, core::to_crlf(core::build_replace_script()));
    LockedRun run;
    run.lock = ::CreateFileW(old_exe.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    run.started = platform::start_process(
        core::replace_script_launch(test::utf8_of(script), test::utf8_of(old_exe), test::utf8_of(new_exe)));
    return run;
}

}  // namespace

TEST(SelfUpdateScript, ReplacesALockedProgramWhosePathHoldsBlanksBangsPercentsAndNonAscii)
{
    test::TempDir dir;
    // "!" vanishes under delayed expansion, "%PATH%" would expand if a value
    // were expanded twice, and the letters need more than the OEM code page.
    const fs::path folder = dir.path() / test::path_of(test::cmd_hostile(
                                             "Velmor 100% sure! \xC3\x84\xC3\xB6 \xE2\x82\xAC \xCE\xA9"));
    fs::create_directories(folder / "VoradoRivaUpdate");
    const fs::path old_exe = folder / test::path_of(test::cmd_hostile("Vorado Riva!%PATH%!.exe"));
    const fs::path new_exe = folder / "VoradoRivaUpdate" / "VoradoRivaLatest.exe";
    const fs::path script = folder / "VoradoRivaUpdate" / "update_velmor.bat";
    auto [lock, started] = start_with_locked_program(old_exe, new_exe, script);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(started.process) << started.error;

    // The first wait is about two seconds, then one try a second.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_FALSE(started.process->exit_code().has_value()) << "gave up while the program was locked";
    EXPECT_EQ(test::read_text(old_exe), "old build");
    ::CloseHandle(lock);

    auto code = started.process->wait(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the script did not end";
    EXPECT_EQ(test::read_text(old_exe), "new build");
    EXPECT_FALSE(fs::exists(new_exe));
    EXPECT_FALSE(fs::exists(script)) << "the script did not delete itself";
}

TEST(SelfUpdateScript, GivesUpAfterTenTriesAndKeepsBothFilesAndItself)
{
    test::TempDir dir;
    const fs::path old_exe = dir / "VoradoRiva.exe";
    const fs::path new_exe = dir / "VoradoRivaLatest.exe";
    const fs::path script = dir / "update_velmor.bat";
    auto [lock, started] = start_with_locked_program(old_exe, new_exe, script);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(started.process) << started.error;
    auto code = started.process->wait(std::chrono::seconds(40));
    ::CloseHandle(lock);
    ASSERT_TRUE(code.has_value()) << "the script did not give up";
    EXPECT_EQ(*code, 1u);
    EXPECT_EQ(test::read_text(old_exe), "old build");
    EXPECT_EQ(test::read_text(new_exe), "new build");
    EXPECT_TRUE(fs::exists(script));
}
