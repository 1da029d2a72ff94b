// Writes the screenshots of every screen at the first window size and the
// smallest one allowed (tools/screenshots.sh builds and runs this) into the
// folder VR_SHOTS_DIR names, one subfolder per size. Each group brings up its
// screens in the surroundings the UI tests use and saves what a technician
// would see. The status is the number of shots that could not be made.

#include "shots.h"
#include "support_env.h"
#include "ui/theme.h"

#include <QApplication>

#include <cstdio>

using namespace voradoriva;

int main(int argc, char** argv)
{
    // A failed shot is reported by name; no debugger is started for a stack.
    qputenv("QTEST_DISABLE_STACK_DUMP", "1");
    QApplication app(argc, argv);
    if (qEnvironmentVariable("VR_SHOTS_DIR").isEmpty()) {
        std::fprintf(stderr, "screenshots: VR_SHOTS_DIR names the folder for the PNG files\n");
        return 2;
    }
    ui::apply_dark_theme(app);
    test::ScopedEnv computer("COMPUTERNAME", std::string("PC-7"));
    test::ScopedEnv user("USERNAME", std::string("tech"));
    const platform::Seam<ui::pages::DashboardProbes>::Override probes{ui::pages::dashboard_probes_seam(),
                                                                      shots::sample_notebook()};
    int failed = 0;
    for (auto* group : {shots::run_start_shots, shots::run_page_shots, shots::run_deployment_shots})
        failed += group(argc, argv);
    if (failed)
        std::fprintf(stderr, "screenshots: %d shot(s) could not be made (see FAIL above)\n", failed);
    return failed == 0 ? 0 : 1;
}
