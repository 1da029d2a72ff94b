#include "login_dialog.h"

#include "main_window.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/text_field.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <QCloseEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

LoginDialog::LoginDialog(MainWindow& window) : WindowDialog(&window, 16), m_window(window)
{
    setModal(true);
    setAccessibleName(QStringLiteral("Two-Factor Authentication"));

    auto* column = new QVBoxLayout(this);
    // The dialog follows its layout's size, so it grows when the hidden error line appears and
    // shrinks again afterwards.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(10, 25, 10, 10);
    column->setSpacing(8);

    m_shield = make_icon_label(mi("shield", IconStyle::Outlined), 44, blue_accent_200(), this);
    column->addWidget(m_shield, 0, Qt::AlignHCenter);
    column->addWidget(make_text(QStringLiteral("Two-Factor Authentication"), 18, on_surface(), true, this), 0,
                      Qt::AlignHCenter);
    auto* hint = make_text(QStringLiteral("Enter the 6-digit code to continue"), 13, grey(400), false, this);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    // A spacer gets no spacing of its own: a gap of 20 between two spacings.
    column->addSpacing(20 + column->spacing());

    m_field = new TextField(QStringLiteral("OTP Code"), this);
    m_field->setFixedWidth(300);
    m_field->setBorderRadius(10);
    m_field->setTextSize(22);
    QLineEdit* edit = m_field->lineEdit();
    m_field->setHint(QStringLiteral("000000"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaxLength(6);
    // ASCII digits only; a paste with anything else in it is refused whole.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing only; the field emptied by the dialog itself is no change.
    connect(edit, &QLineEdit::textEdited, this, [this] { on_otp_change(); });
    // The validator also accepts fewer than six digits, so Enter on a short code still gets here
    // and brings up the message about an incomplete code.
    connect(edit, &QLineEdit::returnPressed, this, [this] { on_login_submit(); });
    column->addWidget(m_field, 0, Qt::AlignHCenter);

    m_error_line = make_text(QString(), 13, red_accent_400(), false, this);
    m_error_line->setAlignment(Qt::AlignCenter);
    m_error_line->setWordWrap(true);
    m_error_line->setFixedWidth(300);
    m_error_line->hide();
    column->addWidget(m_error_line, 0, Qt::AlignHCenter);
    column->addSpacing(10 + column->spacing());

    m_verify = new SpinnerButton(mi("login"), QStringLiteral("Verify"), this);
    m_verify->setFixedWidth(260);
    // As an auto-default button it would also be clicked by Enter in the field, and one key press
    // would submit twice.
    m_verify->setAutoDefault(false);
    connect(m_verify, &QPushButton::clicked, this, [this] { on_login_submit(); });
    column->addWidget(m_verify, 0, Qt::AlignHCenter);

    // The content box is 320 wide: the 300 of the field plus the side padding.
    m_countdown.setInterval(m_second);
    // A lockout of 3 shows 3 at once, then 2 and 1 on the next two ticks, and ends on the third.
    connect(&m_countdown, &QTimer::timeout, this, [this] {
        if (--m_remaining >= 1)
            show_countdown();
        else
            end_lockout();
    });
}

void LoginDialog::setTimings(std::chrono::milliseconds second, std::chrono::milliseconds refocus_delay)
{
    m_second = second;
    m_refocus_delay = refocus_delay;
    // The timer keeps its own interval, so changing m_second alone would have no effect on it.
    m_countdown.setInterval(m_second);
}

// The call returns at once instead of waiting for the dialog; success is reported later through
// m_on_granted.
void LoginDialog::open_dialog()
{
    open();
    m_field->lineEdit()->setFocus();
}

// Puts the widgets back to their first look. The countdown, the failure count and the flags in the
// window's state are left alone.
void LoginDialog::reset_otp_dialog()
{
    QLineEdit* edit = m_field->lineEdit();
    edit->clear();
    edit->setEnabled(true);
    m_field->setErrorText(QString());
    m_field->setBorderColor(QColor());
    set_shield_color(blue_accent_200());
    m_error_line->clear();
    m_error_line->hide();
    m_verify->setBusy(false);
    m_verify->setEnabled(true);
    m_verify->setLabel(QStringLiteral("Verify"));
}

void LoginDialog::set_otp_error(const QString& message)
{
    m_field->lineEdit()->clear();
    m_field->setBorderColor(red_accent_400());
    m_field->setErrorText(message);
    set_shield_color(red_accent_400());
    m_error_line->setText(message);
    m_error_line->show();
}

void LoginDialog::on_otp_change()
{
    // The border colour doubles as the mark that an error is showing, so ordinary typing returns
    // here without touching anything.
    if (!m_field->hasBorderColor())
        return;
    m_field->setBorderColor(QColor());
    m_field->setErrorText(QString());
    set_shield_color(blue_accent_200());
    m_error_line->hide();
}

void LoginDialog::on_login_submit()
{
    AppState& state = m_window.state();
    // The field stays enabled during a check, so Enter can arrive again; this test keeps a second
    // lookup from starting.
    if (state.otp_busy || state.otp_lockout.locked)
        return;
    const QString code = m_field->lineEdit()->text().trimmed();
    // The field holds at most six characters, so only a shorter code fails here. It is not counted
    // as a failed attempt.
    if (code.size() != 6) {
        set_otp_error(QString::fromLatin1(OTP_INCOMPLETE_MESSAGE));
        focus_field_later();
        return;
    }
    state.otp_busy = true;
    m_verify->setBusy(true);
    m_verify->setLabel(QStringLiteral("Verifying..."));
    run_async(
        WorkKind::lookup, this, [code = code.toStdString()] { return core::get_remote_keys(code); },
        [this](core::GateResult result) { on_checked(std::move(result)); });
}

void LoginDialog::on_checked(core::GateResult result)
{
    AppState& state = m_window.state();
    // Cleared before the outcome is looked at, so every path below leaves the dialog able to
    // submit again once no lock is set.
    state.otp_busy = false;
    m_verify->setBusy(false);
    m_verify->setLabel(QStringLiteral("Verify"));
    // The result holds JSON only on success; any other alternative gives null here and is handled
    // as a failure.
    if (auto* keys = std::get_if<nlohmann::json>(&result)) {
        state.remote_keys = std::move(*keys);
        state.otp_lockout.fail_count = 0;
        // The dialog is closed before the callback runs, so whatever that opens does not appear
        // beneath it.
        done(QDialog::Accepted);
        if (m_on_granted)
            m_on_granted();
        return;
    }
    // A wrong code, a refusal and a lost network all count as a failed attempt.
    const int lockout = core::otp_lockout_seconds(++state.otp_lockout.fail_count);
    if (lockout > 0) {
        run_otp_lockout(lockout);
        return;
    }
    set_otp_error(QString::fromLatin1(OTP_WRONG_MESSAGE));
    focus_field_later();
}

// Expects at least one second, which the caller has checked. The lock is set in the window's state
// as well as on the widgets, because submitting tests that flag.
void LoginDialog::run_otp_lockout(int seconds)
{
    m_window.state().otp_lockout.locked = true;
    m_field->lineEdit()->setEnabled(false);
    m_verify->setBusy(false);
    m_verify->setEnabled(false);
    m_verify->setLabel(QStringLiteral("Verify"));
    m_remaining = seconds;
    // Shown right away, as the first tick comes only after a full interval.
    show_countdown();
    m_countdown.start();
}

void LoginDialog::show_countdown()
{
    m_field->setBorderColor(red_accent_400());
    set_shield_color(red_accent_400());
    m_error_line->setText(QStringLiteral("Too many failed attempts. Try again in %1s.").arg(m_remaining));
    m_error_line->show();
}

void LoginDialog::end_lockout()
{
    // The timer repeats, so without this it would go on ticking and end the lockout again each
    // time.
    m_countdown.stop();
    QLineEdit* edit = m_field->lineEdit();
    edit->setEnabled(true);
    edit->clear();
    m_field->setErrorText(QString());
    m_field->setBorderColor(QColor());
    set_shield_color(blue_accent_200());
    m_error_line->hide();
    m_verify->setEnabled(true);
    m_window.state().otp_lockout.locked = false;
    // Comes after the field is enabled, since a disabled widget cannot take the focus.
    edit->setFocus();
}

void LoginDialog::set_shield_color(const QColor& color)
{
    set_icon_label(m_shield, mi("shield", IconStyle::Outlined), 44, color);
}

void LoginDialog::focus_field_later()
{
    // The field is also the timer's context object, so the call is dropped if the field is
    // destroyed before the delay is over.
    QTimer::singleShot(m_refocus_delay, m_field->lineEdit(), [edit = m_field->lineEdit()] { edit->setFocus(); });
}

void LoginDialog::closeEvent(QCloseEvent* event)
{
    // The system's close (Alt+F4) ends the application like the window's own.
    if (event->spontaneous()) {
        event->ignore();
        MainWindow::terminate();
        return;
    }
    QDialog::closeEvent(event);
}

void LoginDialog::keyPressEvent(QKeyEvent* event)
{
    // The dialog cannot be cancelled; Escape ends the application instead.
    if (event->key() == Qt::Key_Escape) {
        MainWindow::terminate();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape and QDialog's own close handling both end up here, so the empty body keeps the dialog
// open. A successful check leaves through done, which does not pass this way.
void LoginDialog::reject()
{
    // No way to cancel.
}

}  // namespace voradoriva::ui::shell
