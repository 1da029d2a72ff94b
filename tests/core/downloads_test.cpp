/*
 * Checks how downloads are named, shown, stored and transferred. The folder tests point the
 * temporary and ProgramData variables at throwaway folders, so the paths that come back reveal
 * which variable they were built from. The transfer test replaces the process-wide HTTP client
 * with one that hands over single bytes through the request's callbacks, so download_file runs
 * without a network and can be cancelled at an exact piece. That client is a local object, and the
 * global pointer to it is reset at the end.
 */
#include "core/downloads.h"
#include "core/http.h"
#include "core/listing.h"
#include "core/paths.h"
#include "platform/file_security.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

using namespace voradoriva;

TEST(FileIcon, ByExtension)
{
    // Case is ignored and only the last extension counts, so backup.tar.gz is no archive here.
    // Leading dots do not begin an extension: "..7z" gets the plain icon, although std::filesystem
    // would report ".7z" for it, while ".hidden.msi" has a real one.
    for (auto [name, icon] : std::vector<std::pair<const char*, const char*>>{{"Toolbox.zip", "folder_zip"},
                                                                              {"a.RAR", "folder_zip"},
                                                                              {"x.7z", "folder_zip"},
                                                                              {".7z", "insert_drive_file"},
                                                                              {"..7z", "insert_drive_file"},
                                                                              {"win.iso", "album"},
                                                                              {"Setup.EXE", "apps"},
                                                                              {"pkg.msi", "apps"},
                                                                              {".hidden.msi", "apps"},
                                                                              {"backup.tar.gz", "insert_drive_file"},
                                                                              {"README", "insert_drive_file"},
                                                                              {"exe", "insert_drive_file"}})
        EXPECT_STREQ(core::file_icon_for(name), icon) << name;
}

// An empty result means the name is acceptable. Device names are compared as a whole stem with a
// single digit, which is why console.exe, COM10.txt and a name with two superscript digits pass.
TEST(DownloadName, OnlyPlainFileNames)
{
    // Superscripts four and up are no device digits.
    for (const char* ok :
         {"setup.exe", "A & B.txt", "quo\"te.txt", "100% sure#1?.txt", ".7z", "...x", "COM10.txt", "console.exe",
          "COM\u2074.txt", "LPT\u00B9\u00B9", "Caf\u00E9 \u00FC.msi", "\u05D0\u05D1.exe"})
        EXPECT_EQ(core::download_name_problem(ok), "") << ok;
    // Refused are path separators, colons (drive or alternate stream), control characters, and a
    // final dot or space, which Windows strips. Device names are refused in any case, with any
    // extension, and with a space before it; Windows counts superscript one to three as device
    // digits. Text direction controls are refused because they can disguise an extension, and
    // malformed UTF-8 because an overlong form can hide a slash.
    for (const char* bad : {"",
                            ".",
                            "..",
                            "a\\b",
                            "a/b",
                            "C:x",
                            "x.exe:stream",
                            "tab\there",
                            "trail.",
                            "trail ",
                            "CON",
                            "nul.txt",
                            "Com1.log",
                            "LPT9",
                            "aux .txt",
                            "COM\u00B9",
                            "lpt\u00B3.exe",
                            "Com\u00B2 .txt",
                            "Invoice\u202Efdp.exe",
                            "a\u202Ab",
                            "a\u202Bb",
                            "a\u202Cb",
                            "a\u202Db",
                            "a\u2066b",
                            "a\u2067b",
                            "a\u2068b",
                            "a\u2069b",
                            "a\u200Fb",
                            "bad\xFF.exe",
                            "over\xC0\xAFlong"})
        EXPECT_NE(core::download_name_problem(bad), "") << bad;
}

