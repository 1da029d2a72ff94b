#include "deployment_selection.h"

#include "core/resources.h"
#include "deployment_widgets.h"
#include "ui/material/flow_layout.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace voradoriva::ui::pages::deployment {

using namespace material;

namespace {

constexpr int kTileWidth = 80;
constexpr int kIconSize = 30;
constexpr int kTweakNoteIndent = 32;  // a checkbox's box and gap: the note starts under its label
const QColor kSearchBackground(0x1E, 0x1E, 0x1E);

QVBoxLayout* column_layout(QWidget* widget, int spacing, int margin = 0)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

QWidget* heading(const char* icon, const QString& title, QWidget* parent)
{
    return make_page_header(QString::fromLatin1(icon), title, parent);
}

// Fits the picture into 30 by 30 while keeping its shape, so 60 by 30 becomes 30 by 15. A picture
// that cannot be loaded comes back null, and the tile's fixed-size label then stays blank without
// shifting the caption.
QPixmap tile_icon(const core::CatalogEntry& entry)
{
    QPixmap pixmap(QString::fromStdString(core::get_resource_path("assets/" + entry.icon_path)));
    if (pixmap.isNull())
        return pixmap;
    return pixmap.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Raised buttons as wide as their content.
void fit_width(QPushButton* button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(36);
    // Reads the size hint of the button's own layout, so the button must have one and its content
    // must be set before this call. The width is then fixed and does not follow later text
    // changes.
    button->setFixedWidth(button->layout()->sizeHint().width());
}

}  // namespace

ProgramTile::ProgramTile(const core::CatalogEntry& entry, QWidget* parent) : QWidget(parent), m_entry(entry)
{
    setFixedWidth(kTileWidth);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString::fromStdString(entry.name));
    auto* column = column_layout(this, 4, 10);

    auto* icon = new QLabel(this);
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(tile_icon(entry));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* caption = make_text(QString::fromStdString(entry.name), 10, on_surface(), true, this);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setWordWrap(true);
    caption->setFixedWidth(kTileWidth - 20);
    column->addWidget(caption, 0, Qt::AlignHCenter);

    // The box sits at the tile's foot: the row stretches its tiles to one
    // height, so one-line and two-line names keep the boxes on one line.
    column->addStretch(1);
    m_box = new MaterialCheckBox(QString(), this);
    m_box->setAccessibleName(QString::fromStdString(entry.name));
    column->addWidget(m_box, 0, Qt::AlignHCenter);
    connect(m_box, &QCheckBox::clicked, this, [this] {
        if (m_on_user_toggle)
            m_on_user_toggle();
    });
}

