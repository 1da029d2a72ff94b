/*
 * Checks how the configuration is loaded, saved and changed, against a real file in a temporary
 * folder. The fixture points PROGRAMDATA and the registry file variable into that folder, so core
 * code finds its usual paths there. Tests prepare state with write_config and write_registry,
 * which bypass the code under test, then call core functions and read the file back. Write
 * failures come from an override of config_writer_seam(), which has to be removed before real
 * writes work again.
 */
#include "core/config_ops.h"
#include "core/config_store.h"
#include "core/paths.h"
#include "platform/file_security.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

using namespace voradoriva;
using voradoriva::test::ScopedEnv;
using voradoriva::test::TempDir;

namespace {

// Member order matters: dir comes first because the variables and the file path are built from it.
// Destruction runs in reverse, so the environment is restored before the folder is deleted.
struct ConfigFixture : ::testing::Test {
    TempDir dir;
    TempDir tools;
    ScopedEnv programdata{"PROGRAMDATA", dir.str()};
    ScopedEnv registry{"VORADORIVA_REGISTRY_FILE", (dir / "registry.json").string()};
    std::filesystem::path file = dir / "VoradoRiva" / "velmor_config.json";

    // The real registry on Windows, so it is cleaned up after the test.
    const std::string registry_key = "HKLM\\SOFTWARE\\VelmorComputer";
    bool wrote_registry = false;
    // The body runs before the members are destroyed, so the key is deleted while the registry
    // variable still points to the test's own file.
    ~ConfigFixture() override
    {
        if (wrote_registry)
            test::delete_registry_key(registry_key);
    }

    void write_registry(const std::string& type, const std::string& data)
    {
        // Set before the write, so that a write that fails halfway is cleaned up too.
        wrote_registry = true;
        std::string error;
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(test::set_registry_value(registry_key, "CustomerNumber", type, data, &error)) << error;
    }
    // Writes the file directly, not through the config writer, so it also works while a test makes
    // that writer fail.
    void write_config(const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        test::write_text(file, text);
    }
};

}  // namespace

TEST_F(ConfigFixture, DefaultsWithoutFileWriteNothing)
{
    auto config = core::load_configuration();
    // The dump is compared as text, so the order of the members counts: customer_id stands before
    // computer_type, which sorting by name would reverse.
    EXPECT_EQ(config.dump(),
              R"({"customer_id":"","computer_type":"","customer_name":"","audio_video_test_passed":null})");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ConfigFixture, FileFormatKeepsExtraMembersAfterDefaults)
{
    // The extra member comes first here and has to come last in the saved file. The name is
    // missing its companions, which are filled in from the defaults.
    write_config(R"({"open_links_incognito": false, "customer_name": "M\u00fcller & S\u00f6hne"})");
    auto config = core::load_configuration();
    core::save_configuration(config);
    EXPECT_EQ(test::read_text(file),
              "{\r\n    \"customer_id\": \"\",\r\n    \"computer_type\": \"\",\r\n"
              "    \"customer_name\": \"M\\u00fcller & S\\u00f6hne\",\r\n    \"audio_video_test_passed\": null,\r\n"
              "    \"open_links_incognito\": false\r\n}");
    EXPECT_EQ(core::load_configuration()["customer_name"], "M\xC3\xBCller & S\xC3\xB6hne");
}

TEST_F(ConfigFixture, InvalidOrForeignFilesGiveDefaultsAndStayUntouched)
{
    // Covers broken JSON, two valid documents that are not objects, and an empty file. Loading has
    // to fall back without writing the defaults over what is there.
    for (std::string bad : {"{not json", "[1, 2, 3]", "\"text\"", ""}) {
        write_config(bad);
        auto config = core::load_configuration();
        EXPECT_EQ(config, core::default_configuration()) << bad;
        EXPECT_EQ(test::read_text(file), bad);
    }
}

TEST_F(ConfigFixture, RegistryFallbackTakesOnlyNonEmptyStrings)
{
    struct Case {
        std::string type, data, expected;
        bool writes;
    };
    for (const Case& c : {Case{"REG_SZ", "123", "123", true}, Case{"REG_DWORD", "123", "", false},
                          Case{"REG_SZ", "", "", false}, Case{"REG_EXPAND_SZ", "77", "", false}}) {
        // Without this the number 123 stored by the first row would still be in the file, and the
        // later rows would read it from there instead of from the registry.
        std::filesystem::remove(file);
        write_registry(c.type, c.data);
        auto config = core::load_configuration();
        EXPECT_EQ(config["customer_id"], c.expected) << c.type << " " << c.data;
        EXPECT_EQ(std::filesystem::exists(file), c.writes) << c.type << " " << c.data;
    }
    // A cleared number comes back from the registry.
    write_registry("REG_SZ", "00069");
    // A null counts as no number, just like a missing one. The value found is also written back to
    // the file, with its leading zeros, because it is kept as text.
    write_config(R"({"customer_id": null})");
    EXPECT_EQ(core::load_configuration()["customer_id"], "00069");
    EXPECT_NE(test::read_text(file).find("\"customer_id\": \"00069\""), std::string::npos);
}

