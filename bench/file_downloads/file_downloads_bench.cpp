// One opening of a large folder on the file downloads page, from the click to
// the first screen of rows painted, split into its stages; then one search
// keystroke's filtering and the peak memory growth. Prints one JSON object.
// Usage: file_downloads_bench BASE_URL CA_FILE FOLDER COUNT
#include "core/http.h"
#include "core/listing.h"
#include "core/resources.h"
#include "core/settings.h"
#include "net/curl_http.h"
#include "ui/pages/file_downloads/file_downloads_page.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

using namespace voradoriva;

namespace {

// Records when the listing's response has arrived, on whichever thread asked.
class TimingClient final : public core::HttpClient {
public:
    TimingClient(core::HttpClient& inner, const QElapsedTimer& clock) : m_inner(inner), m_clock(clock) {}
    core::HttpResponse perform(const core::HttpRequest& request) override
    {
        core::HttpResponse response = m_inner.perform(request);
        m_arrived_ns = m_clock.nsecsElapsed();
        return response;
    }
    qint64 arrived_ns() const { return m_arrived_ns; }

private:
    core::HttpClient& m_inner;
    const QElapsedTimer& m_clock;
    std::atomic<qint64> m_arrived_ns{0};
};

// Peak resident set of the process in kB (Linux).
long peak_rss_kb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// Runs the event loop until `done` or the timeout; false on time-out. The
// loop sleeps between events like the program's own: a busy wait would take a
// core from the worker that parses the listing.
template <typename Done>
bool spin_until(Done done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the loop to look at the clock
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: file_downloads_bench BASE_URL CA_FILE FOLDER COUNT\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string base = argv[1];
    const QString folder_url = QString::fromStdString(base + argv[3] + "/");
    const QString expected = QString::fromLatin1(argv[4]) + QStringLiteral(" item(s)");
    const int timeout_ms = qEnvironmentVariableIntValue("VR_BENCH_TIMEOUT_MS") > 0
                               ? qEnvironmentVariableIntValue("VR_BENCH_TIMEOUT_MS")
                               : 120000;

    QApplication app(argc, argv);
    ui::apply_dark_theme(app);
    QElapsedTimer clock;
    clock.start();
    net::CurlHttpClient curl(argv[2]);
    TimingClient client(curl, clock);
    core::set_http_client(&client);
    core::Settings settings = core::settings();
    settings.base_url = base;
    core::set_settings(settings);
    core::set_resource_dir(std::string(VR_SOURCE_DIR) + "/data");

    // The parse alone, on the same page, best of five.
    core::HttpRequest request;
    request.url = folder_url.toStdString();
    const core::HttpResponse page = curl.perform(request);
    qint64 parse_ns = 0;
    std::size_t parsed = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        parsed = core::parse_listing(core::decode_listing_body(page.body, page.content_type)).size();
        parse_ns = i == 0 ? t.nsecsElapsed() : std::min(parse_ns, t.nsecsElapsed());
    }

    ui::shell::MainWindow window;
    window.resize(1280, 800);
    QWidget* view = ui::pages::get_file_downloads_view(window);
    window.showScreen(view);
    window.show();
    auto* status = view->findChild<QLabel*>(QStringLiteral("status"));
    if (!spin_until([&] { return status->text().endsWith(QStringLiteral(" item(s)")); }, 30000)) {
        std::fprintf(stderr, "the root folder did not load: %s\n", qPrintable(status->text()));
        return 1;
    }
    QCoreApplication::processEvents();
    window.repaint();
    const long rss_before = peak_rss_kb();

    // The click on a folder row ends in navigate_to with the resolved address.
    auto* downloads = static_cast<ui::pages::FileDownloadsPage*>(view);
    const qint64 t0 = clock.nsecsElapsed();
    downloads->navigate_to(folder_url);
    const bool shown = spin_until([&] { return status->text() == expected; }, timeout_ms);
    const qint64 t_rows = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    window.repaint();
    const qint64 t_painted = clock.nsecsElapsed();
    const long rss_after = peak_rss_kb();

    double filter_ms = -1;
    double filter_paint_ms = -1;
    if (shown) {
        QElapsedTimer t;
        t.start();
        downloads->apply_search_filter(QStringLiteral("setup"));
        filter_ms = ms(t.nsecsElapsed());
        QCoreApplication::processEvents();
        window.repaint();
        filter_paint_ms = ms(t.nsecsElapsed());
    }

    const qint64 fetch_ns = client.arrived_ns() - t0;
    std::printf("{\"folder\": \"%s\", \"entries\": %zu, \"shown\": %s, \"fetch_ms\": %.1f, \"parse_ms\": %.1f, "
                "\"model_ms\": %.1f, \"first_paint_ms\": %.1f, \"after_arrival_ms\": %.1f, \"total_ms\": %.1f, "
                "\"filter_ms\": %.1f, \"filter_paint_ms\": %.1f, \"rss_growth_mb\": %.1f}\n",
                argv[3], parsed, shown ? "true" : "false", ms(fetch_ns), ms(parse_ns),
                ms(t_rows - client.arrived_ns() - parse_ns), ms(t_painted - t_rows),
                ms(t_painted - client.arrived_ns()), ms(t_painted - t0), filter_ms, filter_paint_ms,
                static_cast<double>(rss_after - rss_before) / 1024.0);
    core::set_http_client(nullptr);
    return shown ? 0 : 1;
}