void ProgramTile::paintEvent(QPaintEvent*)
{
    if (!m_hovered && !m_pressed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(with_opacity(Qt::white, m_pressed ? 0.10 : 0.05));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void ProgramTile::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class, and only the left one can arm the tile.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void ProgramTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Kept before the flag is cleared, since the test below needs to know whether the press began
    // on this tile.
    const bool was_pressed = m_pressed;
    m_pressed = false;
    update();
    // A release counts as a click only inside the tile: press, drag to x = 90 on the 80 pixel wide
    // tile and let go, and nothing toggles.
    if (!was_pressed || !rect().contains(event->position().toPoint()))
        return;
    // setChecked() does not emit clicked, so the handler is called by hand. It runs after the
    // change because it reads the new state.
    m_box->setChecked(!m_box->isChecked());
    if (m_on_user_toggle)
        m_on_user_toggle();
}

void ProgramTile::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void ProgramTile::leaveEvent(QEvent*)
{
    m_hovered = false;
    // Leaving also disarms the tile, so a release without a new press does nothing.
    m_pressed = false;
    update();
}

// The header comes first because it creates the Uncheck All button, which update_uncheck_all()
// uses. The programs column is built before the tweaks column, and that sets the order of the
// search groups.
DeploymentSelection::DeploymentSelection(QWidget* parent) : QWidget(parent)
{
    m_filter_timer.setSingleShot(true);
    m_filter_timer.setInterval(std::chrono::milliseconds(200));
    connect(&m_filter_timer, &QTimer::timeout, this, [this] { apply_filter(m_pending_filter); });

    auto* root = column_layout(this, 0);
    root->addWidget(build_header());

    auto* scroll = make_vertical_scroll(this);
    auto* content = new QWidget(scroll);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(build_programs_column(), 1, Qt::AlignTop);
    row->addWidget(make_divider(Qt::Vertical, content));
    row->addWidget(build_tweaks_column(), 1, Qt::AlignTop);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    update_uncheck_all();
}

void DeploymentSelection::keepBottomFree(int height) { layout()->setContentsMargins(0, 0, 0, height); }

QWidget* DeploymentSelection::build_header()
{
    auto* header = new QWidget(this);
    auto* column = column_layout(header, 0);

    // A narrow window wraps the row instead of pressing its buttons together.
    auto* preset_row = new QWidget(header);
    auto* presets = new FlowLayout(preset_row, 10);
    presets->setContentsMargins(20, 10, 20, 0);
    auto* presets_label = make_text(QStringLiteral("Presets:"), 16, grey(400), true, preset_row);
    presets->addWidget(presets_label);
    const auto& names = core::PRESETS_LIST();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        auto* button = new SpinnerButton(
            QString(), QStringLiteral("%1 (F%2)").arg(QString::fromStdString(name)).arg(i + 1), preset_row);
        fit_width(button);
        connect(button, &QPushButton::clicked, this, [this, name] { apply_preset(name); });
        presets->addWidget(button);
        m_preset_buttons.push_back(button);
    }
    m_uncheck_all = new SpinnerButton(mi("dangerous"), QStringLiteral("Uncheck All (ESC)"), preset_row);
    m_uncheck_all->setIconColor(red_accent_400());
    fit_width(m_uncheck_all);
    connect(m_uncheck_all, &QPushButton::clicked, this, [this] { uncheck_all(); });
    presets->addWidget(m_uncheck_all);
    // Lines are top-aligned: the label takes a button's height to sit on its text line.
    presets_label->setFixedHeight(m_uncheck_all->sizeHint().height());
    presets_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(preset_row);

    auto* search_row = new QHBoxLayout;
    search_row->setContentsMargins(20, 10, 20, 10);
    auto* box = new Card(header);
    box->setColors(kSearchBackground, Qt::transparent, 0);
    box->setRadius(20);
    auto* inside = new QHBoxLayout(box);
    inside->setContentsMargins(15, 10, 15, 10);
    inside->setSpacing(10);
    inside->addWidget(make_icon_label(mi("search"), 22, grey(400), box));
    m_search = new QLineEdit(box);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search..."));
    QFont font = m_search->font();
    font.setPixelSize(19);
    m_search->setFont(font);
    QPalette sp = m_search->palette();
    sp.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(sp);
    inside->addWidget(m_search, 1);
    m_clear = new QToolButton(box);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(make_icon(mi("close"), 18, grey(400)));
    m_clear->setIconSize(QSize(18, 18));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { padding: 0; border: none; }"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setToolTip(QStringLiteral("Clear"));
    inside->addWidget(m_clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { filter_results(text); });
    connect(m_clear, &QToolButton::clicked, this, [this] { clear_search(); });
    search_row->addWidget(box);
    column->addLayout(search_row);
    return header;
}

// Makes one group widget per category and leaves the filling to add_entries, which differs between
// programs and tweaks. The search record is passed by reference and moved into m_search_groups
// right after the call, so the callback must not keep the reference.
QWidget* DeploymentSelection::build_section(const char* icon, const QString& title, const core::CatalogTable& table,
                                            int entry_spacing, const EntryAdder& add_entries)
{
    auto* section = new QWidget(this);
    auto* column = column_layout(section, 10, 20);
    column->addWidget(heading(icon, title, section));
    for (const auto& category : table) {
        auto* group = new QWidget(section);
        auto* group_column = column_layout(group, entry_spacing);
        group_column->addWidget(make_text(QString::fromStdString(category.name), 18, grey(400), false, group));
        SearchGroup search{category.name, group, {}};
        add_entries(category, group, group_column, search);
        column->addWidget(group);
        m_search_groups.push_back(std::move(search));
    }
    column->addStretch();
    return section;
}

