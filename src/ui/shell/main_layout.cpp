#include "main_layout.h"

#include "about_dialog.h"
#include "core/version.h"
#include "main_window.h"
#include "status_footer.h"
#include "ui/material/palette.h"
#include "ui/pages/page_builders.h"
#include "ui/shell/customer/computer_type_button.h"
#include "ui/shell/customer/customer_button.h"
#include "ui/shell/customer/customer_services.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>

namespace voradoriva::ui::shell {

using material::IconStyle;
using material::mi;

namespace {

std::vector<MainLayout::Page> page_table()
{
    return {
        {PageId::dashboard,
         {QStringLiteral("Dashboard"), mi("dashboard", IconStyle::Outlined), mi("dashboard", IconStyle::Filled)},
         pages::get_dashboard_view},
        {PageId::deployment,
         {QStringLiteral("Velmor Deployment"), mi("rocket_launch", IconStyle::Outlined),
          mi("rocket_launch", IconStyle::Filled)},
         pages::get_deployment_view},
        {PageId::file_downloads,
         {QStringLiteral("File Downloads"), mi("cloud_download", IconStyle::Outlined),
          mi("cloud_download", IconStyle::Filled)},
         pages::get_file_downloads_view},
        {PageId::useful_links,
         {QStringLiteral("Useful Links"), mi("dataset_linked", IconStyle::Outlined),
          mi("dataset_linked", IconStyle::Filled)},
         pages::get_useful_links_view},
        {PageId::domain_join,
         {QStringLiteral("Domain Join"), mi("domain_verification", IconStyle::Outlined),
          mi("domain_verification", IconStyle::Round)},
         pages::get_domain_join_view},
    };
}

std::vector<NavRail::Destination> rail_entries(const std::vector<MainLayout::Page>& pages)
{
    std::vector<NavRail::Destination> entries;
    entries.reserve(pages.size());
    for (const auto& page : pages)
        entries.push_back(page.entry);
    return entries;
}

}  // namespace

MainLayout::MainLayout(MainWindow& window, const core::ConfigRecord& config)
    : QWidget(&window), m_window(window), m_pages(page_table())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new NavRail(rail_entries(m_pages), this);
    m_rail->setChangeHandler([this](int index) { handle_nav_change(index); });
    row->addWidget(m_rail);

    auto* divider = new QFrame(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, material::grey(800));
    divider->setPalette(p);
    row->addWidget(divider);

    m_content = new QWidget(this);
    m_content_layout = new QVBoxLayout(m_content);
    m_content_layout->setContentsMargins(40, 40, 40, 40);
    row->addWidget(m_content, 1);
    column->addLayout(row, 1);

    m_customers = new customer::CustomerServices(window, config);
    m_customers->setParent(this);  // its type handler uses this layout
    // The Dashboard's audio and video card depends on the type.
    m_customers->on_type_changed = [this] {
        if (m_rail->selectedIndex() != 0 || !m_page)
            return;
        // A rebuild would end a running audio and video check: it waits for it.
        if (auto* check = qobject_cast<QDialog*>(m_window.state().audio_video_dialog.data());
            check && check->isVisible()) {
            connect(
                check, &QDialog::finished, this,
                [this] {
                    if (m_rail->selectedIndex() == 0 && m_page)
                        show_page(0);
                },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        show_page(0);
    };
    m_footer = new StatusFooter(window, m_customers->customerButton(), m_customers->typeButton(),
                                QString::fromStdString(core::VELMOR_TOOL_VERSION()), this);
    customer::CustomerButton* customer = m_customers->customerButton();
    m_footer->showCustomerNumber(customer->customerId());
    customer->on_shown = [footer = m_footer](const QString& id) { footer->showCustomerNumber(id); };
    column->addWidget(m_footer);

    m_about = new AboutDialog(QString::fromStdString(core::VELMOR_TOOL_VERSION()), core::IS_PRERELEASE_BUILD(),
                              &window);
    connect(m_footer->aboutButton(), &QToolButton::clicked, this, [this] { open_about_dialog(); });
}

void MainLayout::handle_nav_change(int index)
{
    if (m_window.state().deployment_running) {
        // A running deployment keeps its page on screen, unchanged.
        m_rail->setSelectedIndex(kDeploymentIndex);
        m_window.show_snack_bar(QStringLiteral("A deployment is running; the other pages open when it has finished."));
        return;
    }
    m_window.removeFloatingActionButton();
    m_window.restoreDefaultKeyHandler();
    build_page(index);
}

void MainLayout::show_page(int index)
{
    m_rail->setSelectedIndex(index);
    build_page(index);
}

void MainLayout::build_page(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    if (m_page) {
        m_content_layout->removeWidget(m_page);
        m_page->hide();
        // Later: the old page's own handler may be what switched the page.
        m_page->deleteLater();
        m_page = nullptr;
    }
    QWidget* page = m_pages[static_cast<std::size_t>(index)].build(m_window);
    if (!page)
        return;
    page->setParent(m_content);
    m_content_layout->addWidget(page);
    page->show();
    m_page = page;
}

void MainLayout::open_about_dialog() { m_about->open(); }

void MainLayout::close_about_dialog() { m_about->close(); }

void MainLayout::setPageBuilder(int index, PageBuilder builder)
{
    if (index >= 0 && index < static_cast<int>(m_pages.size()) && builder)
        m_pages[static_cast<std::size_t>(index)].build = std::move(builder);
}

}  // namespace voradoriva::ui::shell
