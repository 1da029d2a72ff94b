/*
 * Pins the deployment catalogue to exact values: what a preset selects, the category names, the
 * flags on single entries, the totals, and how a set of ids becomes a task list. The checks walk
 * the tables from PROGRAMS and TWEAKS category by category, so the expected lists of names stand
 * in table order and moving an entry can fail a test as much as removing one. The task tests then
 * follow ids through collect_tasks and with_framing_tasks, which adds the steps around a
 * selection. The last test compares the tables with the data folder of the source tree, so an
 * entry and its script or icon have to change together.
 */
#include "core/deployment_catalog.h"
#include "core/deployment_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace voradoriva;

namespace {

// Programs are kept by name in table order, tweaks just as a number, so adding a tweak to a preset
// changes one figure in the expected cases.
struct Selection {
    std::vector<std::string> programs;
    std::size_t tweaks = 0;
};

// Compares the preset name as exact text with the list on the entry. A name that no entry carries
// gives an empty selection, not an error.
Selection selected_by(const std::string& preset)
{
    Selection s;
    auto has = [&](const core::CatalogEntry& e) {
        return std::find(e.presets.begin(), e.presets.end(), preset) != e.presets.end();
    };
    for (const auto& c : core::PROGRAMS())
        for (const auto& e : c.entries)
            if (has(e))
                s.programs.push_back(e.name);
    // For tweaks the bool from has is added as 0 or 1, so the sum is the number of matching
    // entries.
    for (const auto& c : core::TWEAKS())
        for (const auto& e : c.entries)
            s.tweaks += has(e);
    return s;
}

// Keeps the order of the table, so comparing with a literal list checks the order of the
// categories as well as their names.
std::vector<std::string> category_names(const core::CatalogTable& table)
{
    std::vector<std::string> names;
    for (const auto& c : table)
        names.push_back(c.name);
    return names;
}

// Ids are written with backslashes, which are plain filename characters outside Windows, so they
// are turned round before the path is built. For example scripts\bat\installChrome.bat becomes
// data/scripts/bat/installChrome.bat under VR_SOURCE_DIR. The argument is a copy because it is
// changed in place.
std::filesystem::path data_file(std::string rel)
{
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return std::filesystem::path(VR_SOURCE_DIR) / "data" / rel;
}

}  // namespace

TEST(Catalog, PresetsSelectWhatTheyPromise)
{
    EXPECT_EQ(core::PRESETS_LIST(), (std::vector<std::string>{"Cleanup", "Light", "New PC", "New PC (Business)"}));
    struct Case {
        std::string preset;
        std::vector<std::string> programs;
        std::size_t tweaks;
    };
    // A tweak may belong to several presets: the four counts add up to 104, while the table holds
    // 35 tweaks.
    for (const auto& c : std::vector<Case>{
             {"New PC", {"Google Chrome", "VelmorHelp"}, 28},
             {"New PC (Business)", {"Google Chrome", "Microsoft 365 Apps", "VelmorHelp", "Atera Monitoring Agent"}, 30},
             {"Cleanup", {"VelmorHelp"}, 28},
             {"Light", {}, 18},
         }) {
        Selection s = selected_by(c.preset);
        EXPECT_EQ(s.programs, c.programs) << c.preset;
        EXPECT_EQ(s.tweaks, c.tweaks) << c.preset;
    }
}

