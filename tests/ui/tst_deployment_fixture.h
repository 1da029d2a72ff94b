#pragma once
// The surroundings of a Deployment page test: a private machine folder, a
// resource folder whose scripts are lists of test-helper actions, stand-ins for
// every Windows tool a run may start (so nothing reaches the host's own
// shutdown), and the window showing the page with fast run timings.

#include "core/deployment_state.h"
#include "core/paths.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/step_log.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/material/widgets.h"
#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/deployment/deployment_page.h"
#include "ui/pages/deployment/deployment_progress.h"
#include "ui/pages/deployment/deployment_selection.h"
#include "ui/pages/page_builders.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/worker.h"

#include <QtTest>

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace voradoriva::test {

using namespace std::chrono_literals;
using ui::material::PageDialog;
using ui::pages::DeploymentPage;

// How long a test waits for a run to end.
constexpr int kRunTimeout = 20000;

class DeploymentEnv {
public:
    DeploymentEnv()
        : m_programdata("PROGRAMDATA", (m_dir / "programdata").string()), m_user("USERNAME", std::string("tech")),
          m_host("COMPUTERNAME", std::string("PC-7")),
          m_exit_codes("VORADORIVA_EXIT_CODE_DIR", (m_dir / "codes").string()),
          m_elevated("VORADORIVA_ELEVATED", std::string("1")),
          m_shell_log("VORADORIVA_SHELL_LOG", shell_log().string()), m_path(m_dir / "bin"),
          m_old_resources(core::resource_dir())
    {
        core::ensure_directory(core::log_dir());
        // Where the stand-ins leave exit codes wider than a POSIX status holds.
        std::filesystem::create_directories(m_dir / "codes");
        std::filesystem::create_directories(resources() / "scripts" / "bat");
        std::filesystem::create_directories(resources() / "scripts" / "ps1");
        // The icons of the real data folder, so the tiles look as shipped; a
        // copy where no folder link can be made (MinGW's library on Windows).
        const auto assets = std::filesystem::path(VR_SOURCE_DIR) / "data" / "assets";
        std::error_code link_error;
        std::filesystem::create_directory_symlink(assets, resources() / "assets", link_error);
        if (link_error)
            std::filesystem::copy(assets, resources() / "assets", std::filesystem::copy_options::recursive);
        core::set_resource_dir(resources().string());
        // A script's content is the list of actions its interpreter carries out.
        install_standin(m_dir / "bin", "cmd.exe", {"run-file"});
        install_standin(m_dir / "bin", "powershell.exe", {"run-file"});
        install_standin(m_dir / "bin", "winget", {"exit", "0"});
        install_standin(m_dir / "bin", "taskkill", {"exit", "0"});
        install_standin(m_dir / "bin", "shutdown", {"record", shutdown_record().string()});

        setup.services.machine_context_header = [] { return std::string("PC: PC-7\nSerial: S1"); };
        setup.services.upload = UploadRecorder::recording_into(uploads);
        setup.services.upload_filename = [](const std::string& ext) { return "session." + ext; };
        setup.services.dated_category = [](const std::string& base) { return base + "/2025-06"; };
        setup.timings.pause_after_task = 20ms;
        setup.timings.runner.tick_interval = 50ms;
        setup.timings.runner.drain_timeout = 1000ms;
        m_setup.emplace(ui::pages::deployment_run_setup_seam(), setup);
        restore_points(false);
    }

    // What the program asked the shell to open or start, one line each.
    std::filesystem::path shell_log() const { return m_dir / "shell.log"; }

    // Runs make no restore point unless a test asks for one.
    void restore_points(bool on)
    {
        core::Settings s = m_old_settings;
        s.restore_point = on;
        core::set_settings(s);
    }

    ~DeploymentEnv()
    {
        core::set_settings(m_old_settings);
        core::set_resource_dir(m_old_resources);
    }

    std::filesystem::path resources() const { return m_dir / "res"; }
    std::filesystem::path shutdown_record() const { return m_dir / "shutdown.record"; }

    // `id` as in the catalogue, e.g. R"(scripts\bat\disableFastBoot.bat)".
    void write_script(const std::string& id, const std::vector<std::string>& actions)
    {
        std::string text;
        for (const auto& a : actions)
            text += a + "\n";
        write_text(core::get_resource_path(id), text);
    }

    void write_config(const nlohmann::json& config)
    {
        std::filesystem::create_directories(m_dir / "programdata" / "VoradoRiva");
        write_text(m_dir / "programdata" / "VoradoRiva" / "velmor_config.json", config.dump());
    }

    static std::string step_log() { return read_text(core::step_log_path(std::chrono::system_clock::now())); }

    std::shared_ptr<UploadRecorder> uploads = std::make_shared<UploadRecorder>();
    // What every run of the test uses: recorded uploads, fast timings.
    ui::pages::DeploymentRunSetup setup;
    int terminated = 0;

private:
    core::Settings m_old_settings = core::settings();
    TempDir m_dir;
    ScopedEnv m_programdata;
    ScopedEnv m_user;
    ScopedEnv m_host;
    ScopedEnv m_exit_codes;
    ScopedEnv m_elevated;  // most tests run as an administrator would
    ScopedEnv m_shell_log;
    ScopedPath m_path;
    std::string m_old_resources;
    std::optional<platform::Seam<ui::pages::DeploymentRunSetup>::Override> m_setup;
    platform::Seam<std::function<void()>>::Override m_terminate{ui::shell::MainWindow::terminate_seam(),
                                                                [this] { ++terminated; }};
};

// The window with the main layout on screen and the Deployment page chosen on the rail.
class DeploymentWindow {
public:
    DeploymentWindow()
    {
        window.resize(1280, 800);
        window.mainLayout()->show_page(0);
        window.showScreen(window.mainLayout());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!QTest::qWaitFor([this] {
                return window.state().sys_check_error.has_value() && window.state().tm_check_result.has_value();
            }))
            qWarning("the Dashboard's checks did not finish");
        click_rail(ui::shell::MainLayout::kDeploymentIndex);
    }

    void click_rail(int index)
    {
        ui::shell::NavRail* rail = window.mainLayout()->navRail();
        QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(index).center());
    }

    DeploymentPage* page() const { return dynamic_cast<DeploymentPage*>(window.mainLayout()->currentPage()); }
    ui::pages::deployment::DeploymentSelection& selection() const { return *page()->selection(); }
    ui::pages::deployment::ProgressScreen* progress() const { return page()->progressScreen(); }
    PageDialog* dialog() const { return page() ? page()->openDialog() : nullptr; }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    void check(const std::string& id) const { selection().checkBox(id)->setChecked(true); }

    // Checks the entries and confirms the start through the button.
    void start_run(const std::vector<std::string>& ids)
    {
        for (const auto& id : ids)
            check(id);
        QTest::mouseClick(window.floatingActionButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog());
        QTest::mouseClick(dialog()->action("Start"), Qt::LeftButton);
        QVERIFY(window.state().deployment_running);
        QTRY_VERIFY(progress());
        QTRY_VERIFY(!window.floatingActionButton());
    }

    // Until the store queue has answered everything queued so far (the
    // page's read of the resume record among it).
    void settle_store()
    {
        auto settled = std::make_shared<bool>(false);
        ui::after_pending_writes(&window, [settled] { *settled = true; });
        QVERIFY(QTest::qWaitFor([settled] { return *settled; }, kRunTimeout));
    }

    // The dialog that ends a run, or null when none came in time.
    PageDialog* wait_for_end_dialog()
    {
        if (!QTest::qWaitFor([this] { return dialog() != nullptr; }, kRunTimeout))
            return nullptr;
        return dialog();
    }

    // The Dashboard opens first and checks the machine: quick, healthy
    // answers that land before any test looks at the window's results.
    static ui::pages::DashboardProbes healthy_probes()
    {
        ui::pages::DashboardProbes probes;
        probes.system_info = [] {
            return core::SystemInfoStatuses{{"ok", "Windows 11 Pro"}, {"ok", "64-bit"}, {"ok", "Installed"}};
        };
        probes.activation = [] { return core::CheckStatus{"ok", "Activated"}; };
        probes.drivers = [] { return core::CheckStatus{"ok", "No driver errors"}; };
        probes.antivirus = [] { return core::CheckStatus{"ok", "Installed"}; };
        probes.hardware = [] { return std::optional<core::HardwareInfo>(); };
        return probes;
    }

    // Declared before the window, which is gone before the real probes return.
    platform::Seam<ui::pages::DashboardProbes>::Override probes{ui::pages::dashboard_probes_seam(), healthy_probes()};
    ui::shell::MainWindow window;
};

}  // namespace voradoriva::test
