/*
 * Draws the folder's rows and turns mouse and keyboard input into two callbacks, on_activate and
 * on_cancel. The rows are painted by the delegate rather than being widgets, so the same rectangle
 * functions serve painting, hit testing and tooltips and have to stay in agreement. A mouse click
 * is assembled from a press remembered by the view and a release on the same tile. Keyboard focus
 * has a second stop inside a running row, its Cancel button, kept as a flag in the view. Timers
 * drive the rings and a short pause after a new listing.
 */
#include "file_list_view.h"

#include "file_downloads_page_widgets.h"
#include "file_list_model.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QToolTip>

namespace voradoriva::ui::pages {

using namespace material;

namespace {

// The tile's inner layout: margins, the gaps between icon, texts and
// trailing part, and the sizes of its pieces.
constexpr int kPadLeft = 16;
constexpr int kPadRight = 8;
constexpr int kPadVertical = 8;
constexpr int kGap = 16;
constexpr int kIconSize = 24;
constexpr int kRingSize = 18;
constexpr int kRingStroke = 2;
constexpr int kTitlePx = 15;
constexpr int kSubtitlePx = 11;
constexpr int kTextGap = 2;
constexpr int kRadius = 10;

QFont sized(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

QString glyph(const QString& icon)
{
    // A handful of icons, each looked up once.
    static QHash<QString, QString> glyphs;
    auto it = glyphs.find(icon);
    if (it == glyphs.end())
        it = glyphs.insert(icon, icon_glyph(icon, IconStyle::Outlined));
    return *it;
}

enum class Trailing { folder, file, cancel };

QIcon trailing_icon(Trailing kind)
{
    // The icons are function statics, so they are made on the first paint or measurement, when the
    // application object exists, and are then shared by all rows.
    static const QIcon folder = make_icon(mi("chevron_right", IconStyle::Outlined), 24, grey(400));
    static const QIcon file = make_icon(mi("download", IconStyle::Outlined), 24, blue_accent_200());
    static const QIcon cancel = make_icon(mi("close", IconStyle::Outlined), 24, red_accent_400());
    return kind == Trailing::folder ? folder : kind == Trailing::file ? file : cancel;
}

QStyleOptionToolButton button_option(const QWidget* view, const QRect& rect, Trailing kind, bool hovered)
{
    QStyleOptionToolButton opt;
    opt.initFrom(view);
    opt.rect = rect;
    opt.icon = trailing_icon(kind);
    opt.iconSize = QSize(kIconSize, kIconSize);
    opt.toolButtonStyle = Qt::ToolButtonIconOnly;
    opt.subControls = QStyle::SC_ToolButton;
    // Assigning the state replaces what initFrom took from the view; otherwise the list's own
    // hover or focus would show on the button of every row.
    opt.state = QStyle::State_Enabled | QStyle::State_AutoRaise;
    opt.state &= ~QStyle::State_HasFocus;
    if (hovered) {
        opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        opt.activeSubControls = QStyle::SC_ToolButton;
    }
    return opt;
}

}  // namespace

FileRowDelegate::FileRowDelegate(FileListView& view) : QStyledItemDelegate(&view), m_view(view) {}

// Measured once and kept. The folder, file and cancel buttons use the same icon size, so one
// measurement serves them all.
QSize FileRowDelegate::button_size() const
{
    if (!m_button_size.isValid()) {
        QStyleOptionToolButton opt = button_option(&m_view, QRect(), Trailing::file, false);
        m_button_size = m_view.style()->sizeFromContents(QStyle::CT_ToolButton, &opt, opt.iconSize, nullptr);
    }
    return m_button_size;
}

// The gap between rows belongs to the item but not to the tile, so it is left unpainted and takes
// no clicks.
QRect FileRowDelegate::tile_rect(const QRect& item) { return item.adjusted(0, 0, 0, -kRowGap); }

QRect FileRowDelegate::button_rect(const QRect& item) const
{
    const QRect tile = tile_rect(item);
    const QSize size = button_size();
    // QRect::right() is the last pixel inside, hence the + 1. With a tile 400 wide starting at 0
    // and a button 40 wide, left is 399 - 8 - 40 + 1 = 352, which leaves pixels 392 to 399 as the
    // right padding.
    return QRect(tile.right() - kPadRight - size.width() + 1, tile.center().y() - size.height() / 2 + 1, size.width(),
                 size.height());
}

QRect FileRowDelegate::ring_rect(const QRect& item) const
{
    const QRect tile = tile_rect(item);
    const QRect button = button_rect(item);
    // Continuing that example, the ring starts at 352 - 16 - 18 = 318 and ends at 335, 16 pixels
    // before the button. The horizontal place depends only on the item's right edge, which the
    // ring timer relies on.
    return QRect(button.left() - kGap - kRingSize, tile.center().y() - kRingSize / 2 + 1, kRingSize, kRingSize);
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Called for every row of the folder when the view lays them out: the two
    // heights a row can have are measured once.
    if (m_heights_font != option.font || m_heights[0] == 0) {
        m_heights_font = option.font;
        const int title = QFontMetrics(sized(option.font, kTitlePx)).height();
        const int subtitle = kTextGap + QFontMetrics(sized(option.font, kSubtitlePx)).height();
        for (int with_subtitle : {0, 1}) {
            // The tallest of icon, text block and button decides. With a title 20 high, a subtitle
            // 15 high and a button 32 high, the content is 32 without a subtitle and 20 + 2 + 15 =
            // 37 with one; padding and row gap are then added.
            const int content = std::max({kIconSize, title + with_subtitle * subtitle, button_size().height()});
            m_heights[with_subtitle] = kPadVertical + content + kPadVertical + kRowGap;
        }
    }
    const bool with_subtitle = !index.data(SubtitleRole).toString().isEmpty();
    // The width follows the view; only the height matters here.
    return QSize(kPadLeft + kIconSize + kGap + kGap + button_size().width() + kPadRight, m_heights[with_subtitle]);
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect tile = tile_rect(option.rect);
    const bool is_dir = index.data(IsDirRole).toBool();
    // Folders are never drawn as busy, even when a running download has the same name.
    const bool busy = !is_dir && index.data(BusyRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(with_opacity(Qt::white, 0.05));
    painter->drawRoundedRect(QRectF(tile), kRadius, kRadius);
    const bool cancel_focus = m_view.cancel_has_focus(index);
    // The keyboard focus is shown in one place at a time, as an outline of the tile or as a circle
    // on its Cancel button.
    if ((option.state & QStyle::State_HasFocus) && !cancel_focus) {
        painter->setPen(QPen(with_opacity(primary(), 0.6), 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on its path, so moving in by half a pixel keeps the one-pixel line
        // within the tile.
        painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

    const QRect icon(tile.left() + kPadLeft, tile.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
    painter->setFont(icon_font(kIconSize, IconStyle::Outlined));
    painter->setPen(is_dir ? amber_400() : blue_200());
    painter->drawText(icon, Qt::AlignCenter, glyph(index.data(IconRole).toString()));

    // Trailing part: the button; while busy the Cancel button with the ring before it.
    const QRect trailing = busy ? ring_rect(option.rect) : button_rect(option.rect);
    if (busy)
        paint_progress_ring(*painter, trailing, kRingStroke, m_view.ring_angle(), primary());
    const bool hovered = m_view.hovered_button() == index;
    const Trailing kind = busy ? Trailing::cancel : is_dir ? Trailing::folder : Trailing::file;
    QStyleOptionToolButton opt = button_option(&m_view, button_rect(option.rect), kind, hovered);
    m_view.style()->drawComplexControl(QStyle::CC_ToolButton, &opt, painter, &m_view);
    if (cancel_focus) {
        painter->setPen(QPen(primary(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRectF(opt.rect).adjusted(2, 2, -2, -2));
    }

    // Names are the server's text: drawn as they are, never as markup or mnemonics.
    const int text_left = icon.right() + 1 + kGap;
    // In a 400 wide tile the icon ends at 39 and the text starts at 56. With the button at 352
    // that leaves 352 - 16 - 56 = 280 pixels, and 246 while the ring at 318 comes first. A very
    // narrow view gives 0 instead of a negative width.
    const int text_width = std::max(0, trailing.left() - kGap - text_left);
    const QFont title_font = sized(option.font, kTitlePx);
    const QFont subtitle_font = sized(option.font, kSubtitlePx);
    const QString subtitle = index.data(SubtitleRole).toString();
    const int title_height = QFontMetrics(title_font).height();
    const int subtitle_height = subtitle.isEmpty() ? 0 : kTextGap + QFontMetrics(subtitle_font).height();
    // Title and subtitle are centred as one block: in a tile 53 high with 20 for the title and 17
    // for the subtitle and its gap, the text starts 8 below the top.
    int y = tile.top() + (tile.height() - title_height - subtitle_height) / 2;
    painter->setFont(title_font);
    painter->setPen(on_surface());
    const QString title = QFontMetrics(title_font).elidedText(index.data().toString(), Qt::ElideRight, text_width);
    painter->drawText(QRect(text_left, y, text_width, title_height), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!subtitle.isEmpty()) {
        y += title_height + kTextGap;
        painter->setFont(subtitle_font);
        painter->setPen(grey(500));
        painter->drawText(QRect(text_left, y, text_width, subtitle_height - kTextGap), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(subtitle_font).elidedText(subtitle, Qt::ElideRight, text_width));
    }
    painter->restore();
}

FileListView::FileListView(QWidget* parent) : QListView(parent), m_delegate(new FileRowDelegate(*this))
{
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    // Like the buttons the rows replace: reached with Tab, not focused by a click.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events arrive only while a mouse button is held, and the hover
    // highlight would not follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_settle_timer.setSingleShot(true);
    connect(&m_settle_timer, &QTimer::timeout, this, [this] { setProperty("settling", false); });
    m_ring_timer.setInterval(16);
    connect(&m_ring_timer, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms makes a full turn in 45 ticks, about 0.72 seconds.
        m_ring_angle = (m_ring_angle + 8) % 360;
        // The rings share one column at the right end of the tiles.
        const QRect column = m_delegate->ring_rect(QRect(0, 0, viewport()->width(), kRingSize + 2 * kPadVertical));
        // Only the left edge and width of the computed rectangle are used; the strip runs over the
        // full height of the viewport, so no rows need to be looked up on each tick.
        viewport()->update(QRect(column.left(), 0, column.width(), viewport()->height()));
    });
}

void FileListView::set_busy_animation(bool running)
{
    // An active timer is left alone, since starting it again would begin its interval anew. The
    // repaint below also happens on stopping, which clears the last rings.
    if (running && !m_ring_timer.isActive())
        m_ring_timer.start();
    else if (!running)
        m_ring_timer.stop();
    viewport()->update();
}

QModelIndex FileListView::tile_at(const QPoint& pos) const
{
    // indexAt also answers for the gap under a tile, so the position is checked against the tile
    // itself.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !FileRowDelegate::tile_rect(visualRect(index)).contains(pos))
        return {};
    return index;
}

bool FileListView::on_button(const QModelIndex& index, const QPoint& pos) const
{
    return index.isValid() && m_delegate->button_rect(visualRect(index)).contains(pos);
}

QString FileListView::tooltip_at(const QPoint& pos) const
{
    const QModelIndex index = tile_at(pos);
    // The arrow on a folder gets no tooltip, and neither does the rest of a tile outside its
    // button.
    if (on_button(index, pos) && !index.data(IsDirRole).toBool())
        return index.data(BusyRole).toBool() ? QStringLiteral("Cancel") : QStringLiteral("Download & run");
    return {};
}

void FileListView::set_hovered_button(const QModelIndex& index)
{
    if (index == m_hovered_button)
        return;
    // The row losing the highlight and the row gaining it both need a repaint, as each draws its
    // button from m_hovered_button.
    if (m_hovered_button.isValid())
        viewport()->update(visualRect(m_hovered_button));
    m_hovered_button = index;
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void FileListView::listing_shown()
{
    // A press remembered from the previous listing must not be completed by a release on a new
    // row. For one double-click interval mousePressEvent also ignores new presses; the "settling"
    // property mirrors that pause, and the keyboard is not held back by it.
    m_pressed = QModelIndex();
    setProperty("settling", true);
    m_settle_timer.start(QApplication::doubleClickInterval());
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    const bool counts = event->button() == Qt::LeftButton && !m_settle_timer.isActive();
    // An invalid index means no click is under way: another mouse button, a press during the
    // pause, or a press outside the tiles.
    m_pressed = counts ? tile_at(event->position().toPoint()) : QModelIndex();
    m_pressed_on_button = on_button(m_pressed, event->position().toPoint());
    QListView::mousePressEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex released = tile_at(pos);
    const bool click = event->button() == Qt::LeftButton && released.isValid() && released == m_pressed;
    // Cancelling needs both press and release on the button of a running file. Any other click on
    // the tile, including one on the button of an idle row, goes to on_activate.
    const bool cancel = click && m_pressed_on_button && on_button(released, pos) &&
                        !released.data(IsDirRole).toBool() && released.data(BusyRole).toBool();
    m_pressed = QModelIndex();
    // The base class finishes with the event before the callbacks run, because opening a folder
    // from a callback can replace the rows.
    QListView::mouseReleaseEvent(event);
    if (cancel) {
        // A cancel click without a handler does nothing; it does not fall through to on_activate.
        if (on_cancel)
            on_cancel(released);
    } else if (click && on_activate) {
        on_activate(released);
    }
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no click: the first one has opened
    // a folder or started a download, and this one would act on what follows.
    m_pressed = QModelIndex();
    event->accept();
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = tile_at(pos);
    set_hovered_button(on_button(index, pos) ? index : QModelIndex());
    QListView::mouseMoveEvent(event);
}

bool FileListView::current_is_running() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && !current.data(IsDirRole).toBool() && current.data(BusyRole).toBool();
}

bool FileListView::cancel_has_focus(const QModelIndex& index) const
{
    // The flag alone is not enough: the download may end while it is set, and then the focus
    // outline returns to the tile.
    return m_cancel_focus && hasFocus() && index == currentIndex() && current_is_running();
}

void FileListView::set_cancel_focus(bool on)
{
    if (on == m_cancel_focus)
        return;
    m_cancel_focus = on;
    setProperty("cancelFocus", on);
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

bool FileListView::focusNextPrevChild(bool next)
{
    // Tab goes from a running row to its Cancel button before it leaves the
    // list; Shift+Tab comes back.
    if (hasFocus() && current_is_running() && next != m_cancel_focus) {
        set_cancel_focus(next);
        return true;
    }
    // Reached by Tab from the Cancel button, by Shift+Tab from the row itself, and by either key
    // when the current row is not running. The flag is cleared so that coming back starts at the
    // row.
    set_cancel_focus(false);
    return QListView::focusNextPrevChild(next);
}

void FileListView::focusOutEvent(QFocusEvent* event)
{
    set_cancel_focus(false);
    QListView::focusOutEvent(event);
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The flag belongs to the row that was current, so moving with the arrow keys lands on the
    // next row and not on its Cancel button.
    set_cancel_focus(false);
    QListView::currentChanged(current, previous);
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_cancel_focus) {
            // A download that has ended meanwhile has no Cancel to press, and
            // the key must not start it again.
            const bool running = current_is_running();
            // Whether the download runs is read before the flag is cleared, and the flag is
            // cleared before on_cancel so the handler finds the focus back on the row.
            set_cancel_focus(false);
            if (running && on_cancel)
                on_cancel(currentIndex());
            return;
        }
        // With no current row or no handler, the key goes on to the base class like any other.
        if (currentIndex().isValid() && on_activate) {
            on_activate(currentIndex());
            return;
        }
        break;
    default: break;
    }
    QListView::keyPressEvent(event);
}

bool FileListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tooltip_at(help->pos());
        // The button's rectangle is handed to the tooltip so that it disappears once the pointer
        // leaves the button. Returning true keeps the base class from showing a tooltip of its
        // own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(),
                               m_delegate->button_rect(visualRect(indexAt(help->pos()))));
        return true;
    }
    // No move event follows once the pointer is outside the viewport, so the highlight has to be
    // dropped here. The event still goes on to the base class.
    case QEvent::Leave: set_hovered_button(QModelIndex()); break;
    default: break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace voradoriva::ui::pages
