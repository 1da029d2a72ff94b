#pragma once

#include "core/config_store.h"
#include "nav_rail.h"
#include "page_host.h"

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

namespace voradoriva::ui::shell::customer {
class CustomerServices;
}

namespace voradoriva::ui::shell {

class AboutDialog;
class MainWindow;
class StatusFooter;

// The application proper: the rail, the page area and the status footer.
class MainLayout : public QWidget {
public:
    using PageBuilder = std::function<QWidget*(PageHost&)>;
    // One entry of the rail and the builder of its page, in the rail's order.
    struct Page {
        PageId id;
        NavRail::Destination entry;
        PageBuilder build;
    };
    static constexpr int kPageCount = 5;
    static constexpr int kDeploymentIndex = static_cast<int>(PageId::deployment);
    static constexpr int kFileDownloadsIndex = static_cast<int>(PageId::file_downloads);

    MainLayout(MainWindow& window, const core::ConfigRecord& config);

    NavRail* navRail() const { return m_rail; }
    QWidget* contentArea() const { return m_content; }
    QWidget* currentPage() const { return m_page; }
    StatusFooter* statusFooter() const { return m_footer; }
    // The footer's customer and computer-type buttons with their dialogs.
    customer::CustomerServices* customerServices() const { return m_customers; }
    AboutDialog* aboutDialog() const { return m_about; }

    // The rail's change handler.
    void handle_nav_change(int index);
    // Selects the destination and builds its page, without the checks and
    // resets of a page change (start-up shows the dashboard this way).
    void show_page(int index);

    void open_about_dialog();
    void close_about_dialog();

    // Replaces the builder of one destination (tests).
    void setPageBuilder(int index, PageBuilder builder);

private:
    void build_page(int index);

    MainWindow& m_window;
    std::vector<Page> m_pages;
    NavRail* m_rail;
    QWidget* m_content;
    QVBoxLayout* m_content_layout;
    QWidget* m_page = nullptr;
    customer::CustomerServices* m_customers;
    StatusFooter* m_footer;
    AboutDialog* m_about;
};

}  // namespace voradoriva::ui::shell
