#pragma once

#include "core/config_store.h"
#include "core/system_probes.h"
#include "platform/seam.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace voradoriva::ui::material {
class Card;
}

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

class UpdateStepList;

// What the Dashboard asks about the machine; the real probes unless a test
// puts fakes into the seam.
struct DashboardProbes {
    std::function<core::SystemInfoStatuses()> system_info = core::get_system_info_async;
    std::function<core::CheckStatus()> activation = core::check_windows_activation;
    std::function<core::CheckStatus()> drivers = core::check_windows_drivers;
    std::function<core::CheckStatus()> antivirus = core::check_trend_micro_installed;
    std::function<std::optional<core::HardwareInfo>()> hardware = core::get_hardware_info;
};
platform::Seam<DashboardProbes>& dashboard_probes_seam();

// The first page: five cards about this PC. The slow results live in the
// window's state, so a rebuilt page shows them at once; a probe that finishes
// after its page was left still stores its result there.
class DashboardPage : public QWidget {
public:
    explicit DashboardPage(shell::PageHost& window);

    material::Card* systemCard() const { return m_system_card; }
    material::Card* audioVideoCard() const { return m_av_card; }
    material::Card* antivirusCard() const { return m_av_check_card; }
    material::Card* deviceCard() const { return m_device_card; }
    QPushButton* audioVideoButton() const { return m_av_button; }
    QPushButton* antivirusButton() const { return m_tm_button; }
    QPushButton* updatesButton() const { return m_updates_button; }

    // Handlers of the cards' buttons.
    void handle_refresh();
    void run_tm_check(bool from_refresh);
    void run_hw_check(bool from_refresh);
    void request_start_updates();
    void handle_start_updates();
    void on_audio_video_complete(bool passed);
    // The Windows Updates card shows the set-up's stages from the window's state.
    void show_update_steps();
    UpdateStepList* updateSteps() const { return m_update_steps; }

    // Redraw a card from the window's state (called when a probe ends).
    void show_system_check();
    void show_antivirus();
    void show_hardware();

private:
    void build_audio_video_card();
    void show_audio_video_status(const core::ConfigRecord& config);
    void show_antivirus_waiting();
    void set_content(QVBoxLayout* column, QWidget* content, Qt::Alignment alignment = {});
    void set_updates_idle();
    void set_updates_processing();

    shell::PageHost& m_window;
    material::Card* m_system_card;
    material::Card* m_av_card;
    material::Card* m_av_check_card;
    material::Card* m_device_card;
    QVBoxLayout* m_system_rows;
    QVBoxLayout* m_av_row;
    QVBoxLayout* m_tm_row;
    QVBoxLayout* m_device_rows;
    QPushButton* m_av_button;
    QPushButton* m_tm_button;
    // A verdict of this visit outranks the stored one that may arrive after it.
    bool m_av_verdict_shown = false;
    QPushButton* m_updates_button;
    QLabel* m_updates_description = nullptr;
    UpdateStepList* m_update_steps = nullptr;
};

}  // namespace voradoriva::ui::pages
