#include "core/app_exit.h"
#include "core/error_alerts.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/resources.h"
#include "core/self_update.h"
#include "core/settings.h"
#include "core/version.h"
#include "net/curl_http.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "test_driver.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include "app/app_controller.h"
#include "app/embedded_data.h"
#include "app/qt_log.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace voradoriva;

namespace {

void warn_already_running()
{
    platform::show_warning_message(
        "VoradoRiva is already running",
        "VoradoRiva is already open.\n\nIf no window is visible, close VoradoRiva via Task Manager or restart "
        "the computer.");
}

// A copy started by "Restart as Administrator" may come up before the copy
// that started it has ended: it waits for the lock up to half a minute.
bool acquire_lock(int argc, char** argv)
{
    const auto args = platform::command_line_arguments(argc, argv);
    const bool restarted = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(),
                                     std::string(platform::kAfterRestartArgument)) != args.end();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(restarted ? 30 : 0);
    for (;;) {
        if (platform::acquire_single_instance_lock())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto logging = core::setup_application_log();
    // ERROR records also become error reports in the company's storage.
    core::Logger::instance().set_second_sink(std::make_shared<core::UploadErrorHandler>());
    app::route_qt_messages_to_log();
    // The carried copy names the version even when its unpacking failed.
    const std::string carried = app::embedded_version();
    const std::string version = carried.empty() ? core::VELMOR_TOOL_VERSION() : carried;
    core::log_info("VoradoRiva " + version + " starting");
    if (!logging)
        std::fprintf(stderr, "Cannot create the log folder %s: %s\n", core::log_dir().c_str(),
                     logging.error().message.c_str());
    QApplication app(argc, argv);
    // The package checks its data folder (and unpacks it where needed) on a
    // worker while the fonts load; nothing reads the folder before the check
    // has ended and the resource folder is set below. There is no event loop
    // yet to deliver to, so the start-up waits for the result. A development
    // run reads the files from the working directory.
    QFuture<std::pair<std::optional<std::string>, std::string>> unpacking = QtConcurrent::run(
        &ui::worker_pool(ui::WorkKind::probe), [] {
            auto dir = app::unpack_embedded_data();
            return dir ? std::pair{std::move(*dir), std::string()}
                       : std::pair{std::optional<std::string>(), dir.error().message};
        });
    ui::apply_dark_theme(app, /*regular_font_only=*/true);

    auto [unpacked, unpack_error] = unpacking.result();
    if (unpacked)
        core::set_resource_dir(*unpacked);
    else
        core::set_resource_dir(core::resource_dir());
    // Only the packaged program replaces its own file; a development build never does.
    core::set_packaged_program(unpacked.has_value() || !unpack_error.empty());
    auto settings = core::load_settings();
    if (!unpack_error.empty())
        core::log_error("Could not unpack the program's data files: " + unpack_error);
    for (const auto& e : settings.errors)
        core::log_error(e);

    if (!acquire_lock(argc, argv)) {
        warn_already_running();
        // The one way out: no static destructors, no waiting for alert threads.
        core::terminate_app();
    }

    // The company CA vouches for the company's own hosts only.
    std::vector<std::string> company_hosts;
    for (const std::string* url : {&settings.settings.base_url, &settings.settings.hudu_url})
        if (!url->empty())
            company_hosts.push_back(*url);
    // Never destroyed, like the worker pools: work still running on them when
    // the process ends keeps a valid client.
    auto* http = new net::CurlHttpClient(settings.settings.extra_ca_file, company_hosts);
    core::set_http_client(http);

    app::AppController controller;
    controller.start();
    app::start_test_driver(controller);
    return app.exec();
}