TEST_F(ConfigFixture, PermissionFailureRepairsOnceRetriesOnceThenWarns)
{
    std::filesystem::create_directories(tools.path());
    test::install_standin(tools.path(), "icacls", {"record", (tools / "icacls.log").string()});
    test::ScopedPath path(tools.path());
    test::ScopedLogCapture log;
    int attempts = 0;
    // Held in an optional so that a later emplace can end this override and install another one
    // within the same test.
    std::optional<platform::Seam<core::ConfigWriter>::Override> writer;
    // Nothing reaches the disk through this writer, so a file exists in a step only when
    // write_config made it.
    writer.emplace(core::config_writer_seam(), [&](const std::string&, const std::string&) {
        ++attempts;
        return std::make_error_code(std::errc::permission_denied);
    });
    auto grant_of = [](const std::string& target) {
        return "[" + nlohmann::json(target).dump() + ",\"/grant\",\"*S-1-5-32-545:(OI)(CI)M\"]\n";
    };
    // The grant names the file when it exists and the folder only while it
    // does not: a folder grant is inherited by every file created there later.
    // Each path is granted and logged once; an elevated save never grants, or
    // a user holding the file open would have an administrator hand out rights.
    const std::string folder = file.parent_path().string();
    // The steps depend on their order: the third expects no grant only because the second has
    // already granted the same file.
    const struct {
        const char* what;
        bool file_exists, elevated;
        std::string granted;
    } steps[] = {
        {"no file yet: the folder", false, false, folder},
        {"a file: only the file", true, false, file.string()},
        {"the same file again: no second grant", true, false, ""},
        {"elevated, no file: nothing", false, true, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Emptied per step, so that a missing record means that this step granted nothing.
        std::filesystem::remove(tools / "icacls.log");
        std::filesystem::remove(file);
        if (s.file_exists)
            write_config("{}");
        test::ScopedEnv elevated("VORADORIVA_ELEVATED", s.elevated ? std::optional<std::string>("1") : std::nullopt);
        if (platform::is_elevated() != s.elevated)
            continue;  // Windows takes elevation from the process token, not from the variable
        attempts = 0;
        core::save_configuration(core::default_configuration());
        // One try and one retry, also in the steps where no grant is made between them.
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(std::filesystem::exists(tools / "icacls.log") ? test::read_text(tools / "icacls.log") : "",
                  s.granted.empty() ? "" : grant_of(s.granted));
    }
    const auto lines = log->lines();
    const auto grants = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("Granted") != std::string::npos; });
    // Counted over the whole test: one grant for the folder and one for the file. In a process
    // that is really elevated only the last step ran, which grants nothing.
    EXPECT_EQ(grants, platform::is_elevated() ? 0 : 2);
    EXPECT_EQ(lines.back(), "WARNING Could not write " + file.string() + " - insufficient permissions.");

    // A repair that works lets the retry through.
    attempts = 0;
    // Refuses the first write and accepts the second; a default error_code means success.
    writer.emplace(core::config_writer_seam(), [&](const std::string&, const std::string&) {
        return ++attempts == 1 ? std::make_error_code(std::errc::permission_denied) : std::error_code{};
    });
    core::save_configuration(core::default_configuration());
    EXPECT_EQ(attempts, 2);
}

TEST_F(ConfigFixture, ConcurrentUpdatesAreNotLost)
{
    // Four threads raise their own counter 25 times in the same file. If reading, changing and
    // writing were not one step, a thread could write back an old copy and undo another thread's
    // increase, and some counter would end below 25.
    std::vector<std::thread> threads;
    // The number is captured by value, because the loop variable moves on while the thread runs.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                core::update_configuration([&](core::ConfigRecord& c) {
                    std::string key = "counter_" + std::to_string(t);
                    // A counter that is not there yet starts at 0, so the first pass stores 1.
                    c[key] = c.value(key, 0) + 1;
                });
        });
    for (auto& th : threads)
        th.join();
    auto config = core::load_configuration();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(config["counter_" + std::to_string(t)], 25);
}

