#include "domain_join_page.h"

#include "core/domain_join.h"
#include "core/logging.h"
#include "page_builders.h"
#include "platform/environment.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/text_field.h"
#include "ui/material/widgets.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/deployment/deployment_widgets.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace voradoriva::ui::pages {

using namespace material;
namespace dj = core::domain_join;

namespace {

// What the quit question names while djoin runs.
const QString kJoinWork = QStringLiteral("The domain join");

const QString kTextFilter = QStringLiteral("Text files (*.txt)");

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string trimmed(const material::TextField* field) { return field->lineEdit()->text().trimmed().toStdString(); }

// The platform's dialog, window-modal without a nested event loop, unless
// `instead` answers; `done` runs only when a file was chosen.
void ask_for_file(QWidget* window, bool save, const DomainJoinPage::FileDialogHook& instead, const QString& title,
                  const QString& proposed, std::function<void(QString)> done)
{
    if (instead) {
        if (QString path = instead(title, proposed); !path.isEmpty())
            done(path);
        return;
    }
    auto* dialog = new QFileDialog(window, title);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilter(kTextFilter);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    if (!proposed.isEmpty())
        dialog->selectFile(proposed);
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [done = std::move(done)](const QString& path) {
        if (!path.isEmpty())
            done(path);
    });
    dialog->open();
}

QLabel* make_status(QWidget* parent)
{
    auto* status = make_text(QString(), 12, grey(400), false, parent);
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until show_status has a result to show, so an empty label takes no room in the
    // column.
    status->hide();
    return status;
}

void show_status(QLabel* status, const QString& message, bool success)
{
    status->setText(message);
    style_text(status, 12, success ? green_accent_400() : red_accent_400(), false);
    status->show();
}

material::TextField* make_field(const QString& label, const QString& hint, QWidget* parent)
{
    auto* field = new material::TextField(label, parent);
    field->setHint(hint);
    return field;
}

// Removes the field's error as soon as the technician types into it.
void clear_field_error(material::TextField* field)
{
    QObject::connect(field->lineEdit(), &QLineEdit::textChanged, field, [field] {
        if (!field->errorText().isEmpty())
            field->setErrorText(QString());
    });
}

// A tab's content: a column 12 apart that scrolls when taller than the window.
QVBoxLayout* scrolling_column(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 15, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // Installing the column on `content` is what makes column->parentWidget() return that widget.
    // The tab builders and add_action rely on this to find the parent for their controls.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

QLabel* make_intro(const QString& text, QWidget* parent)
{
    auto* intro = make_text(text, 12, grey(400), false, parent);
    intro->setWordWrap(true);
    return intro;
}

struct ActionParts {
    SpinnerButton* button;
    QLabel* step;
    QLabel* status;
};

// The action's button, the line of the stage it is in and its status text
// under it, which end the column.
ActionParts add_action(QVBoxLayout* column, IconRef icon, const QString& caption, const QString& name)
{
    QWidget* content = column->parentWidget();
    auto* button = new SpinnerButton(icon, caption, content);
    button->setFixedWidth(220);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(name);
    column->addWidget(button);
    QLabel* step = make_status(content);
    step->setObjectName(name + QStringLiteral("Step"));
    step->setTextFormat(Qt::PlainText);  // it carries djoin's lines
    column->addWidget(step);
    QLabel* status = make_status(content);
    status->setObjectName(name + QStringLiteral("Status"));
    column->addWidget(status);
    column->addStretch();
    return {button, step, status};
}

QString step_name(dj::JoinStep step)
{
    switch (step) {
    case dj::JoinStep::starting: return QStringLiteral("Starting djoin");
    case dj::JoinStep::provisioning: return QStringLiteral("Provisioning the computer account");
    case dj::JoinStep::applying: return QStringLiteral("Applying the blob to this computer");
    }
    return {};
}

// The stage that runs, and under it djoin's last line about it.
void show_running_step(QLabel* label, dj::JoinStep step, const QString& djoin_line)
{
    label->setText(step_name(step) + QStringLiteral("...") +
                   (djoin_line.isEmpty() ? QString() : QStringLiteral("\ndjoin: ") + djoin_line));
    style_text(label, 12, grey(400), false);
    label->show();
}

// After the run: nothing when it succeeded, else the stage where it stopped.
void show_step_result(QLabel* label, const dj::DjoinRun& run, bool success)
{
    if (success) {
        label->hide();
        return;
    }
    label->setText(QStringLiteral("Failed at: ") + step_name(run.step));
    style_text(label, 12, red_accent_400(), true);
    label->show();
}

// A report from djoin's threads, shown on the page when it is still there.
dj::JoinReport step_reporter(const QPointer<QLabel>& label)
{
    return [label](dj::JoinStep step, const std::string& line) {
        post_to(qApp, [label, step, line = QString::fromStdString(line)] {
            if (label)
                show_running_step(label, step, line);
        });
    };
}

}  // namespace

