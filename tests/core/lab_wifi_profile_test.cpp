// The lab Wi-Fi profile holds the pass phrase: it is added only to connect
// and taken off the machine again.
#include "core/access_gate.h"
#include "core/paths.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace voradoriva;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream in(test::read_text(file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    return lines;
}

}  // namespace

TEST(LabWifiProfile, ConnectsOnlyWhenAskedAndIsDeletedOnceAfterAConnect)
{
    test::TempDir dir;
    const fs::path tools = dir / "tools";
    test::install_standin(tools, "cmd.exe", {"record-line", core::to_utf8(tools / "cmd.log")});
    test::install_standin(tools, "netsh", {"record-line", core::to_utf8(tools / "netsh.log")});
    test::ScopedPath path(tools);
    test::ScopedEnv tmp("TMPDIR", dir.str());

    const std::string xml = core::build_wlan_profile_xml("lab-pass-123");
    EXPECT_NE(xml.find("<connectionMode>manual</connectionMode>"), std::string::npos) << xml;

    // Without a connect there is nothing of ours to delete.
    core::remove_lab_wifi_profile();
    EXPECT_FALSE(fs::exists(tools / "netsh.log"));

    core::connect_lab_wifi("lab-pass-123");
    const auto added = lines_of(tools / "cmd.log");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_NE(added[0].find("netsh wlan add profile filename=\""), std::string::npos) << added[0];
    core::remove_lab_wifi_profile();
    core::remove_lab_wifi_profile();
    EXPECT_EQ(lines_of(tools / "netsh.log"), std::vector<std::string>{"wlan delete profile name=\"Velmor Lab\""});
}
