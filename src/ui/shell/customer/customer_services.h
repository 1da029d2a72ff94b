#pragma once

#include "core/config_store.h"
#include "core/hudu_api_tool.h"

#include <QObject>
#include <QString>

#include <functional>

namespace voradoriva::ui::shell {
class MainWindow;
}

namespace voradoriva::ui::shell::customer {

class ComputerTypeButton;
class ComputerTypeDialog;
class CustomerButton;
class CustomerDialog;

// Customer assignment and computer type: the two footer buttons, their
// dialogs, and what saving a number or choosing a type does.
//
// Wiring: build it with the window and the configuration loaded for the
// window build, hand customerButton() and typeButton() to the footer, set
// on_type_changed, and call start() from the start-up once the key set is in.
class CustomerServices : public QObject {
public:
    CustomerServices(shell::MainWindow& window, const core::ConfigRecord& config,
                     const core::HuduAPITool& hudu = core::hudu());

    CustomerButton* customerButton() const { return m_customer_button; }
    ComputerTypeButton* typeButton() const { return m_type_button; }
    CustomerDialog* customerDialog() const { return m_customer_dialog; }
    ComputerTypeDialog* typeDialog() const { return m_type_dialog; }

    // Called when the type changed (detected at start or chosen by hand); the
    // shell rebuilds the Dashboard page if it is showing.
    std::function<void()> on_type_changed;

    // The start-up tasks: the type set-up, and the name look-up when the
    // configuration held a number at the window build.
    void start();

    void initialize_system();
    void apply_customer_id();
    void update_button_with_hudu(const QString& customer_id);
    void set_computer_type(const QString& code);

private:
    void detect_type();
    void type_changed();

    void report_unsaved(const QString& what, const std::string& reason);

    shell::MainWindow& m_window;
    const core::HuduAPITool& m_hudu;
    QString m_initial_id;
    CustomerButton* m_customer_button;
    ComputerTypeButton* m_type_button;
    CustomerDialog* m_customer_dialog;
    ComputerTypeDialog* m_type_dialog;
    bool m_type_chosen_by_hand = false;
};

}  // namespace voradoriva::ui::shell::customer