QWidget* get_domain_join_view(shell::PageHost& window) { return new DomainJoinPage(window); }

void DomainJoinPage::set_file_dialogs(FileDialogHook save, FileDialogHook open)
{
    m_save_dialog = std::move(save);
    m_open_dialog = std::move(open);
}

DomainJoinPage::DomainJoinPage(shell::PageHost& window)
    : m_window(window), m_detected_name(qs(dj::get_current_computer_name()))
{
    setObjectName(QStringLiteral("domainJoinPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        make_page_header(mi("domain_verification", IconStyle::Round), QStringLiteral("Domain Join"), this));
    column->addWidget(
        make_text(QStringLiteral("Offline Active Directory domain join via djoin.exe."), 12, grey(400), false, this));
    column->addWidget(deployment::make_divider(Qt::Horizontal, this));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(build_generate_tab(), QStringLiteral("Generate Blob (DC)"));
    m_tabs->addTab(build_apply_tab(), QStringLiteral("Apply Blob (Client)"));
    column->addWidget(m_tabs, 1);
}

QWidget* DomainJoinPage::build_generate_tab()
{
    auto* tab = new QWidget;
    QVBoxLayout* column = scrolling_column(tab);
    QWidget* content = column->parentWidget();
    column->addWidget(make_intro(QStringLiteral("Provisions the computer account in Active Directory and creates the "
                                                "join blob file. Run this on the Domain Controller, or any machine "
                                                "with network access to it."),
                                 content));
    column->addSpacing(10);
    m_domain = make_field(QStringLiteral("Domain"), QStringLiteral("e.g. customer.local"), content);
    m_domain->setObjectName(QStringLiteral("domain"));
    m_domain->lineEdit()->setText(qs(platform::get_env("USERDNSDOMAIN").value_or(std::string())));
    m_machine = make_field(QStringLiteral("Computer Name"), QStringLiteral("e.g. 00069-PC-05"), content);
    m_machine->setObjectName(QStringLiteral("computerName"));
    m_ou = make_field(QStringLiteral("Organizational Unit (optional)"),
                      QStringLiteral("e.g. OU=Workstations,DC=customer,DC=local"), content);
    m_ou->setObjectName(QStringLiteral("organizationalUnit"));
    clear_field_error(m_domain);
    clear_field_error(m_machine);
    for (auto* field : {m_domain, m_machine, m_ou})
        column->addWidget(field);
    column->addSpacing(10);
    const ActionParts parts = add_action(column, mi("save", IconStyle::Round), QStringLiteral("Generate Blob"),
                                         QStringLiteral("generate"));
    m_generate = parts.button;
    m_generate_step = parts.step;
    m_generate_status = parts.status;
    connect(m_generate, &QPushButton::clicked, this, &DomainJoinPage::on_generate_click);
    return tab;
}

QWidget* DomainJoinPage::build_apply_tab()
{
    auto* tab = new QWidget;
    QVBoxLayout* column = scrolling_column(tab);
    QWidget* content = column->parentWidget();
    column->addWidget(make_intro(QStringLiteral("Applies a previously generated join blob completely offline - no "
                                                "network access to the Domain Controller is needed for this step."),
                                 content));
    column->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(make_icon_label(mi("computer"), 18, grey(400), content));
    auto* name = make_text(QStringLiteral("This computer: ") + m_detected_name, 14, on_surface(), false, content);
    name->setObjectName(QStringLiteral("detectedName"));
    row->addWidget(name);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(10);
    const ActionParts parts = add_action(column, mi("folder_open", IconStyle::Round),
                                         QStringLiteral("Select Blob & Apply"), QStringLiteral("apply"));
    m_apply = parts.button;
    m_apply_step = parts.step;
    m_apply_status = parts.status;
    connect(m_apply, &QPushButton::clicked, this, &DomainJoinPage::on_apply_click);
    return tab;
}

void DomainJoinPage::on_generate_click()
{
    if (m_generate_busy)
        return;
    const std::string domain = trimmed(m_domain);
    const std::string machine = trimmed(m_machine);
    const std::string ou = trimmed(m_ou);
    m_domain->setErrorText(QString());
    m_machine->setErrorText(QString());
    if (domain.empty())
        m_domain->setErrorText(QStringLiteral("Domain is required."));
    else if (!dj::is_valid_fqdn(domain))
        m_domain->setErrorText(QStringLiteral("Must be a fully qualified domain name, e.g. customer.local."));
    if (machine.empty())
        m_machine->setErrorText(QStringLiteral("Computer Name is required."));
    if (domain.empty() || machine.empty() || !m_domain->errorText().isEmpty())
        return;
    QPointer<DomainJoinPage> self(this);
    ask_for_file(m_window.hostWidget(), true, m_save_dialog, QStringLiteral("Save Domain Join Blob"),
                 qs(machine) + QStringLiteral(".txt"), [self, domain, machine, ou](const QString& path) {
                     if (self)
                         self->generate_to(qs(domain), qs(machine), qs(ou), path);
                 });
}

void DomainJoinPage::generate_to(const QString& domain, const QString& machine, const QString& ou, const QString& path)
{
    if (m_generate_busy)
        return;
    set_generate_busy(true);
    const std::string save_path = path.toStdString();
    const std::string intro = "Generating blob for '" + machine.toStdString() + "' in domain '" + domain.toStdString() +
                              "' -> " + save_path;
    auto command = dj::provision_command(domain.toStdString(), machine.toStdString(), ou.toStdString(), save_path);
    QPointer<DomainJoinPage> self(this);
    shell::PageHost* window = &m_window;
    window->state().begin_work(kJoinWork);
    // The window receives the result: djoin's log lines are written even when
    // the page has been left meanwhile.
    run_async(
        WorkKind::probe, window->hostWidget(),
        [command, intro, report = step_reporter(m_generate_step)] {
            return dj::run_djoin(command, intro, dj::JoinStep::provisioning, report);
        },
        [self, window, save_path](const dj::DjoinRun& run) {
            window->state().end_work(kJoinWork);
            if (!self)
                return;
            const dj::StepStatus status = dj::generate_status(run, save_path);
            show_step_result(self->m_generate_step, run, status.success);
            self->show_generate_status(qs(status.text), status.success);
            self->set_generate_busy(false);
        });
}

void DomainJoinPage::on_apply_click()
{
    if (m_apply_busy)
        return;
    QPointer<DomainJoinPage> self(this);
    ask_for_file(m_window.hostWidget(), false, m_open_dialog, QStringLiteral("Select Domain Join Blob File"), QString(),
                 [self](const QString& path) {
                     if (self)
                         self->apply_from(path);
                 });
}

void DomainJoinPage::apply_from(const QString& path)
{
    if (m_apply_busy)
        return;
    set_apply_busy(true);
    const std::string intro = "Applying blob '" + path.toStdString() + "' on '" + m_detected_name.toStdString() + "'";
    auto command = dj::apply_command(path.toStdString());
    QPointer<DomainJoinPage> self(this);
    shell::PageHost* window = &m_window;
    window->state().begin_work(kJoinWork);
    run_async(
        WorkKind::probe, window->hostWidget(),
        [command, intro, report = step_reporter(m_apply_step)] {
            return dj::run_djoin(command, intro, dj::JoinStep::applying, report);
        },
        [self, window](const dj::DjoinRun& run) {
            window->state().end_work(kJoinWork);
            const dj::StepStatus status = dj::apply_status(run);
            if (self) {
                show_step_result(self->m_apply_step, run, status.success);
                self->show_apply_status(qs(status.text), status.success);
                self->set_apply_busy(false);
            }
            // The join is done whether or not the page is still shown.
            if (status.success)
                show_domain_join_reboot_dialog(*window);
        });
}

void DomainJoinPage::set_generate_busy(bool busy)
{
    m_generate_busy = busy;
    m_generate->setBusy(busy);
    m_generate->setLabel(busy ? QStringLiteral("Generating...") : QStringLiteral("Generate Blob"));
    for (auto* field : {m_domain, m_machine, m_ou})
        field->setEnabled(!busy);
    if (busy) {
        m_generate_status->hide();
        m_generate_step->hide();
    }
}

void DomainJoinPage::show_generate_status(const QString& message, bool success)
{
    show_status(m_generate_status, message, success);
}

void DomainJoinPage::set_apply_busy(bool busy)
{
    m_apply_busy = busy;
    m_apply->setBusy(busy);
    m_apply->setLabel(busy ? QStringLiteral("Applying...") : QStringLiteral("Select Blob & Apply"));
    if (busy) {
        m_apply_status->hide();
        m_apply_step->hide();
    }
}

void DomainJoinPage::show_apply_status(const QString& message, bool success)
{
    show_status(m_apply_status, message, success);
}

void show_domain_join_reboot_dialog(shell::PageHost& window)
{
    auto* dialog = new material::PageDialog(window.hostWidget(), QStringLiteral("Domain Join Applied"));
    dialog->setObjectName(QStringLiteral("domainJoinRebootDialog"));
    dialog->addText(QStringLiteral("The offline domain join was applied successfully.\n\n"
                                   "Do you want to reboot the system now?"));
    auto handle_reboot = [&window](bool restart) {
        if (auto rebooted = dj::answer_reboot(restart); !rebooted)
            window.show_snack_bar(QStringLiteral("Reboot failed: ") + qs(rebooted.error().message));
    };
    QPushButton* yes = dialog->addAction(QStringLiteral("Yes, Reboot Now"), false,
                                         [handle_reboot] { handle_reboot(true); });
    dialog->addAction(QStringLiteral("No, I'll do it later"), false, [handle_reboot] { handle_reboot(false); });
    dialog->openWithFocus(yes);
}

}  // namespace voradoriva::ui::pages
