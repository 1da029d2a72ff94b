/*
 * Builds a page of cards for system state, an audio/video test, antivirus, hardware and Windows
 * updates, and runs the probes that fill them. Probe results go into the window's state, not the
 * page, so a page built anew shows what is already known. A finished run stores its result first,
 * then looks up the page on screen and asks it to redraw from that state. Each kind of check has a
 * run counter, and an answer carrying an outdated number is dropped. The page must register itself
 * in the state before checks start, or their answers find no page to redraw.
 */
#include "dashboard_page.h"

#include "dashboard_rows.h"
#include "ui/pages/page_builders.h"
#include "update_steps.h"

#include "core/config_ops.h"
#include "core/config_store.h"
#include "core/deployment_state.h"
#include "core/logging.h"
#include "core/settings.h"
#include "ui/link_ui.h"
#include "ui/material/flow_layout.h"
#include "ui/material/icons.h"
#include "ui/material/more_below.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace voradoriva::ui::pages {

using namespace material;
using core::CheckStatus;

namespace {

// The cards have one fixed size, so text inside has 220 - 2 * 20 = 180 pixels of width.
constexpr int CARD_WIDTH = 220;
constexpr int CARD_HEIGHT = 290;
constexpr int CARD_PADDING = 20;
constexpr int CARD_RADIUS = 15;
constexpr int HEADER_WIDTH = 110;
constexpr int HEADER_HEIGHT = 50;
constexpr int HEADER_ICON = 40;

DashboardProbes probes() { return dashboard_probes_seam().get(); }

// The five system-check rows: key in the window's state and label.
constexpr std::pair<const char*, const char*> SYSTEM_ROWS[] = {
    {"os", "OS"}, {"arch", "Architecture"}, {"win", "Winget"}, {"act", "Activation"}, {"drv", "Drivers"},
};

// Gives null when no dashboard is registered or the registered object is of another type, so
// callers test the result. Background callbacks use this lookup instead of holding a page pointer,
// since the page that started the work may have been replaced by the time it ends.
DashboardPage* current_page(shell::PageHost& window)
{
    return dynamic_cast<DashboardPage*>(window.state().dashboard_page.data());
}

// Probes report through their result; should one throw all the same, the
// card shows a failed check instead of waiting for ever.
template <typename Probe>
auto guarded(Probe probe, CheckStatus fallback)
{
    // The closure owns both the probe and the fallback, because it runs after the caller has
    // returned.
    return [probe = std::move(probe), fallback = std::move(fallback)]() -> CheckStatus {
        try {
            return probe();
        } catch (const std::exception& e) {
            core::log_warning(std::string("Dashboard probe failed: ") + e.what());
            return fallback;
        }
    };
}

// Attention gives a red border of width 2; otherwise the width is 0 and the colour has no visible
// effect.
void set_border(Card* card, bool attention) { card->setColors(card_background(), red_accent_400(), attention ? 2 : 0); }

// What the page needs to keep of a built card. The refresh, button and description pointers stay
// null when the card was made without them, so use them only for cards that asked for them.
struct CardParts {
    Card* card;
    QVBoxLayout* content;
    QToolButton* refresh = nullptr;
    QPushButton* button = nullptr;
    QLabel* description = nullptr;
};

// Header icon (with an optional refresh button over its top right corner),
// title, description, free space, content, button.
CardParts make_card(QWidget* parent, IconRef icon, const QString& title, bool with_refresh,
                    const QString& refresh_tooltip, const QString& description, const QString& button_text)
{
    CardParts parts;
    parts.card = new Card(parent);
    parts.card->setFixedSize(CARD_WIDTH, CARD_HEIGHT);
    parts.card->setRadius(CARD_RADIUS);
    set_border(parts.card, false);
    auto* column = new QVBoxLayout(parts.card);
    column->setContentsMargins(CARD_PADDING, CARD_PADDING, CARD_PADDING, CARD_PADDING);
    column->setSpacing(0);

    auto* header = new QWidget(parts.card);
    header->setFixedSize(HEADER_WIDTH, HEADER_HEIGHT);
    // The icon is centred and sits on the header's bottom edge: x = (110 - 40) / 2 = 35 and y = 50
    // - 40 = 10. The 10 pixels left above it make room for the refresh button.
    const QRect icon_box((HEADER_WIDTH - HEADER_ICON) / 2, HEADER_HEIGHT - HEADER_ICON, HEADER_ICON, HEADER_ICON);
    auto* icon_label = make_icon_label(icon, HEADER_ICON, grey(400), header);
    icon_label->setAlignment(Qt::AlignCenter);
    icon_label->setGeometry(icon_box);
    if (with_refresh) {
        parts.refresh = new QToolButton(header);
        parts.refresh->setObjectName(QStringLiteral("refresh_button"));
        parts.refresh->setIcon(make_icon(mi("refresh"), 18, grey(500)));
        parts.refresh->setIconSize(QSize(18, 18));
        parts.refresh->setAutoRaise(true);
        parts.refresh->setCursor(Qt::PointingHandCursor);
        parts.refresh->setToolTip(refresh_tooltip);
        // The button shows only an icon, so it needs a name for screen readers even where no
        // tooltip was given.
        parts.refresh->setAccessibleName(refresh_tooltip.isEmpty() ? QStringLiteral("Refresh") : refresh_tooltip);
        const int size = 28;
        // 10 pixels up and to the right beyond the icon's corner.
        parts.refresh->setGeometry(icon_box.right() + 1 + 10 - size, icon_box.top() - 10, size, size);
    }
    column->addWidget(header, 0, Qt::AlignHCenter);
    column->addWidget(make_text(title, 18, on_surface(), true, parts.card), 0, Qt::AlignHCenter);
    column->addSpacing(5);
    if (!description.isEmpty()) {
        auto* text = make_text(description, 12, grey(400), false, parts.card);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        text->setFixedWidth(CARD_WIDTH - 2 * CARD_PADDING);
        column->addWidget(text, 0, Qt::AlignHCenter);
        parts.description = text;
    }
    // The stretch takes up the spare height, which keeps content and button at the bottom edge
    // whatever the length of the description.
    column->addStretch(1);
    parts.content = new QVBoxLayout;
    parts.content->setContentsMargins(0, 0, 0, 0);
    parts.content->setSpacing(3);
    column->addLayout(parts.content);
    if (!button_text.isEmpty()) {
        column->addSpacing(10);
        parts.button = new QPushButton(button_text, parts.card);
        parts.button->setCursor(Qt::PointingHandCursor);
        parts.button->setMinimumHeight(36);
        column->addWidget(parts.button);
    }
    return parts;
}

// Reads the basic system information at once, runs the activation and driver probes in the
// background, and publishes all five rows together when both have answered. Stored results stop
// even a forced run, so a caller that wants a rerun must clear them first, as handle_refresh does.
// Force only overrides a run that is still under way.
void start_system_check(shell::PageHost& window, bool force)
{
    auto& state = window.state();
    shell::ProbeRun& run = state.system_check_run;
    if (!state.system_check_results.empty() || (run.running && !force))
        return;
    // Taking a new number makes any earlier run stale. If run 1 is still working when a refresh
    // starts run 2, run 1 later finds latest at 2 and leaves the state alone.
    const unsigned id = ++run.latest;
    run.running = true;
    // Collects the parts of one run. Both callbacks share it, and an empty optional means that the
    // probe has not answered yet. Each run has its own, so answers of overlapping runs cannot mix.
    struct Join {
        core::SystemInfoStatuses info;
        std::optional<CheckStatus> activation;
        std::optional<CheckStatus> drivers;
    };
    auto join = std::make_shared<Join>();
    join->info = probes().system_info();
    auto finish = [&window, join, id] {
        // Called after each of the two answers: the first call returns here, and the second, in
        // whichever order they come, goes on to publish.
        if (!join->activation || !join->drivers)
            return;
        auto& st = window.state();
        if (id != st.system_check_run.latest)  // a refresh started a newer run
            return;
        // The running flag is cleared only past the number check, so a stale run cannot mark the
        // newer one as finished.
        st.system_check_run.running = false;
        st.system_check_results = {{"os", join->info.os},
                                   {"arch", join->info.arch},
                                   {"win", join->info.winget},
                                   {"act", *join->activation},
                                   {"drv", *join->drivers}};
        // One "error" row is enough to flag the whole check; a "warning" row does not count.
        bool error = false;
        for (const auto& [key, status] : st.system_check_results)
            error = error || status.first == "error";
        st.sys_check_error = error;
        if (auto* page = current_page(window))
            page->show_system_check();
    };
    run_async(WorkKind::probe, window.hostWidget(), guarded(probes().activation, {"error", "Check Failed"}),
              [join, finish](CheckStatus s) {
                  join->activation = std::move(s);
                  finish();
              });
    // A driver probe that throws yields a warning, so unlike a failed activation probe it does not
    // turn the card's border red.
    run_async(WorkKind::probe, window.hostWidget(), guarded(probes().drivers, {"warning", "Check Failed"}),
              [join, finish](CheckStatus s) {
                  join->drivers = std::move(s);
                  finish();
              });
}

// Starts a background run of a probe whose result `store` puts into the
// window's state, then `show` redraws the page on screen; the result of a run
// that a newer one replaced is dropped.
template <typename Work, typename Store>
void start_run(shell::PageHost& window, shell::ProbeRun shell::AppState::*member, Work work, Store store,
               void (DashboardPage::*show)())
{
    // The pointer to member lets one function serve several checks, each with its own counter and
    // flag. The callback looks the run up again through the window and compares the number it
    // captured with the latest one.
    shell::ProbeRun& run = window.state().*member;
    const unsigned id = ++run.latest;
    run.running = true;
    run_async(WorkKind::probe, window.hostWidget(), std::move(work), [&window, member, id, store, show](auto result) {
        shell::ProbeRun& current = window.state().*member;
        if (id != current.latest)
            return;
        current.running = false;
        // The result is stored before the redraw because the show methods read the state. With no
        // dashboard on screen it is still kept for the next page.
        store(window.state(), std::move(result));
        if (auto* page = current_page(window))
            (page->*show)();
    });
}

// Without force, a stored result or a run in progress is enough and nothing starts, so building
// the page repeatedly does not repeat the probe. With force a new run starts in any case and
// replaces the older one.
void start_tm_check(shell::PageHost& window, bool force)
{
    auto& state = window.state();
    if (!force && (state.tm_check_result || state.tm_check_run.running))
        return;
    start_run(
        window, &shell::AppState::tm_check_run, guarded(probes().antivirus, {"error", "Not found!"}),
        [](shell::AppState& st, CheckStatus s) { st.tm_check_result = std::move(s); }, &DashboardPage::show_antivirus);
}

// Follows the same rule as the antivirus check, but a failed read is stored as an empty result.
// That overwrites earlier values, and the next page build tries again because nothing is stored
// and no run is active.
void start_hw_check(shell::PageHost& window, bool force)
{
    auto& state = window.state();
    if (!force && (state.device_info_results || state.hw_check_run.running))
        return;
    // The probe is copied into the closure here, so the background work does not go back to the
    // seam for it.
    auto read = [probe = probes().hardware]() -> std::optional<core::HardwareInfo> {
        try {
            return probe();
        } catch (const std::exception& e) {
            core::log_warning(std::string("Device Info error: ") + e.what());
            return std::nullopt;
        }
    };
    start_run(
        window, &shell::AppState::hw_check_run, read,
        [](shell::AppState& st, std::optional<core::HardwareInfo> hw) { st.device_info_results = std::move(hw); },
        &DashboardPage::show_hardware);
}

}  // namespace