// Registers one entry for selection and for search. Only the address of the catalogue entry is
// stored, so the entry must outlive this widget. For a program the control is the whole tile; for
// a tweak it is the check box itself.
void DeploymentSelection::add_entry(std::vector<Entry>& list, const core::CatalogEntry& entry, QCheckBox* box,
                                    QWidget* control, SearchGroup& search)
{
    list.push_back({&entry, box, control});
    // Stored in lower case to match the lowered filter text, which makes the search ignore case.
    search.entries.emplace_back(QString::fromStdString(entry.name).toLower(), control);
    // toggled fires for changes by the user and by code alike, so the Uncheck All button follows
    // both.
    connect(box, &QCheckBox::toggled, this, [this] { update_uncheck_all(); });
}

QWidget* DeploymentSelection::build_programs_column()
{
    QWidget* section = build_section(
        mi("apps"), QStringLiteral("Programs"), core::PROGRAMS(), 10,
        [this](const core::CatalogCategory& category, QWidget* group, QVBoxLayout* column, SearchGroup& search) {
            auto* tiles = new QWidget(group);
            auto* flow = new material::FlowLayout(tiles, 20);
            flow->setLinePlacement(material::FlowLayout::LinePlacement::fill);
            for (const auto& entry : category.entries) {
                auto* tile = new ProgramTile(entry, tiles);
                flow->addWidget(tile);
                add_entry(m_programs, entry, tile->checkBox(), tile, search);
                if (!entry.exclusive_group.empty())
                    m_exclusive_groups[entry.exclusive_group].push_back(tile->checkBox());
            }
            column->addWidget(tiles);
        });
    // Handlers look entries up by index, once the list no longer grows.
    for (std::size_t i = 0; i < m_programs.size(); ++i)
        static_cast<ProgramTile*>(m_programs[i].control)->setUserToggleHandler([this, i] {
            on_program_changed_by_user(m_programs[i]);
        });
    return section;
}

QWidget* DeploymentSelection::build_tweaks_column()
{
    return build_section(
        mi("tune"), QStringLiteral("Tweaks"), core::TWEAKS(), 5,
        [this](const core::CatalogCategory& category, QWidget* group, QVBoxLayout* column, SearchGroup& search) {
            for (const auto& entry : category.entries) {
                // The box, and under it while a search shows results, what the tweak does.
                auto* item = new QWidget(group);
                auto* item_column = column_layout(item, 0);
                auto* box = new MaterialCheckBox(QString::fromStdString(entry.name), item);
                const QString description = QString::fromStdString(entry.description);
                box->setToolTip(description);
                item_column->addWidget(box);
                auto* note = make_text(description, 12, grey(500), false, item);
                note->setWordWrap(true);
                note->setContentsMargins(kTweakNoteIndent, 0, 0, 4);
                note->hide();
                item_column->addWidget(note);
                m_tweak_notes.push_back(note);
                column->addWidget(item);
                add_entry(m_tweaks, entry, box, item, search);
            }
        });
}

// Keeps one program of an exclusive group checked when the user picks another: with A checked,
// checking B unchecks A. Unchecking does nothing here, so a group may have no choice at all.
// apply_preset() and check_ids() set the boxes directly and do not pass through this rule.
void DeploymentSelection::on_program_changed_by_user(const Entry& changed)
{
    if (!changed.box->isChecked() || changed.entry->exclusive_group.empty())
        return;
    for (QCheckBox* other : m_exclusive_groups[changed.entry->exclusive_group])
        if (other != changed.box && other->isChecked())
            other->setChecked(false);
}

// Replaces the selection rather than adding to it: entries outside the preset are unchecked,
// including those the search hides. A name that no entry lists therefore clears everything.
void DeploymentSelection::apply_preset(const std::string& preset)
{
    for (const auto* list : {&m_programs, &m_tweaks})
        for (const Entry& e : *list) {
            const auto& presets = e.entry->presets;
            e.box->setChecked(std::find(presets.begin(), presets.end(), preset) != presets.end());
        }
    update_uncheck_all();
}

void DeploymentSelection::uncheck_all()
{
    for (const auto* list : {&m_programs, &m_tweaks})
        for (const Entry& e : *list)
            e.box->setChecked(false);
    update_uncheck_all();
}

