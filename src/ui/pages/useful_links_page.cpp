#include "useful_links_page.h"

#include "core/config_ops.h"
#include "core/settings.h"
#include "ui/link_ui.h"
#include "ui/material/icons.h"
#include "ui/material/list_tile.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace voradoriva::ui::pages {

using namespace material;
using material::ListTile;

namespace {

struct Portal {
    const char* name;
    const char* setting;  // key under [links]; empty: the documentation service's address
    // Appended as it stands, so a path that is not empty must begin with a slash.
    const char* path;
};

constexpr Portal kPortals[] = {
    {"Velmor Computer Wiki", "wiki", "/public"},
    {"Velmor Status Page", "status", ""},
    {"Velmor Cloud Login", "cloud", "/userportal/"},
    {"Velmor Documentation Portal", "", ""},
    {"Velmor IT-Tools", "it_tools", "/"},
    {"TimeBuzzer", "timebuzzer", "/"},
    {"VelmorWall Customer Management", "firewall", "/ui/opncentral/host/status"},
    {"Velmor HAOS (Home Assistant OS)", "haos", ""},
};

// An on/off switch in the material look.
class Switch : public QAbstractButton {
public:
    // Being checkable, the button flips its own state on a click or the space key and emits
    // toggled; the painting only reads isChecked.
    explicit Switch(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 24);
    }

protected:
    // All shapes follow from the fixed size of 44 by 24. The track is 40 by 16 with a radius of 8,
    // and the knob is 20 across. Its left edge is at 2 when off and at 44 - 20 - 2 = 22 when on,
    // which leaves the same margin at both ends.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? with_opacity(primary(), 0.5) : grey(700));
        p.drawRoundedRect(QRectF(2, 4, width() - 4, height() - 8), (height() - 8) / 2.0, (height() - 8) / 2.0);
        const qreal d = height() - 4;
        p.setBrush(isChecked() ? primary() : grey(400));
        p.drawEllipse(QRectF(isChecked() ? width() - d - 2 : 2, 2, d, d));
        // Drawn last, as a faint veil over track and knob, so keyboard users can see where the
        // focus is.
        if (hasFocus()) {
            p.setBrush(with_opacity(Qt::white, 0.1));
            p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        }
    }
};

// Gives the file server row and the portal rows the same look. The caller still has to connect the
// click and put the tile into a layout.
ListTile* make_row(IconRef icon, const QString& title, const QString& subtitle, IconRef trailing, QWidget* parent)
{
    auto* tile = new ListTile(title, subtitle, parent);
    tile->setBackground(with_opacity(Qt::white, 0.05), 10);
    style_text(tile->subtitleLabel(), 11, grey(500));
    tile->setLeading(make_icon_label(icon, 24, blue_accent_200()));
    tile->setTrailing(make_icon_label(trailing, 18, grey(400)));
    return tile;
}

}  // namespace

// Joins base and path for each portal in table order. A base ending in two slashes with the path
// "/public" loses both and ends in a single "/public"; with an empty path the address ends without
// a slash. An empty base leaves just the path, and the portal is listed all the same.
std::vector<UsefulLink> useful_links(const core::Settings& settings)
{
    std::vector<UsefulLink> links;
    for (const auto& portal : kPortals) {
        // The test reads the first character of the key, so a portal without a setting needs an
        // empty string here, not a null pointer.
        std::string base = *portal.setting ? settings.link(portal.setting) : settings.hudu_url;
        // The fixed path supplies the only slash between base and path.
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        links.push_back({QString::fromUtf8(portal.name), QString::fromStdString(base + portal.path)});
    }
    return links;
}

QWidget* get_useful_links_view(shell::PageHost& window)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("useful_links_page"));
    auto* content = make_scroll_content(page);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        make_page_header(mi("dataset_linked", IconStyle::Outlined), QStringLiteral("Useful Links"), content));
    column->addWidget(
        make_text(QStringLiteral("Quick access to Velmor Computer systems."), 12, grey(400), false, content));
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* switch_row = new QHBoxLayout;
    switch_row->setSpacing(8);
    switch_row->addWidget(make_icon_label(mi("visibility_off", IconStyle::Outlined), 18, grey(400), content));
    switch_row->addWidget(
        make_text(QStringLiteral("Open links in a private/incognito window"), 13, grey(400), false, content));
    auto* incognito = new Switch(content);
    incognito->setObjectName(QStringLiteral("incognito_switch"));
    incognito->setAccessibleName(QStringLiteral("Open links in a private/incognito window"));
    // Shown on (the default) and held until the stored preference is read.
    incognito->setChecked(true);
    incognito->setEnabled(false);
    run_async(
        WorkKind::store, incognito, [] { return core::open_links_incognito(); },
        [incognito](bool on) {
            incognito->setChecked(on);
            incognito->setEnabled(true);
            QObject::connect(incognito, &QAbstractButton::toggled, incognito, [incognito](bool checked) {
                // A choice that could not be saved flips back.
                run_async(
                    WorkKind::store, incognito, [checked] { return core::set_open_links_incognito(checked); },
                    [incognito, checked](const core::ConfigChange& result) {
                        if (result.saved())
                            return;
                        const QSignalBlocker quiet(incognito);
                        incognito->setChecked(!checked);
                    });
            });
        });
    switch_row->addWidget(incognito);
    switch_row->addStretch();
    column->addLayout(switch_row);
    // A gap item of its own, so the column's spacing comes on both sides of it.
    auto* gap = new QWidget(content);
    gap->setObjectName(QStringLiteral("switch_gap"));
    gap->setFixedHeight(10);
    column->addWidget(gap);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    auto* file_server = make_row(mi("cloud_download", IconStyle::Outlined), QStringLiteral("Velmor File Server"),
                                 QStringLiteral("Browse & download in the File Downloads tab"),
                                 mi("chevron_right", IconStyle::Round), content);
    file_server->setObjectName(QStringLiteral("file_server_row"));
    // The jump replaces this page, so it runs after the click has returned.
    QObject::connect(file_server, &ListTile::clicked, page, [&window] {
        post_to(window.hostWidget(), [&window] { window.navigate(shell::PageId::file_downloads); });
    });
    rows->addWidget(file_server);
    for (const auto& link : useful_links(core::settings())) {
        auto* row = make_row(mi("link", IconStyle::Round), link.name, link.url, mi("open_in_new", IconStyle::Round),
                             content);
        row->setObjectName(QStringLiteral("link_row"));
        QObject::connect(row, &ListTile::clicked, page, [&window, url = link.url] { open_link(window, url); });
        rows->addWidget(row);
    }
    column->addLayout(rows);
    column->addStretch();
    return page;
}

}  // namespace voradoriva::ui::pages
