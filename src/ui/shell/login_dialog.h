#pragma once

#include "core/access_gate.h"

#include "ui/material/window_dialog.h"

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <functional>

namespace voradoriva::ui::material {
class SpinnerButton;
class TextField;
}  // namespace voradoriva::ui::material

namespace voradoriva::ui::shell {

class MainWindow;

inline constexpr const char* OTP_INCOMPLETE_MESSAGE = "Please enter the full 6-digit code.";
inline constexpr const char* OTP_WRONG_MESSAGE = "Incorrect code. Please try again.";

// The one-time-password dialog. It has no way to cancel: it closes only on a
// valid code, and Escape ends the application through the window's handler.
// The busy flag and the lockout live in the window's state.
class LoginDialog : public material::WindowDialog {
public:
    explicit LoginDialog(MainWindow& window);

    // Called after a valid code has stored the key set and closed the dialog.
    void setGrantedHandler(std::function<void()> handler) { m_on_granted = std::move(handler); }
    // Length of one countdown second and the pause before the field gets the
    // focus back; tests shorten both.
    void setTimings(std::chrono::milliseconds second, std::chrono::milliseconds refocus_delay);

    void reset_otp_dialog();
    void set_otp_error(const QString& message);
    void on_otp_change();
    void run_otp_lockout(int seconds);
    void on_login_submit();

    // Opens the dialog (window-modal) with the focus in the code field.
    void open_dialog();

    material::TextField* codeField() const { return m_field; }
    QLabel* errorLine() const { return m_error_line; }
    material::SpinnerButton* verifyButton() const { return m_verify; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void on_checked(core::GateResult result);
    void show_countdown();
    void end_lockout();
    void set_shield_color(const QColor& color);
    void focus_field_later();

    MainWindow& m_window;
    QLabel* m_shield;
    material::TextField* m_field;
    QLabel* m_error_line;
    material::SpinnerButton* m_verify;
    QTimer m_countdown;
    int m_remaining = 0;
    std::chrono::milliseconds m_second{1000};
    std::chrono::milliseconds m_refocus_delay{50};
    std::function<void()> m_on_granted;
};

}  // namespace voradoriva::ui::shell
