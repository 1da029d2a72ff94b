#pragma once

#include "core/self_update.h"
#include "ui/material/window_dialog.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace voradoriva::ui::material {
class FooterButton;
}

namespace voradoriva::ui::shell {

class MainWindow;

// "Update Installed": one "OK", which ends the application so that the
// replace script can swap the program's file and start the new version.
class UpdateInstalledDialog : public material::WindowDialog {
public:
    explicit UpdateInstalledDialog(QWidget* parent);
    QPushButton* okButton() const { return m_ok; }

private:
    QPushButton* m_ok;
};

// The footer's version button through the update: Current, Update available,
// Updating, Installed. Lives as long as the window; its work reports to the
// window, so leaving a page never drops a running update.
class SelfUpdateController : public QObject {
public:
    using Check = std::function<std::optional<std::string>()>;
    using Install = std::function<std::pair<bool, std::string>(const std::string& offered_version)>;
    using Outcome = std::function<std::optional<core::UpdateOutcome>()>;

    SelfUpdateController(MainWindow& window, material::FooterButton* button);

    // The core calls by default; tests give their own.
    void setWork(Check check, Install install);
    void setOutcomeWork(Outcome outcome) { m_outcome = std::move(outcome); }

    // Tells in a snack bar whether the update installed before this start took.
    void report_previous_update();

    // Asks the server once on a worker thread; the first screen never waits.
    void perform_update_check();
    void on_update_click();

    UpdateInstalledDialog* installedDialog() const { return m_installed; }

private:
    void show_update_available(const QString& version);

    MainWindow& m_window;
    QPointer<material::FooterButton> m_button;
    Check m_check;
    Install m_install;
    Outcome m_outcome;
    QString m_offered;
    QString m_saved_label;
    QColor m_saved_color;
    bool m_connected = false;
    UpdateInstalledDialog* m_installed = nullptr;
};

}  // namespace voradoriva::ui::shell