TEST(Catalog, TablesShapeAndFlags)
{
    EXPECT_EQ(category_names(core::PROGRAMS()),
              (std::vector<std::string>{"Browsers", "Office Programs", "Remote Connection Tools", "VPN & Network Tools",
                                        "Business Programs", "Backup Programs", "Gaming & Entertainment", "Other"}));
    EXPECT_EQ(category_names(core::TWEAKS()),
              (std::vector<std::string>{"Updates & Maintenance", "Velmor Default Settings", "Customization",
                                        "Special Settings", "Program Uninstallation", "System Checks", "Cleanup",
                                        "Clearing Histories"}));
    // Ids from both tables go into one set, so an id used twice, even once per table, leaves it
    // smaller than 37 + 35 = 72.
    std::set<std::string> ids;
    std::size_t programs = 0, tweaks = 0;
    std::vector<std::string> detached, customer_number, uninstalls;
    for (const auto& c : core::PROGRAMS())
        for (const auto& e : c.entries) {
            ++programs;
            ids.insert(e.id);
            // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise,
            // without searching the rest of the text.
            EXPECT_EQ(e.icon_path.rfind("program_icons/", 0), 0u) << e.name;
            // Needs a path of four characters or more, since a shorter one would make the unsigned
            // subtraction wrap and substr throw.
            EXPECT_EQ(e.icon_path.substr(e.icon_path.size() - 4), ".png") << e.name;
            if (e.requires_customer_number)
                customer_number.push_back(e.name);
        }
    for (const auto& c : core::TWEAKS())
        for (const auto& e : c.entries) {
            ++tweaks;
            ids.insert(e.id);
            // Icons, pin targets and exclusive groups belong to programs; a tweak has to leave all
            // three empty.
            EXPECT_TRUE(e.icon_path.empty() && e.pin_targets.empty() && e.exclusive_group.empty()) << e.name;
            if (e.detached)
                detached.push_back(e.name);
            if (e.requires_customer_number)
                customer_number.push_back(e.name);
            if (e.type == "winget_uninstall")
                uninstalls.push_back(e.id);
        }
    EXPECT_EQ(programs, 37u);
    EXPECT_EQ(tweaks, 35u);
    EXPECT_EQ(ids.size(), 72u);  // unique across both tables
    EXPECT_EQ(detached, (std::vector<std::string>{"Remove Widgets from Taskbar", "Check Memory on next reboot",
                                                  "Clear File and Folder History"}));
    // This list is filled by both loops, programs first, which is why the monitoring agent stands
    // ahead of the two tweaks.
    EXPECT_EQ(customer_number, (std::vector<std::string>{"Atera Monitoring Agent", "Rename Computer (automatically)",
                                                         "Add to Velmor Doc"}));
    EXPECT_EQ(uninstalls, (std::vector<std::string>{"9WZDNCRD29V9", "9NHT9RB2F4HD", "9NRX63209R7B"}));

    // find_entries returns a list, so its size is asserted before element 0 is read; an EXPECT
    // would go on and index an empty list.
    auto m365 = core::find_entries(core::PROGRAMS(), "scripts\\bat\\installMicrosoft365Apps.bat");
    ASSERT_EQ(m365.size(), 1u);
    EXPECT_EQ(m365[0]->pin_targets, (std::vector<std::string>{"Word", "Excel", "PowerPoint", "Outlook"}));
    EXPECT_EQ(m365[0]->exclusive_group, "office_suite");
    auto firefox = core::find_entries(core::PROGRAMS(), "Mozilla.Firefox");
    ASSERT_EQ(firefox.size(), 1u);
    EXPECT_TRUE(firefox[0]->needs_locale);
    EXPECT_EQ(firefox[0]->icon_path, "program_icons/firefox.png");
    // The lookup stays within the table it is given: an id from PROGRAMS finds nothing in TWEAKS.
    EXPECT_TRUE(core::find_entries(core::TWEAKS(), "Mozilla.Firefox").empty());
}

TEST(Catalog, EveryTweakSaysWhatItChangesAndWhetherItCanBeUndone)
{
    std::set<std::string> seen;
    for (const auto& category : core::TWEAKS())
        for (const auto& entry : category.entries) {
            const std::string& text = entry.description;
            EXPECT_GE(text.size(), 40u) << entry.name;
            EXPECT_EQ(text.find('\n'), std::string::npos) << entry.name;  // one line
            EXPECT_EQ(text.back(), '.') << entry.name;
            // Either spelling is enough, so a text saying that there is no undo passes too; what
            // counts is that the question is answered.
            EXPECT_TRUE(text.find("undo") != std::string::npos || text.find("Undo") != std::string::npos) << entry.name;
            // insert reports false in second when the text is already in the set, which catches a
            // description copied from another tweak.
            EXPECT_TRUE(seen.insert(text).second) << entry.name << ": the same text as another tweak";
        }
}

TEST(Catalog, PresetListIsComputed)
{
    // The extra table brings one new preset and one known one. "Mini" has to appear in its sorted
    // place between "Light" and "New PC", and "New PC" must not be listed twice.
    core::CatalogTable extra = {{"X", {{.name = "Y", .id = "y", .type = "bat", .presets = {"Mini", "New PC"}}}}};
    EXPECT_EQ(core::compute_presets_list({&core::PROGRAMS(), &core::TWEAKS(), &extra}),
              (std::vector<std::string>{"Cleanup", "Light", "Mini", "New PC", "New PC (Business)"}));
}