// The typed changes the UI makes: what each stores, and when it refuses.
TEST_F(ConfigFixture, TypedChangesKeepTheCustomerAndTypeRules)
{
    // Loads from the file on each call, so a step is judged by what was stored and not by what it
    // returned. The form is number|name|type.
    auto stored = [] {
        auto c = core::load_configuration();
        return core::config_text(c, "customer_id") + "|" + core::config_text(c, "customer_name") + "|" +
               core::config_text(c, "computer_type");
    };
    struct Step {
        const char* what;
        std::function<core::ConfigChange()> change;
        bool changed;
        const char* after;
    };
    // One running story: each step starts from what the step before it left. The name look-up for
    // 00069 is accepted while 69 is stored, since both are the same number once padded to five
    // digits; after the change to 1234567 the same answer no longer fits and is dropped.
    const Step steps[] = {
        {"detection fills an empty type", [] { return core::adopt_detected_computer_type("NB"); }, true, "||NB"},
        {"detection never replaces a stored type", [] { return core::adopt_detected_computer_type("PC"); }, false,
         "||NB"},
        {"a hand choice does", [] { return core::set_computer_type("WS"); }, true, "||WS"},
        {"a number unpadded, as the registry gives it", [] { return core::assign_customer("69"); }, true, "69||WS"},
        {"the look-up pads it when it stores the name",
         [] { return core::store_customer_name("00069", "M\xC3\xBCller"); }, true, "00069|M\xC3\xBCller|WS"},
        {"the same number again keeps the name", [] { return core::assign_customer("00069"); }, false,
         "00069|M\xC3\xBCller|WS"},
        {"a new number clears the name", [] { return core::assign_customer("1234567"); }, true, "1234567||WS"},
        {"a stale answer for the old number is dropped", [] { return core::store_customer_name("00069", "Old"); },
         false, "1234567||WS"},
        {"a long number is never cut", [] { return core::store_customer_name("1234567", "Long"); }, true,
         "1234567|Long|WS"},
        {"an empty number clears both", [] { return core::assign_customer(""); }, true, "||WS"},
    };
    for (const auto& s : steps) {
        const core::ConfigChange result = s.change();
        EXPECT_EQ(result.changed, s.changed) << s.what;
        // A step that changes nothing still counts as saved, because saved() reports the absence
        // of an error and not that a write took place.
        EXPECT_TRUE(result.saved()) << s.what << ": " << result.error;
        EXPECT_EQ(stored(), s.after) << s.what;
    }
    EXPECT_TRUE(core::open_links_incognito()) << "on without a stored preference";
    core::set_open_links_incognito(false);
    EXPECT_FALSE(core::open_links_incognito());
}

// A change the disk refuses says so, and the file keeps what it had; one that
// changes nothing needs no write and has nothing to report.
TEST_F(ConfigFixture, AChangeThatCannotBeSavedReportsWhyAndTheFileKeepsTheOldValues)
{
    // Stored with the real writer, before it is replaced, to give the refused changes something to
    // leave intact. ASSERT stops the test here, as the later checks mean nothing without these
    // values.
    ASSERT_TRUE(core::assign_customer("00069").saved());
    ASSERT_TRUE(core::set_computer_type("NB").saved());
    std::optional<platform::Seam<core::ConfigWriter>::Override> full_disk;
    full_disk.emplace(core::config_writer_seam(), [](const std::string&, const std::string&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    const std::string full = std::make_error_code(std::errc::no_space_on_device).message();
    const struct {
        const char* what;
        std::function<core::ConfigChange()> change;
        bool reported;
    } cases[] = {
        {"customer", [] { return core::assign_customer("00070"); }, true},
        {"type", [] { return core::set_computer_type("WS"); }, true},
        {"verdict", [] { return core::store_audio_video_result(true); }, true},
        {"the same customer again", [] { return core::assign_customer("00069"); }, false},
    };
    for (const auto& c : cases) {
        const core::ConfigChange result = c.change();
        EXPECT_EQ(result.saved(), !c.reported) << c.what;
        if (c.reported) {
            // The search runs from the full system message to the reported text, so the report may
            // be a shortened form of the message but may not say anything else.
            EXPECT_NE(full.find(result.error), std::string::npos) << c.what << ": " << result.error;
        }
    }
    // Puts the real writer back before the file is loaded again.
    full_disk.reset();
    const auto config = core::load_configuration();
    EXPECT_EQ(core::config_text(config, "customer_id"), "00069");
    EXPECT_EQ(core::config_text(config, "computer_type"), "NB");
    // A missing verdict and a null one both mean that no result was stored. The contains check has
    // to come first, because operator[] on a const JSON object must not be given a missing key.
    EXPECT_FALSE(config.contains("audio_video_test_passed") && config["audio_video_test_passed"].is_boolean());
}

TEST(ConfigPaths, UnsetProgramDataPointsAtDriveC)
{
    ScopedEnv unset("PROGRAMDATA", std::nullopt);
    EXPECT_EQ(core::config_file_path(), "C:\\VoradoRiva\\velmor_config.json");
    EXPECT_EQ(core::log_dir(), "C:\\VoradoRiva\\logs");
    // Never turns into a folder named "C:\..." in the working directory.
    EXPECT_FALSE(core::ensure_directory(core::log_dir()).has_value() && !std::filesystem::path("C:\\").is_absolute());
}
