#include "core/downloads.h"
#include "core/listing.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace voradoriva;

TEST(FileIcon, ByExtension)
{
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

TEST(DownloadName, OnlyPlainFileNames)
{
    for (const char* ok :
         {"setup.exe", "A & B.txt", "quo\"te.txt", "100% sure#1?.txt", ".7z", "...x", "COM10.txt", "console.exe"})
        EXPECT_EQ(core::download_name_problem(ok), "") << ok;
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "C:x", "x.exe:stream", "tab\there", "trail.", "trail ", "CON",
                            "nul.txt", "Com1.log", "LPT9", "aux .txt"})
        EXPECT_NE(core::download_name_problem(bad), "") << bad;
}

TEST(DownloadDir, FilesDirectlyInTheFolderCount)
{
    test::TempDir tmp;
    // The variables each system takes its temporary folder from.
    test::ScopedEnv tmpdir("TMPDIR", tmp.str()), temp("TEMP", tmp.str()), tmp_var("TMP", tmp.str());
    const auto dir = std::filesystem::path(core::DOWNLOAD_DIR());
    EXPECT_EQ(dir, tmp.path() / "VoradoRiva" / "FileDownloads");

    EXPECT_FALSE(core::folder_has_files());  // missing
    std::filesystem::create_directories(dir / "sub");
    test::write_text(dir / "sub" / "deep.txt", "x");
    EXPECT_FALSE(core::folder_has_files());  // only a subfolder
    test::write_text(dir / "file.msi", "x");
    EXPECT_TRUE(core::folder_has_files());
}