TEST(Catalog, CollectTasksKeepsCatalogueOrder)
{
    // The ids are given out of order on purpose: the first one asked for comes back last, at index
    // 3, because the catalogue decides the order. The unknown id is dropped without an error, so
    // five ids give four tasks.
    auto tasks = core::collect_tasks({"scripts\\bat\\clearRunHistory.bat", "Mozilla.Firefox", "9NHT9RB2F4HD",
                                      "scripts\\bat\\installChrome.bat", "no-such-id"});
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].name, "Google Chrome");
    EXPECT_EQ(tasks[0].category, "program");
    EXPECT_EQ(tasks[1].id, "Mozilla.Firefox");
    EXPECT_TRUE(tasks[1].needs_locale);
    EXPECT_EQ(tasks[2].install_method, "winget_uninstall");
    // A tweak has an empty category where a program has "program".
    EXPECT_EQ(tasks[2].category, "");
    EXPECT_EQ(tasks[3].id, "scripts\\bat\\clearRunHistory.bat");
    auto framed = core::with_framing_tasks(tasks);
    EXPECT_EQ(framed.front().name, "Preparing Deployment");
    EXPECT_EQ(framed.back().id, "scripts\\bat\\finishDeployment.bat");
    // The restore point comes right after the preparation, and only for a selection with a tweak.
    auto with_point = core::with_framing_tasks(tasks, true);
    // Three steps are added here: preparation, restore point and finish, so 4 tasks become 7.
    ASSERT_EQ(with_point.size(), tasks.size() + 3);
    EXPECT_EQ(with_point[1].name, "Creating restore point");
    EXPECT_EQ(with_point[1].id, core::RESTORE_POINT_SCRIPT_ID);
    // Tasks 0 and 1 are both programs, so even with the flag set just the two framing steps are
    // added: 2 + 2 = 4.
    EXPECT_EQ(core::with_framing_tasks({tasks[0], tasks[1]}, true).size(), 4u);
}

TEST(DeploymentTasks, RestorePointLinesGiveDescriptionAndSequence)
{
    // The second case shows that other lines before the description are passed over, that bare
    // line feeds work, and that a sequence "x1" which is not a number is left out while the
    // description stays. The third shows that a sequence number alone gives no result.
    const struct {
        const char* output;
        std::optional<std::string> expected;
    } cases[] = {
        {"Restore point: VoradoRiva deployment 2025-06-30 10:00\r\nSequence number: 42\r\n",
         "VoradoRiva deployment 2025-06-30 10:00 (sequence 42)"},
        {"System Restore was off for C:\\ and is now on.\nRestore point: R\nSequence number: x1", "R"},
        {"Sequence number: 42", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::parse_restore_point(c.output), c.expected) << c.output;
}

// The catalogue only names its scripts and icons: every one must ship.
TEST(DeploymentData, EveryScriptAndIconTheCatalogueNamesExists)
{
    int scripts = 0;
    for (const auto* table : {&core::PROGRAMS(), &core::TWEAKS()})
        for (const auto& category : *table)
            for (const auto& entry : category.entries) {
                if (entry.type == "bat" || entry.type == "ps1") {
                    ++scripts;
                    EXPECT_TRUE(std::filesystem::is_regular_file(data_file(entry.id))) << entry.id;
                    EXPECT_EQ(entry.id.rfind(std::string("scripts\\") + entry.type + "\\", 0), 0u) << entry.id;
                }
                if (!entry.icon_path.empty()) {
                    EXPECT_TRUE(std::filesystem::is_regular_file(data_file("assets/" + entry.icon_path)))
                        << entry.icon_path;
                }
            }
    // The sum is 41 script entries; the other 31 of the 72 entries have a different type and name
    // no file here. Adding a script means changing this figure.
    EXPECT_EQ(scripts, 8 + 1 + 28 + 4);
    // The framing scripts, the restore point's included (the placeholder tweak has no file).
    for (const auto& task : core::with_framing_tasks({core::DeploymentTask{.name = "a tweak"}}, true))
        if (!task.id.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(data_file(task.id))) << task.id;
        }
}
