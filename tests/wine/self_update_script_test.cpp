// The self-update's replace script under the real command interpreter.
#include "core/file_io.h"
#include "core/self_update.h"
#include "wine_support.h"

#include <gtest/gtest.h>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

// Both builds are the test helper with a tag behind it, so the script can
// start whichever lies in place and the test can tell them apart.
void write_build(const fs::path& file, const std::string& tag)
{
    test::write_text(file, test::read_text(test::path_of(test::win_helper())) + tag);
}

std::string build_in(const fs::path& file)
{
    const std::string bytes = test::read_text(file);
    for (const char* tag : {"old build", "new build"})
        if (bytes.size() > 9 && bytes.compare(bytes.size() - 9, 9, tag) == 0)
            return tag;
    return bytes.empty() ? "missing" : "other";
}

// Holds a file open without delete sharing, as a scanner may hold it.
HANDLE lock_file(const fs::path& file)
{
    return ::CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A process id nobody holds any more.
DWORD ended_process_id()
{
    auto started = platform::start_process(test::options_for(test::win_helper(), {"exit", "0"}));
    if (!started)
        return 0;
    (*started)->wait(std::chrono::seconds(20));
    return (*started)->pid();
}

struct Update {
    fs::path old_exe, new_exe, script, result, mark;
};

Update lay_out(const fs::path& program_dir, const fs::path& temp)
{
    fs::create_directories(program_dir);
    fs::create_directories(temp / "VoradoRivaUpdate");
    Update u;
    u.old_exe = program_dir / test::path_of(test::cmd_hostile("Vorado Riva!%PATH%!.exe"));
    u.new_exe = temp / "VoradoRivaUpdate" / "VoradoRivaLatest.exe";
    u.script = temp / "VoradoRivaUpdate" / "update_velmor.bat";
    u.result = temp / "VoradoRivaUpdate" / "update_result.txt";
    u.mark = temp / "started.txt";
    write_build(u.old_exe, "old build");
    write_build(u.new_exe, "new build");
    test::write_text(u.script, core::to_crlf(core::build_replace_script()));
    return u;
}

core::Expected<std::unique_ptr<platform::Process>> start_script(const Update& u, DWORD pid)
{
    core::ReplaceJob job{test::utf8_of(u.script), test::utf8_of(u.old_exe), test::utf8_of(u.new_exe),
                         test::utf8_of(u.result), pid};
    platform::ProcessOptions options = core::replace_script_launch(job);
    options.environment.emplace_back("VR_WINHELPER_MARK", test::utf8_of(u.mark));
    return platform::start_process(options);
}

std::string started_from(const fs::path& mark)
{
    for (int i = 0; i < 100 && test::read_text(mark).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return test::read_text(mark);
}

std::string result_word(const fs::path& result)
{
    std::string text = test::read_text(result);
    text.erase(text.find_last_not_of(" \r\n") + 1);
    return text;
}

}  // namespace

TEST(SelfUpdateScript, ReplacesAProgramLockedForAWhileWhosePathIsHostileAndStartsTheNewVersion)
{
    test::TempDir dir;
    // "!" vanishes under delayed expansion, "%PATH%" would expand if a value
    // were expanded twice, and the letters need more than the OEM code page.
    const fs::path program_dir = dir.path() / test::path_of(test::cmd_hostile(
                                                  "Velmor 100% sure! \xC3\x84\xC3\xB6 \xE2\x82\xAC \xCE\xA9"));
    const Update u = lay_out(program_dir, dir.path());
    HANDLE lock = lock_file(u.old_exe);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    auto started = start_script(u, ended_process_id());
    ASSERT_TRUE(started) << started.error_message();

    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_FALSE((*started)->exit_code().has_value()) << "gave up while the program was locked";
    EXPECT_EQ(build_in(u.old_exe), "old build");
    ::CloseHandle(lock);

    auto code = (*started)->wait(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the script did not end";
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(build_in(u.old_exe), "new build");
    EXPECT_FALSE(fs::exists(u.new_exe));
    EXPECT_FALSE(fs::exists(fs::path(u.old_exe) += ".old")) << "the previous version was left aside";
    EXPECT_EQ(result_word(u.result), "done");
    EXPECT_FALSE(fs::exists(u.script)) << "the script did not delete itself";
    EXPECT_EQ(test::path_of(started_from(u.mark)), u.old_exe);
}

TEST(SelfUpdateScript, AFailingMovePutsThePreviousVersionBackAndAFileLockedForGoodIsLeftAlone)
{
    struct Case {
        const char* name;
        bool lock_new;  // else the old file stays locked
        const char* result;
    };
    for (const Case c : {Case{"move fails", true, "move"}, Case{"locked", false, "locked"}}) {
        test::TempDir dir;
        const Update u = lay_out(dir.path() / "Velmor", dir.path());
        HANDLE lock = lock_file(c.lock_new ? u.new_exe : u.old_exe);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE) << c.name;
        auto started = start_script(u, ended_process_id());
        ASSERT_TRUE(started) << started.error_message();
        auto code = (*started)->wait(std::chrono::seconds(40));
        ::CloseHandle(lock);
        ASSERT_TRUE(code.has_value()) << c.name << ": the script did not give up";
        EXPECT_EQ(*code, 1u) << c.name;
        EXPECT_EQ(build_in(u.old_exe), "old build") << c.name;
        EXPECT_EQ(build_in(u.new_exe), "new build") << c.name;
        EXPECT_FALSE(fs::exists(fs::path(u.old_exe) += ".old")) << c.name;
        EXPECT_EQ(result_word(u.result), c.result) << c.name;
        // The technician gets the previous version back, which tells what happened.
        EXPECT_EQ(test::path_of(started_from(u.mark)), u.old_exe) << c.name;
    }
}

TEST(SelfUpdateScript, WaitsForTheProgramsProcessHoweverLongItRuns)
{
    const auto listing = platform::run_captured(
        test::options_for("C:\\windows\\system32\\tasklist.exe", {"/FO", "CSV", "/NH"}), std::chrono::seconds(20));
    ASSERT_TRUE(listing.has_value()) << listing.error_message();
    if (listing->out.empty())
        GTEST_SKIP() << "Wine 8's tasklist is a stub that lists no process";

    test::TempDir dir;
    const Update u = lay_out(dir.path() / "Velmor", dir.path());
    auto program = platform::start_process(test::options_for(test::win_helper(), {"hang"}));
    ASSERT_TRUE(program) << program.error_message();
    auto started = start_script(u, (*program)->pid());
    ASSERT_TRUE(started) << started.error_message();
    // Far beyond the former script's limit of some twelve seconds.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    EXPECT_FALSE((*started)->exit_code().has_value());
    EXPECT_EQ(build_in(u.old_exe), "old build");
    test::kill_pid((*program)->pid());
    auto code = (*started)->wait(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(build_in(u.old_exe), "new build");
}