// Drawn as it is, the first name would look like "Invoiceexe.pdf", because U+202E reverses what
// follows it. Each control is spelled out as its code point instead. Hebrew letters stay, since
// they are text and not controls.
TEST(DownloadName, ReorderingControlsAreShownNotApplied)
{
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Invoice\u202Efdp.exe", "Invoice<U+202E>fdp.exe"},
        {"\u2066x\u2069\u200E", "<U+2066>x<U+2069><U+200E>"},
        {"Caf\u00E9 \u05D0.msi", "Caf\u00E9 \u05D0.msi"},
        {"setup.exe", "setup.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::visible_name(c.name), c.shown) << c.name;
}

TEST(DownloadDir, FilesDirectlyInTheFolderCount)
{
    test::TempDir tmp;
    // The variables each system takes its temporary folder from.
    test::ScopedEnv tmpdir("TMPDIR", tmp.str()), temp("TEMP", tmp.str()), tmp_var("TMP", tmp.str());
    // Same folder as the temporary one, so the VoradoRiva/FileDownloads part is what shows that
    // the path was built from ProgramData.
    test::ScopedEnv programdata("PROGRAMDATA", tmp.str());
    const auto dir = std::filesystem::path(core::DOWNLOAD_DIR());
    EXPECT_EQ(dir, tmp.path() / "VoradoRiva" / "FileDownloads");  // elevated or not

    // A missing folder counts as empty and is not an error.
    EXPECT_FALSE(core::folder_has_files());  // missing
    std::filesystem::create_directories(dir / "sub");
    test::write_text(dir / "sub" / "deep.txt", "x");
    EXPECT_FALSE(core::folder_has_files());  // only a subfolder
    test::write_text(dir / "file.msi", "x");
    EXPECT_TRUE(core::folder_has_files());
}

// Elevated, what is downloaded is started as administrator: it lands in a
// folder only administrators can change, never in the user's own.
TEST(DownloadDir, AnElevatedRunDownloadsIntoAnAdministratorsOnlyFolder)
{
    // Two separate folders, so that a path under one cannot be mistaken for a path under the
    // other.
    test::TempDir tmp, programdata;
    test::ScopedEnv tmpdir("TMPDIR", tmp.str()), temp("TEMP", tmp.str()), tmp_var("TMP", tmp.str());
    test::ScopedEnv data("PROGRAMDATA", programdata.str());
    namespace fs = std::filesystem;
    {
        // Without the variable, only a process that really is elevated counts as such; for it the
        // check of the temporary folder below does not apply.
        test::ScopedEnv plain("VORADORIVA_ELEVATED", std::nullopt);
        if (!platform::is_elevated()) {
            EXPECT_EQ(fs::path(core::prepare_script_download_dir().value_or("")), tmp.path() / "VoradoRivaDownloads");
            EXPECT_FALSE(fs::exists(tmp.path() / "VoradoRivaDownloads")) << "the scripts make it themselves";
        }
    }
    // Stands in for elevation on platforms that read this variable. Where it has no effect, the
    // rest is skipped, not failed.
    test::ScopedEnv elevated("VORADORIVA_ELEVATED", "1");
    if (!platform::is_elevated())
        GTEST_SKIP() << "Windows takes elevation from the process token, which this run lacks";
    // Wine derives a descriptor from the file mode instead of keeping the one
    // a folder is made with; there only Windows shows the folders' rights.
    const fs::path probe = programdata.path() / "probe";
    // Makes one protected folder and asks whether it reads back as protected. Where it does not,
    // the checks of rights below pass without looking, and only paths and contents are tested.
    const bool descriptors_kept = platform::create_protected_directory(core::to_utf8(probe)) &&
                                  platform::has_protected_security(core::to_utf8(probe));
    const fs::path page = programdata.path() / "VoradoRiva" / "FileDownloads";
    const fs::path scripts = programdata.path() / "VoradoRiva" / "ScriptDownloads";
    EXPECT_EQ(fs::path(core::DOWNLOAD_DIR()), page);

    // A folder another account made first, with a file waiting in it, is replaced.
    fs::create_directories(page);
    // Open to everyone, as a folder made beforehand by an ordinary account could be.
    fs::permissions(page, fs::perms::all);
    test::write_text(page / "setup.exe", "planted");
    auto dir = core::prepare_download_dir();
    // Asserted, since the following checks and writes all use this folder.
    ASSERT_EQ(fs::path(dir.value_or("")), page) << dir.error_message();
    EXPECT_FALSE(fs::exists(page / "setup.exe"));
    EXPECT_TRUE(!descriptors_kept || platform::has_protected_security(core::to_utf8(page)))
        << platform::security_text(core::to_utf8(page));
    // Made so, it keeps what was downloaded into it.
    test::write_text(page / "tool.msi", "ours");
    // The second call has to recognise its own folder. Replacing it each time would delete
    // finished downloads.
    dir = core::prepare_download_dir();
    ASSERT_EQ(fs::path(dir.value_or("")), page) << dir.error_message();
    EXPECT_EQ(test::read_text(page / "tool.msi"), "ours");

    dir = core::prepare_script_download_dir();
    ASSERT_EQ(fs::path(dir.value_or("")), scripts) << dir.error_message();
    EXPECT_TRUE(!descriptors_kept || platform::has_protected_security(core::to_utf8(scripts)));
}

TEST(DownloadProgress, RowText)
{
    using std::chrono::milliseconds;
    const std::uint64_t MB = 1024 * 1024;
    struct Case {
        // A total of zero means the length is unknown, which leaves out the percentage and the
        // time left.
        std::uint64_t received, total;
        // With no time elapsed there is no rate, so speed and time left are both missing from the
        // text.
        milliseconds elapsed;
        // One MB of 200 after 60 s is 17.1 KB/s, and the other 199 MB need 199 minutes, shown as 3
        // h 19 min. The last case is 1023.98 KB, which would round to 1024.0 KB and so moves up to
        // 1.0 MB.
        const char* text;
    };
    // Percentages are cut off, not rounded: 999 of 1000 MB is 99%. In the fourth case 12.3 MB in
    // 10 s gives 1.2 MB/s, and the remaining 3161.7 MB take about 2572 s, or 43 min. When more
    // arrives than was declared, the percentage stops at 100 and the time left at 0 s.
    for (const Case& c : std::vector<Case>{
             {0, 0, milliseconds(0), "0 B"},
             {0, 3 * MB, milliseconds(0), "0% \u00b7 0 B of 3.0 MB"},
             {74, 0, milliseconds(1000), "74 B \u00b7 74 B/s"},
             {12 * MB + 300 * 1024, 3174 * MB, milliseconds(10'000),
              "0% \u00b7 12.3 MB of 3.1 GB \u00b7 1.2 MB/s \u00b7 43 min left"},
             {MB, 2 * MB, milliseconds(1000), "50% \u00b7 1.0 MB of 2.0 MB \u00b7 1.0 MB/s \u00b7 1 s left"},
             {999 * MB, 1000 * MB, milliseconds(999'000),
              "99% \u00b7 999.0 MB of 1000.0 MB \u00b7 1.0 MB/s \u00b7 1 s left"},
             {MB, 200 * MB, milliseconds(60'000),
              "0% \u00b7 1.0 MB of 200.0 MB \u00b7 17.1 KB/s \u00b7 3 h 19 min left"},
             // A compressed answer may bring more than the declared length.
             {3 * MB, 2 * MB, milliseconds(1000), "100% \u00b7 3.0 MB of 2.0 MB \u00b7 3.0 MB/s \u00b7 0 s left"},
             {1023 * 1024 + 1000, 0, milliseconds(0), "1.0 MB"},
         })
        EXPECT_EQ(core::progress_text({c.received, c.total, c.elapsed}), c.text) << c.received << " of " << c.total;
}

namespace {

// Delivers `pieces` pieces of one byte with a declared length, reporting
// progress after each; sets `cancel_after` pieces in.
class PieceClient final : public core::HttpClient {
public:
    // A null flag turns cancelling off. The flag is borrowed, so it must outlive the client.
    PieceClient(int pieces, std::atomic<bool>* cancel, int cancel_after)
        : m_pieces(pieces), m_cancel(cancel), m_cancel_after(cancel_after)
    {
    }
    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        core::HttpResponse response;
        response.status = 200;
        // A refused response ends the transfer before any data, with completed left unset.
        if (!request.on_response(200, "application/octet-stream"))
            return response;
        for (int i = 0; i < m_pieces; ++i) {
            // Raised before piece i is handed over, so exactly cancel_after pieces have been
            // delivered by then.
            if (m_cancel && i == m_cancel_after)
                m_cancel->store(true);
            // Data goes first, then the progress that counts it. Either callback can stop the
            // transfer by returning false.
            if (!request.on_data("x", 1) || !request.on_progress(i + 1, m_pieces)) {
                response.error = "aborted";
                return response;
            }
        }
        // With cancel_after equal to the number of pieces, the loop never reaches that index. The
        // flag goes up after the last callback and the response still counts as completed, so
        // download_file has to look at the flag again itself.
        if (m_cancel && m_cancel_after >= m_pieces)
            m_cancel->store(true);
        response.completed = true;
        return response;
    }

private:
    int m_pieces;
    std::atomic<bool>* m_cancel;
    int m_cancel_after;
};

}  // namespace

TEST(DownloadProgress, ReportsAreSpacedAndCancelRemovesThePart)
{
    test::TempDir dir;
    const std::string dest = (dir.path() / "big.iso").string();

    PieceClient quick(50, nullptr, 0);
    core::set_http_client(&quick);
    std::vector<core::DownloadProgress> reports;
    auto result = core::download_file("https://files.test/big.iso", dest,
                                      [&](const core::DownloadProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(result) << result.error_message();
    // Fifty pieces in far less than the interval: one report, the first.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].received, 1u);
    EXPECT_EQ(reports[0].total, 50u);

    std::atomic<bool> cancel{false};
    for (int cancel_after : {3, 50}) {  // mid-transfer, and after the last piece arrived
        // The previous round left the flag set, which would cancel this download before its fourth
        // piece.
        cancel = false;
        PieceClient cut(50, &cancel, cancel_after);
        core::set_http_client(&cut);
        result = core::download_file("https://files.test/big.iso", dest, {}, &cancel);
        ASSERT_FALSE(result);
        // The caller tells a cancel from a failed transfer by this code.
        EXPECT_EQ(result.error().code, core::DOWNLOAD_CANCELLED);
        // The first download used the same path, so a cancel must not leave that earlier copy
        // behind either.
        EXPECT_FALSE(std::filesystem::exists(dest)) << cancel_after;
    }
    core::set_http_client(nullptr);
}
