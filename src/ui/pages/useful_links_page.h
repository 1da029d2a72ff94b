#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace voradoriva::core {
struct Settings;
}

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

// The company portals: a row for the file server, one per portal, and the
// switch for opening links in a private window. Built anew on every visit,
// without a parent.
QWidget* get_useful_links_view(shell::PageHost& window);

struct UsefulLink {
    QString name;
    QString url;
};

// The portals in display order: each base address from the settings with the
// portal's fixed path behind it.
std::vector<UsefulLink> useful_links(const core::Settings& settings);

}  // namespace voradoriva::ui::pages