// Adds to the current selection and returns how many entries matched, not how many changed: a box
// that was already checked counts too. Ids without an entry are ignored, so two ids of which one
// is known return 1.
int DeploymentSelection::check_ids(const std::set<std::string>& ids)
{
    int count = 0;
    for (const auto* list : {&m_programs, &m_tweaks})
        for (const Entry& e : *list)
            if (ids.count(e.entry->id)) {
                e.box->setChecked(true);
                ++count;
            }
    update_uncheck_all();
    return count;
}

void DeploymentSelection::filter_results(const QString& text)
{
    // Typing "a" and then "ab" within 200 ms leads to a single filter run, with "ab".
    m_pending_filter = text.toLower();
    m_filter_timer.start();  // restarting drops the filter that was waiting
}

void DeploymentSelection::apply_filter(const QString& lowered)
{
    ++m_filter_runs;
    for (const SearchGroup& group : m_search_groups) {
        bool any = false;
        for (const auto& [name, control] : group.entries) {
            const bool visible = name.contains(lowered);
            control->setVisible(visible);
            any = any || visible;
        }
        group.container->setVisible(any);
    }
    for (QLabel* note : m_tweak_notes)
        note->setVisible(!lowered.isEmpty());
}

void DeploymentSelection::clear_search()
{
    // Stopped first, or a filter still waiting from earlier typing could run after the list was
    // reset.
    m_filter_timer.stop();
    {
        // Emptying the field must not queue another delayed filter.
        QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_pending_filter.clear();
    // Run directly, so the full list is back without the typing delay.
    apply_filter(QString());
}

void DeploymentSelection::update_uncheck_all()
{
    m_uncheck_all->setVisible(checkedProgramCount() + checkedTweakCount() > 0);
}

int DeploymentSelection::count_checked(const std::vector<Entry>& entries)
{
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.box->isChecked(); }));
}

int DeploymentSelection::checkedProgramCount() const { return count_checked(m_programs); }

int DeploymentSelection::checkedTweakCount() const { return count_checked(m_tweaks); }

std::vector<std::string> DeploymentSelection::checkedIds() const
{
    std::vector<std::string> ids;
    for (const core::CatalogEntry* entry : selectedEntries())
        ids.push_back(entry->id);
    return ids;
}

// Gives programs before tweaks, each in catalogue order and not in the order they were checked;
// checkedIds() inherits this order. The pointers refer to the catalogue's entries and are not
// owned by the caller.
std::vector<const core::CatalogEntry*> DeploymentSelection::selectedEntries() const
{
    std::vector<const core::CatalogEntry*> entries;
    for (const auto* list : {&m_programs, &m_tweaks})
        for (const Entry& e : *list)
            if (e.box->isChecked())
                entries.push_back(e.entry);
    return entries;
}

// Returns a pointer into one of the entry lists, or null for an unknown id. It stays valid because
// the lists no longer grow after construction.
const DeploymentSelection::Entry* DeploymentSelection::find(const std::string& id) const
{
    for (const auto* list : {&m_programs, &m_tweaks})
        for (const Entry& e : *list)
            if (e.entry->id == id)
                return &e;
    return nullptr;
}

QCheckBox* DeploymentSelection::checkBox(const std::string& id) const
{
    const Entry* e = find(id);
    return e ? e->box : nullptr;
}

// Searches the programs only, since the cast holds just for their controls; the id of a tweak
// gives null.
ProgramTile* DeploymentSelection::tile(const std::string& id) const
{
    for (const Entry& e : m_programs)
        if (e.entry->id == id)
            return static_cast<ProgramTile*>(e.control);
    return nullptr;
}

QWidget* DeploymentSelection::entryWidget(const std::string& id) const
{
    const Entry* e = find(id);
    return e ? e->control : nullptr;
}

// Both columns share one list with programs first, so a name used in both finds the programs'
// group.
QWidget* DeploymentSelection::categoryGroup(const std::string& category) const
{
    for (const SearchGroup& group : m_search_groups)
        if (group.category == category)
            return group.container;
    return nullptr;
}

}  // namespace voradoriva::ui::pages::deployment