// The static is created on the first call and shared from then on, so every caller gets the same
// seam.
platform::Seam<DashboardProbes>& dashboard_probes_seam()
{
    static platform::Seam<DashboardProbes> seam;
    return seam;
}

DashboardPage::DashboardPage(shell::PageHost& window) : m_window(window)
{
    setObjectName(QStringLiteral("dashboard_page"));
    // This has to come first: the statement after it uses the page's layout and searches for the
    // scroll area among its children.
    auto* content = make_scroll_content(this);
    // Where the cards need more height than the window has, the page says so.
    layout()->addWidget(new MoreBelowHint(findChild<QScrollArea*>(), this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(make_text(QStringLiteral("Velmor Tool"), 24, on_surface(), true, content), 0, Qt::AlignHCenter);
    column->addWidget(make_text(QStringLiteral("Everything you need for this device."), 12, grey(400), false, content),
                      0, Qt::AlignHCenter);
    // A run with tasks left waits on the Deployment page; the record is read
    // on the store queue, so it follows any write or clear before it.
    auto* unfinished = make_text(QString(), 12, orange_400(), false, content);
    unfinished->setObjectName(QStringLiteral("unfinished_deployment"));
    // The label stays hidden until the record has been read and turns out to hold an offer, so
    // nothing flashes up when there is none.
    unfinished->hide();
    column->addWidget(unfinished, 0, Qt::AlignHCenter);
    run_async(
        WorkKind::store, this, [] { return core::load_state(); },
        [this, unfinished](const std::optional<core::DeploymentState>& state) {
            // While a deployment is running its record describes live work, not something left
            // over to resume.
            if (!state || m_window.state().deployment_running)
                return;
            if (const auto offer = core::resume_offer(*state)) {
                // The arguments fill the text in order, remaining before total: with 3 and 8 it
                // reads "3 of 8 task(s) left".
                unfinished->setText(QStringLiteral("An unfinished deployment waits: %1 of %2 task(s) left. Open "
                                                   "Deployment to resume it.")
                                        .arg(offer->remaining)
                                        .arg(offer->total));
                unfinished->setContentsMargins(0, 8, 0, 0);
                unfinished->show();
            }
        });
    column->addSpacing(12);
    auto* cards = new QWidget(content);
    auto* flow = new FlowLayout(cards, 16);
    flow->setAlignment(Qt::AlignHCenter);
    column->addWidget(cards);
    column->addStretch();

    auto system = make_card(cards, mi("analytics", IconStyle::Outlined), QStringLiteral("System Check"), true,
                            QStringLiteral("Rerun System Check"), {}, {});
    m_system_card = system.card;
    m_system_rows = system.content;
    connect(system.refresh, &QToolButton::clicked, this, [this] { handle_refresh(); });

    auto av = make_card(cards, mi("camera", IconStyle::Outlined), QStringLiteral("Audio/Video Test"), false, {},
                        QStringLiteral("Test your camera, microphone and speakers"), QStringLiteral("Start Test"));
    m_av_card = av.card;
    m_av_row = av.content;
    m_av_button = av.button;

    auto tm = make_card(cards, mi("shield", IconStyle::Outlined), QStringLiteral("Antivirus"), true, {},
                        QStringLiteral("Trend Micro Business Security is required"),
                        QStringLiteral("Install Trend Micro"));
    m_av_check_card = tm.card;
    m_tm_row = tm.content;
    m_tm_button = tm.button;
    connect(tm.refresh, &QToolButton::clicked, this, [this] { run_tm_check(true); });
    connect(tm.button, &QPushButton::clicked, this,
            [this] { open_link(m_window, QString::fromStdString(core::settings().antivirus_console_url)); });

    auto device = make_card(cards, mi("memory", IconStyle::Filled), QStringLiteral("Device Info"), true,
                            QStringLiteral("Refresh Device Info"), {}, {});
    m_device_card = device.card;
    m_device_rows = device.content;
    connect(device.refresh, &QToolButton::clicked, this, [this] { run_hw_check(true); });

    auto updates = make_card(cards, mi("browser_updated", IconStyle::Round), QStringLiteral("Windows Updates"), false,
                             {}, QStringLiteral("Start Restart loop to install Windows-, App- and Driver-Updates"),
                             QStringLiteral("Start Updates"));
    m_updates_button = updates.button;
    m_updates_button->setObjectName(QStringLiteral("start_updates_button"));
    m_updates_description = updates.description;
    m_update_steps = new UpdateStepList(updates.card);
    m_update_steps->hide();
    updates.content->addWidget(m_update_steps);
    connect(m_updates_button, &QPushButton::clicked, this, [this] { request_start_updates(); });
    // A page built while the set-up is under way takes over its look from the state: disabled
    // button, "Processing..." and the stages reached so far.
    if (m_window.state().update_loop_setup_running) {
        m_updates_button->setEnabled(false);
        m_updates_button->setText(QStringLiteral("Processing..."));
        show_update_steps();
    }

    // The order in this list is the order in which the cards are laid out.
    for (auto* card : {m_system_card, m_av_card, m_av_check_card, m_device_card, updates.card})
        flow->addWidget(card);

    auto& state = m_window.state();
    // Registration comes before the checks start, because their callbacks reach the page only
    // through this entry. It also replaces the entry of any earlier dashboard.
    state.dashboard_page = this;
    show_system_check();
    // show_system_check touches the border only when it has results. This line also applies a
    // stored verdict when the rows were cleared by a refresh that has not finished; with no
    // verdict yet, the border stays off.
    set_border(m_system_card, state.sys_check_error.value_or(false));
    start_system_check(m_window, false);
    build_audio_video_card();
    start_tm_check(m_window, false);
    show_antivirus();
    // Started before the card is drawn, so that after an earlier failure the running flag is
    // already set and the card shows the loading row instead of the error text.
    start_hw_check(m_window, false);
    show_hardware();
}

// Empties the column and puts in the new widget; a null content only clears it, after which
// callers add several rows themselves.
void DashboardPage::set_content(QVBoxLayout* column, QWidget* content, Qt::Alignment alignment)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are handled. The widget is
        // hidden and detached at once, so it leaves the card immediately, while deleteLater puts
        // off its destruction until control is back in the event loop.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (content)
        column->addWidget(content, 0, alignment);
}

// Redraws the five rows from the state. A key without a result gets a loading row, so after a
// clear all five show as loading.
void DashboardPage::show_system_check()
{
    const auto& results = m_window.state().system_check_results;
    set_content(m_system_rows, nullptr);
    for (const auto& [key, label] : SYSTEM_ROWS) {
        auto it = results.find(key);
        m_system_rows->addWidget(it == results.end()
                                     ? create_loading_row(QString::fromLatin1(label), m_system_card)
                                     : create_status_row(QString::fromLatin1(label), it->second, m_system_card));
    }
    if (!results.empty())
        set_border(m_system_card, m_window.state().sys_check_error.value_or(false));
}

// Clearing comes first for two reasons: the redraw then shows loading rows, and start_system_check
// would refuse to run while results are stored.
void DashboardPage::handle_refresh()
{
    // The old verdict stays for the pre-flight warnings until the new one is in.
    m_window.state().system_check_results.clear();
    show_system_check();
    set_border(m_system_card, false);
    start_system_check(m_window, true);
}

void DashboardPage::build_audio_video_card()
{
    set_content(m_av_row, create_loading_row(QStringLiteral("Detecting device"), m_av_card), Qt::AlignHCenter);
    m_av_button->setText(QStringLiteral("Start Test"));
    // Reading the configuration may write it (the registry's customer number).
    run_async(
        WorkKind::store, this, [] { return core::load_configuration(); },
        [this](const core::ConfigRecord& config) {
            // The read is asynchronous, so a test may finish before it answers. The verdict from
            // this session then stands, and the older stored one must not overwrite it.
            if (!m_av_verdict_shown)
                show_audio_video_status(config);
        });

    // Each build makes its own dialog; the previous page's one goes.
    auto& state = m_window.state();
    if (state.audio_video_dialog) {
        state.audio_video_dialog->close();
        state.audio_video_dialog->deleteLater();
    }
    // The dialog's callback holds a guarded pointer, which turns null once the page is destroyed;
    // a late verdict is then ignored.
    QPointer<DashboardPage> self(this);
    auto entry = m_window.open_audio_video_dialog(this, [self](bool ok) {
        if (self)
            self->on_audio_video_complete(ok);
    });
    state.audio_video_dialog = entry.dialog;
    std::function<void()> start = std::move(entry.start);
    connect(m_av_button, &QPushButton::clicked, this, [this, start] {
        // The start function may be empty, and calling an empty std::function throws, so it is
        // tested before the call.
        if (start)
            start();
        else
            m_window.show_snack_bar(QStringLiteral("The audio and video check is not available in this build."));
    });
}

// Picks the row by priority: a stored verdict first, then the computer type. With no verdict, "WS"
// gives the warning "Stationary (WS)" without a red border, an empty type keeps the loading row,
// and any other type shows "Pending" with the border on.
void DashboardPage::show_audio_video_status(const core::ConfigRecord& config)
{
    auto it = config.find("audio_video_test_passed");
    std::optional<bool> passed;
    // A value that is not a boolean counts as no verdict, which avoids a failing conversion in
    // get.
    if (it != config.end() && it->is_boolean())
        passed = it->get<bool>();
    const QString type = QString::fromStdString(core::taken_computer_type(config));

    QWidget* row = nullptr;
    bool attention = false;
    if (passed) {
        row = create_status_row(QStringLiteral("Status"),
                                *passed ? CheckStatus{"ok", "Passed"} : CheckStatus{"error", "Failed"}, m_av_card);
        attention = !*passed;
    } else if (type == QLatin1String("PC") || type == QLatin1String("WS")) {
        row = create_status_row(QStringLiteral("Status"), {"warning", "Stationary (" + type.toStdString() + ")"},
                                m_av_card);
    } else if (type.isEmpty()) {
        row = create_loading_row(QStringLiteral("Detecting device"), m_av_card);
    } else {
        row = create_status_row(QStringLiteral("Status"), {"error", "Pending"}, m_av_card);
        attention = true;
    }
    set_content(m_av_row, row, Qt::AlignHCenter);
    set_border(m_av_card, attention);
    m_av_button->setText(passed ? QStringLiteral("Rerun Test") : QStringLiteral("Start Test"));
}

// Shows the fresh verdict directly, without reading the configuration again, and sets the flag
// that stops a pending configuration read from replacing it.
void DashboardPage::on_audio_video_complete(bool passed)
{
    m_av_verdict_shown = true;
    set_content(m_av_row,
                create_status_row(QStringLiteral("Status"),
                                  passed ? CheckStatus{"ok", "Passed"} : CheckStatus{"error", "Failed"}, m_av_card),
                Qt::AlignHCenter);
    set_border(m_av_card, !passed);
    m_av_button->setText(QStringLiteral("Rerun Check"));
}

// Draws the stored result, or the waiting row when there is none. The border marks errors only,
// but the install button shows for every status except "ok", so a warning keeps the button without
// the border.
void DashboardPage::show_antivirus()
{
    const auto& result = m_window.state().tm_check_result;
    if (!result) {
        show_antivirus_waiting();
        return;
    }
    set_content(m_tm_row, create_status_row(QStringLiteral("Status"), *result, m_av_check_card), Qt::AlignHCenter);
    set_border(m_av_check_card, result->first == "error");
    // An installed agent needs no install link.
    m_tm_button->setVisible(result->first != "ok");
}

// Changes only the row and the border; the install button keeps the visibility that the last
// result gave it.
void DashboardPage::show_antivirus_waiting()
{
    auto* row = new QWidget(m_av_check_card);
    row->setObjectName(QStringLiteral("loading_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ProgressRing(16, 2, row));
    layout->addWidget(make_text(QStringLiteral(" Checking Antivirus..."), 14, on_surface(), false, row));
    set_content(m_tm_row, row, Qt::AlignHCenter);
    set_border(m_av_check_card, false);
}

// The flag serves twice: it shows the waiting row, which the stored old result would otherwise
// hide until the answer comes, and it forces a new run.
void DashboardPage::run_tm_check(bool from_refresh)
{
    // The old result stays stored until the new one replaces it.
    if (from_refresh)
        show_antivirus_waiting();
    start_tm_check(m_window, from_refresh);
}

// The order of the cases matters: stored values win even while a rerun is active, then comes
// loading for a run in progress or none ever started. Only a finished run without a result reaches
// the error text.
void DashboardPage::show_hardware()
{
    const auto& state = m_window.state();
    set_content(m_device_rows, nullptr);
    if (state.device_info_results) {
        for (const auto& [label, value] : hardware_rows(*state.device_info_results))
            m_device_rows->addWidget(create_info_row(m_window, label, value, m_device_card));
    } else if (state.hw_check_run.running || state.hw_check_run.latest == 0) {
        m_device_rows->addWidget(create_loading_row(QStringLiteral("Reading hardware"), m_device_card));
    } else {
        m_device_rows->addWidget(
            make_text(QStringLiteral("Could not read hardware info."), 12, red_accent_400(), false, m_device_card));
    }
}

void DashboardPage::run_hw_check(bool from_refresh)
{
    // The loading row is set directly, because show_hardware would draw the old values again: they
    // stay in the state until the new run answers.
    if (from_refresh)
        set_content(m_device_rows, create_loading_row(QStringLiteral("Reading hardware"), m_device_card));
    start_hw_check(m_window, from_refresh);
}

// Only asks the question; the work begins in handle_start_updates once Start is chosen. Escape
// acts as Cancel, while the focus is on Start.
void DashboardPage::request_start_updates()
{
    if (!m_updates_button->isEnabled())
        return;
    auto* dialog = new material::PageDialog(m_window.hostWidget(), QStringLiteral("Start Windows Updates?"));
    dialog->setObjectName(QStringLiteral("start_updates_dialog"));
    dialog->addText(QStringLiteral("This runs system preparation and starts the automated update loop.\n"
                                   "The computer will restart automatically (up to 5 times) while updates install.\n"
                                   "\n"
                                   "VoradoRiva will close now and reopen once the loop has finished."));
    // The Dashboard may have been built anew while the question was open: the
    // answer goes to the one on screen now.
    auto* cancel = dialog->addAction(QStringLiteral("Cancel"), false, {});
    auto* start = dialog->addAction(QStringLiteral("Start"), true, [window = &m_window] {
        if (auto* page = current_page(*window))
            page->handle_start_updates();
    });
    dialog->setEscapeAction(cancel);
    dialog->openWithFocus(start);
}

void DashboardPage::set_updates_idle()
{
    m_updates_button->setEnabled(true);
    m_updates_button->setText(QStringLiteral("Start Updates"));
}

void DashboardPage::set_updates_processing()
{
    m_updates_button->setEnabled(false);
    m_updates_button->setText(QStringLiteral("Processing..."));
}

// Copies the current stages from the window's state into the list, so it can be called repeatedly
// as the set-up advances and on a page built later.
void DashboardPage::show_update_steps()
{
    // The stages take the description's place while the set-up runs, and
    // after a failure show where it stopped.
    m_updates_description->hide();
    m_update_steps->show_steps(m_window.state().update_loop_steps);
    m_update_steps->show();
}

void DashboardPage::handle_start_updates()
{
    // Checked again because time passes while the question is open, and a set-up may have begun
    // meanwhile.
    if (!m_updates_button->isEnabled() || m_window.state().update_loop_setup_running)
        return;
    set_updates_processing();
    // Paints the button at once instead of waiting for the next paint event.
    m_updates_button->repaint();

    // The set-up ends the program on success, so its answer goes to the
    // window, and to the Dashboard that shows then, which may be a later build.
    shell::PageHost* window = &m_window;
    // A short pause lets "Processing..." be drawn before the work starts.
    QTimer::singleShot(100, window->hostWidget(), [window] {
        auto restore = [window](bool success) {
            // Only failure changes the page: the button becomes usable again for another try, and
            // the stages stay visible.
            if (auto* page = current_page(*window); page && !success) {
                page->set_updates_idle();
                page->show_update_steps();
            }
        };
        auto stepped = [window] {
            if (auto* page = current_page(*window))
                page->show_update_steps();
        };
        const bool started = window->start_update_loop_setup(restore, stepped);
        // The page is looked up again, since one built during the pause would not have the
        // processing look yet. If the set-up did not start, the button goes back to idle and the
        // stages are not shown.
        if (auto* page = current_page(*window)) {
            if (started) {
                page->set_updates_processing();
                page->show_update_steps();
            } else {
                page->set_updates_idle();
            }
        }
    });
}

// The page is created without a parent, so the caller has to place it in a widget tree or delete
// it.
QWidget* get_dashboard_view(shell::PageHost& window) { return new DashboardPage(window); }

}  // namespace voradoriva::ui::pages
