/*
 * Takes the footer button through a program update: a check on a worker, the offer on the button,
 * the install after a click, then either a dialog that ends the program or the offer put back. The
 * core calls sit in replaceable function members, so a replacement has to be set before the step
 * that uses it is started. Results come back through run_async with the window as context.
 */
#include "self_update_ui.h"

#include "core/self_update.h"
#include "core/version.h"
#include "main_window.h"
#include "status_footer.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

UpdateInstalledDialog::UpdateInstalledDialog(QWidget* parent) : WindowDialog(parent)
{
    setModal(true);
    lay_out_frame(QStringLiteral("Update Installed"));
    auto* text = make_text(QStringLiteral("VoradoRiva has been updated. Click OK to close the app; the new version "
                                          "is put in place and starts by itself a few seconds later."),
                           14, on_surface(), false, this);
    text->setWordWrap(true);
    text->setFixedWidth(320);
    frameContent()->addWidget(text);
    m_ok = add_frame_action(QStringLiteral("OK"), ButtonKind::Text);
    m_ok->setDefault(true);
    // The old program must end for the script to replace its file.
    connect(m_ok, &QPushButton::clicked, this, [] { MainWindow::terminate(); });
}

SelfUpdateController::SelfUpdateController(MainWindow& window, FooterButton* button)
    : QObject(&window), m_window(window), m_button(button)
{
    m_check = [] { return core::check_for_updates(); };
    m_install = [](const std::string& offered) { return core::start_self_update(offered); };
    m_outcome = [] { return core::take_update_outcome(); };
}

void SelfUpdateController::report_previous_update()
{
    // Without an outcome to report, no message appears.
    run_async(WorkKind::store, &m_window, m_outcome, [this](std::optional<core::UpdateOutcome> outcome) {
        if (outcome)
            m_window.snackBar()->showMessage(QString::fromStdString(outcome->message));
    });
}

void SelfUpdateController::setWork(Check check, Install install)
{
    m_check = std::move(check);
    m_install = std::move(install);
}

void SelfUpdateController::perform_update_check()
{
    run_async(WorkKind::lookup, &m_window, m_check, [this](std::optional<std::string> version) {
        // No version means no offer: the button keeps its current look.
        if (version)
            show_update_available(QString::fromStdString(*version));
    });
}

void SelfUpdateController::show_update_available(const QString& version)
{
    // Kept without the "v" of the label, because this string is handed to the install call.
    m_offered = version;
    m_button->setLabel(QStringLiteral("v") + QString::fromStdString(core::VELMOR_TOOL_VERSION()) +
                       QStringLiteral(" \u2192 v") + version);
    m_button->setContentColor(orange_400());
    m_button->setHoverOverlay(QColor(255, 255, 255, 26));
    m_button->setToolTip(QStringLiteral("Click to download & restart"));
    m_button->setEnabled(true);
    // A repeated offer must not connect again, or one click would run on_update_click twice.
    if (!m_connected) {
        connect(m_button, &QPushButton::clicked, this, [this] { on_update_click(); });
        m_connected = true;
    }
}

void SelfUpdateController::on_update_click()
{
    // The disabled button doubles as the "update running" mark, so a direct call during an update
    // does nothing.
    if (!m_button->isEnabled())
        return;
    // Saved before the lines below overwrite them; a failed install restores the offer from here.
    m_saved_label = m_button->label();
    m_saved_color = m_button->labelColor();
    m_button->setLabel(QStringLiteral("Updating..."));
    m_button->setLabelColor(grey(400));
    m_button->setEnabled(false);
    // Makes the quit question name this download while it runs. The name must match the one given
    // to end_work, or the entry would remain.
    m_window.state().begin_work(QStringLiteral("The update download"));
    // A download of minutes belongs in the transfer pool, not among the look-ups.
    run_async(
        WorkKind::transfer, &m_window,
        [install = m_install, offered = m_offered.toStdString()] { return install(offered); },
        [this](const std::pair<bool, std::string>& result) {
            // Ended before the result is looked at, so success and failure both clear the entry.
            m_window.state().end_work(QStringLiteral("The update download"));
            if (result.first) {
                // Built on the first success and reused after that. The return below leaves the
                // button disabled with "Updating...", since the program is about to be closed.
                if (!m_installed)
                    m_installed = new UpdateInstalledDialog(&m_window);
                m_installed->open();
                m_installed->okButton()->setFocus();
                return;
            }
            // Enabled again with the old label, so another click retries the same version.
            m_button->setLabel(m_saved_label);
            m_button->setLabelColor(m_saved_color);
            m_button->setEnabled(true);
            m_window.snackBar()->showMessage(QStringLiteral("Update failed: ") + QString::fromStdString(result.second));
        });
}

}  // namespace voradoriva::ui::shell
