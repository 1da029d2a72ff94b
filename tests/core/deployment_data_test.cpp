/*
 * Checks the catalogue against the data folder of the source tree, so that an entry cannot name a
 * script or icon that is absent. It walks both tables, then the framing steps that
 * with_framing_tasks adds around a selection.
 */
#include "core/deployment_catalog.h"
#include "core/deployment_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace voradoriva;

namespace {

// Turns the backslashes of an id into forward slashes, so the same id resolves on Windows and
// elsewhere.
std::filesystem::path data_file(std::string rel)
{
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return std::filesystem::path(VR_SOURCE_DIR) / "data" / rel;
}

}  // namespace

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
                    // The type has to match the folder: a "ps1" entry must start with
                    // scripts\ps1\.
                    EXPECT_EQ(entry.id.rfind(std::string("scripts\\") + entry.type + "\\", 0), 0u) << entry.id;
                }
                if (!entry.icon_path.empty())
                    EXPECT_TRUE(std::filesystem::is_regular_file(data_file("assets/" + entry.icon_path)))
                        << entry.icon_path;
            }
    // Guards the loop itself: were the tables empty, the checks above would pass without having
    // run.
    EXPECT_EQ(scripts, 8 + 1 + 28 + 4);
    // The framing scripts, the restore point's included (the placeholder tweak has no file).
    for (const auto& task : core::with_framing_tasks({core::DeploymentTask{.name = "a tweak"}}, true))
        if (!task.id.empty())
            EXPECT_TRUE(std::filesystem::is_regular_file(data_file(task.id))) << task.id;
}
