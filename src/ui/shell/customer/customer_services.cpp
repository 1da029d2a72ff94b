#include "customer_services.h"

#include "computer_type_button.h"
#include "computer_type_dialog.h"
#include "core/computer_type.h"
#include "core/config_ops.h"
#include "customer_button.h"
#include "customer_dialog.h"
#include "ui/material/widgets.h"
#include "ui/shell/main_window.h"
#include "ui/worker.h"

#include <QLineEdit>

#include <optional>
#include <string>

namespace voradoriva::ui::shell::customer {

namespace {

QString config_qtext(const core::ConfigRecord& config, const char* key)
{
    return QString::fromStdString(core::config_text(config, key));
}

bool type_undetected(const std::string& type) { return type.empty() || type == "loading..."; }

}  // namespace

CustomerServices::CustomerServices(shell::MainWindow& window, const core::ConfigRecord& config,
                                   const core::HuduAPITool& hudu)
    : QObject(&window), m_window(window), m_hudu(hudu), m_initial_id(config_qtext(config, "customer_id"))
{
    // Parented to the window until the footer takes them into its layout.
    m_customer_button = new CustomerButton(&window);
    m_customer_button->showCustomer(m_initial_id, config_qtext(config, "customer_name"));
    m_type_button = new ComputerTypeButton(&window);
    m_type_button->setType(config_qtext(config, "computer_type"));
    m_customer_dialog = new CustomerDialog(&window, m_initial_id, hudu);
    m_type_dialog = new ComputerTypeDialog(&window);

    connect(m_customer_button, &QPushButton::clicked, m_customer_dialog, &CustomerDialog::open_customer_dialog);
    connect(m_customer_dialog, &CustomerDialog::applyRequested, this, &CustomerServices::apply_customer_id);
    connect(m_type_button, &QPushButton::clicked, m_type_dialog, [dialog = m_type_dialog] {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    connect(m_type_dialog, &ComputerTypeDialog::typeChosen, this, &CustomerServices::set_computer_type);
}

void CustomerServices::start()
{
    initialize_system();
    if (!m_initial_id.isEmpty())
        update_button_with_hudu(m_initial_id);
}

void CustomerServices::initialize_system()
{
    run_async(
        WorkKind::store, this, [] { return core::stored_computer_type(); },
        [this](const std::string& stored) {
            if (m_type_chosen_by_hand)
                return;
            if (!type_undetected(stored)) {
                m_type_button->setType(QString::fromStdString(stored));
                return;
            }
            detect_type();
        });
}

void CustomerServices::detect_type()
{
    run_async(
        WorkKind::probe, this, [] { return core::detect_computer_type(); },
        [this](std::optional<std::string> detected) {
            // A type chosen while the detection ran wins: detection never
            // replaces a stored type.
            if (m_type_chosen_by_hand)
                return;
            // Without a detection "PC" is shown but not stored, so the next start
            // tries again.
            m_type_button->setType(QString::fromStdString(detected.value_or("PC")));
            if (!detected) {
                core::take_computer_type_in_place("PC");
                type_changed();
                return;
            }
            // The Dashboard reads the type: it is rebuilt once the type is stored.
            run_async(
                WorkKind::store, this, [code = *detected] { return core::adopt_detected_computer_type(code); },
                [this, code = *detected](const core::ConfigChange& result) {
                    if (!result.saved()) {
                        core::take_computer_type_in_place(code);
                        report_unsaved(QStringLiteral("computer type"), result.error);
                    }
                    type_changed();
                });
        });
}

void CustomerServices::set_computer_type(const QString& code)
{
    const bool was_chosen = m_type_chosen_by_hand;
    m_type_chosen_by_hand = true;
    m_type_dialog->hide();
    // The label follows the file, which the scripts read: it changes once the
    // type is saved.
    run_async(
        WorkKind::store, this, [code = code.toStdString()] { return core::set_computer_type(code); },
        [this, code, was_chosen](const core::ConfigChange& result) {
            if (!result.saved()) {
                m_type_chosen_by_hand = was_chosen;
                report_unsaved(QStringLiteral("computer type"), result.error);
                return;
            }
            m_type_button->setType(code);
            type_changed();
        });
}

void CustomerServices::report_unsaved(const QString& what, const std::string& reason)
{
    m_window.snackBar()->showMessage(QStringLiteral("Could not save the ") + what + QStringLiteral(": ") +
                                     QString::fromStdString(reason));
}

void CustomerServices::type_changed()
{
    if (on_type_changed)
        on_type_changed();
}

void CustomerServices::apply_customer_id()
{
    QString text = m_customer_dialog->numberField()->text().trimmed();
    m_customer_dialog->close_dialog();
    QString padded = pad_customer_id(text);
    // Saving the stored number again writes nothing and keeps the name. The
    // label and the look-up follow only a number that is in the file, which
    // the scripts read.
    run_async(
        WorkKind::store, this, [id = padded.toStdString()] { return core::assign_customer(id); },
        [this, padded](const core::ConfigChange& result) {
            if (!result.saved()) {
                report_unsaved(QStringLiteral("customer"), result.error);
                return;
            }
            m_customer_button->showCustomer(padded);
            update_button_with_hudu(padded);
        });
}

void CustomerServices::update_button_with_hudu(const QString& customer_id)
{
    if (customer_id.isEmpty())
        return;
    const QString padded = pad_customer_id(customer_id);
    const core::HuduAPITool* hudu = &m_hudu;
    run_async(
        WorkKind::lookup, this, [hudu, id = padded.toStdString()] { return hudu->get_customer_by_id(id); },
        [this, padded](std::optional<core::HuduCompany> company) {
            // An answer for a number that is no longer the assigned one is
            // stale: the newer number, name and label stay.
            if (!company || m_customer_button->customerId() != padded)
                return;
            const std::string name = core::company_name(*company);
            m_customer_button->showCustomer(padded, QString::fromStdString(name));
            // Queued after the assignment of this number, so it finds it stored.
            run_detached(WorkKind::store, [id = padded.toStdString(), name] { core::store_customer_name(id, name); });
        });
}

}  // namespace voradoriva::ui::shell::customer
