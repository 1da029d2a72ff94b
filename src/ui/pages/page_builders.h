#pragma once

class QWidget;

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

// Each builds its page anew, without a parent, on every visit; the rail's
// content area takes ownership. A page keeps nothing across visits except
// what it stores in files or in the window's state.
QWidget* get_dashboard_view(shell::PageHost& window);
QWidget* get_deployment_view(shell::PageHost& window);
QWidget* get_file_downloads_view(shell::PageHost& window);
QWidget* get_useful_links_view(shell::PageHost& window);
QWidget* get_domain_join_view(shell::PageHost& window);

}  // namespace voradoriva::ui::pages
