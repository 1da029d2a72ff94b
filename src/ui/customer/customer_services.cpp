#include "customer_services.h"

#include "computer_type_button.h"
#include "computer_type_dialog.h"
#include "core/computer_type.h"
#include "customer_button.h"
#include "customer_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/worker.h"

#include <QLineEdit>

#include <optional>
#include <string>

namespace voradoriva::ui::customer {

namespace {

QString config_qtext(const core::ConfigRecord& config, const char* key)
{
    return QString::fromStdString(core::config_text(config, key));
}

bool type_undetected(const std::string& type) { return type.empty() || type == "loading..."; }

}  // namespace

CustomerServices::CustomerServices(shell::MainWindow& window, const core::ConfigRecord& config,
                                   const core::HuduAPITool& hudu)
    : QObject(&window), m_hudu(hudu), m_initial_id(config_qtext(config, "customer_id"))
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
    std::string stored = core::config_text(core::load_configuration(), "computer_type");
    if (!type_undetected(stored)) {
        m_type_button->setType(QString::fromStdString(stored));
        return;
    }
    run_async(WorkKind::probe, this, [] { return core::detect_computer_type(); }, [this](std::optional<std::string> detected) {
        // A type chosen while the detection ran wins: detection never
        // replaces a stored type.
        if (m_type_chosen_by_hand)
            return;
        if (detected) {
            core::update_configuration([&](core::ConfigRecord& config) {
                if (type_undetected(core::config_text(config, "computer_type")))
                    config["computer_type"] = *detected;
            });
        }
        // Without a detection "PC" is shown but not stored, so the next start
        // tries again.
        m_type_button->setType(QString::fromStdString(detected.value_or("PC")));
        type_changed();
    });
}

void CustomerServices::set_computer_type(const QString& code)
{
    m_type_chosen_by_hand = true;
    m_type_button->setType(code);
    core::update_configuration([&](core::ConfigRecord& config) { config["computer_type"] = code.toStdString(); });
    m_type_dialog->hide();
    type_changed();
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
    std::string id = padded.toStdString();
    // Saving the stored number again writes nothing and keeps the name.
    if (core::config_text(core::load_configuration(), "customer_id") != id) {
        core::update_configuration([&](core::ConfigRecord& config) {
            config["customer_id"] = id;
            config["customer_name"] = "";
        });
    }
    m_customer_button->showCustomer(padded);
    update_button_with_hudu(padded);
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
            std::string id = padded.toStdString();
            std::string name = core::company_name(*company);
            bool current = true;
            core::update_configuration([&](core::ConfigRecord& config) {
                current = pad_customer_id(QString::fromStdString(core::config_text(config, "customer_id"))) ==
                          padded;
                if (current) {
                    config["customer_id"] = id;
                    config["customer_name"] = name;
                }
            });
            if (current)
                m_customer_button->showCustomer(padded, QString::fromStdString(name));
        });
}

}  // namespace voradoriva::ui::customer
