/*
 * Renders a deployment report and searches the HTML for what must and must not be in it. The
 * sample carries markup characters, a key and a signed address, so escaping and removal are tested
 * on the same page. A second test covers output_tail, which shortens a step's output.
 */
#include "core/deployment_report.h"

#include <gtest/gtest.h>

using namespace voradoriva;

namespace {

// The markup sits in several fields, among them the customer, a task name and the output, because
// each of these reaches the page by its own way.
core::DeploymentReport hostile_report()
{
    core::DeploymentReport r;
    r.customer = "M\xc3\xbcller & <Partner> (10042)";
    r.pc_name = "PC-\"7\"";
    r.serial = "";
    r.windows_edition = "Windows 11 Pro";
    r.activation = "Activated";
    r.technician = "tech";
    r.summary = "1 succeeded, 1 failed, 1 not started (cancelled).";
    r.restore_point = "VoradoRiva deployment (sequence 12)";
    r.tasks = {
        {"Preparing Deployment", "success", "Completed", "1.2s", "", "prepared"},
        {"Install <Tool>", "failed", "Error (Code: 1603)", "30.0s", "ERROR_INSTALL_FAILURE: Fatal error",
         "key KEY-7f3c9e1d used\nupload https://flow.example/run?sig=SIG-abc123&sv=1 "
         "failed\n</pre><script>x()</script>"},
        {"Finishing Deployment", "cancelled", "", "", "", ""},
    };
    return r;
}

}  // namespace

TEST(DeploymentReport, ShowsEveryFactAndTaskEscapedAndWithoutSecretsOrSignatures)
{
    // The key is removed because it is passed in here. The signature is not in this list; it goes
    // because the address loses everything after its question mark.
    const std::string html = core::render_deployment_report(hostile_report(), {"KEY-7f3c9e1d", ""});
    for (const char* shown : {"M\xc3\xbcller &amp; &lt;Partner&gt; (10042)", "PC-&quot;7&quot;", "Windows 11 Pro",
                              "Activated", "VoradoRiva deployment (sequence 12)", "Install &lt;Tool&gt;",
                              "Failed: Error (Code: 1603)", "ERROR_INSTALL_FAILURE: Fatal error", "30.0s",
                              "Not started (cancelled)", "https://flow.example/run?[removed]", "key [removed] used",
                              "&lt;/pre&gt;&lt;script&gt;", "<th>Serial number</th><td>Unknown</td>"})
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    for (const char* hidden : {"KEY-7f3c9e1d", "SIG-abc123", "sig=", "<script>", "<Partner>"})
        EXPECT_EQ(html.find(hidden), std::string::npos) << hidden;
    // Self-contained: nothing is fetched when the page opens.
    for (const char* outside : {"src=", "href=", "@import", "url("})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;

    auto without_point = hostile_report();
    without_point.restore_point.reset();
    EXPECT_NE(core::render_deployment_report(without_point, {}).find("<th>Restore point</th><td>None</td>"),
              std::string::npos);
}

TEST(DeploymentReport, OutputTailKeepsTheLastNonEmptyLines)
{
    // A lone carriage return ends a line too, blank lines do not count, and the blanks around "b"
    // are trimmed.
    EXPECT_EQ(core::output_tail("a\r\n\r\n  b  \rc\n\n", 2), "b\nc");
    // The third argument limits the characters: the last 5 are exactly "three", although 12 lines
    // would be allowed.
    EXPECT_EQ(core::output_tail("one\ntwo\nthree", 12, 5), "three");
    EXPECT_EQ(core::output_tail(""), "");
}
