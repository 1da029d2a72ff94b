#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>

namespace voradoriva::ui::pages {

class FileListView;

// Paints one folder row as a rounded tile: icon, name, the optional subtitle
// and the trailing part (the button; while a download runs, the busy ring and
// the Cancel button).
// Nothing but the rows on screen is ever painted.
class FileRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowGap = 6;  // space below each tile

    explicit FileRowDelegate(FileListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tile inside an item's rectangle (the gap below is not part of it).
    static QRect tile_rect(const QRect& item);
    // The trailing button's own click target within an item.
    QRect button_rect(const QRect& item) const;
    // Where the busy ring turns within an item: left of the Cancel button.
    QRect ring_rect(const QRect& item) const;

private:
    QSize button_size() const;

    FileListView& m_view;
    mutable QSize m_button_size;
    mutable QFont m_heights_font;
    mutable int m_heights[2] = {0, 0};  // without and with subtitle
};

// The list of the folder's rows. A click anywhere on a tile, on its trailing
// button, or Enter/Space on the current row calls `on_activate` with the row;
// a click on the Cancel button of a running download calls `on_cancel`. The
// Cancel button is also a stop of the Tab chain after its row, where
// Enter/Space press it, as a button in the row would be.
class FileListView : public QListView {
public:
    explicit FileListView(QWidget* parent = nullptr);

    std::function<void(const QModelIndex&)> on_activate;
    std::function<void(const QModelIndex&)> on_cancel;

    // Turns the rings of busy rows while any download runs.
    void set_busy_animation(bool running);
    int ring_angle() const { return m_ring_angle; }
    // The row whose trailing button is under the mouse, if any.
    QModelIndex hovered_button() const { return m_hovered_button; }
    // Whether the keyboard focus is on the Cancel button of `index`'s running download.
    bool cancel_has_focus(const QModelIndex& index) const;
    // The tooltip of the trailing button at a point of the viewport, or empty.
    QString tooltip_at(const QPoint& pos) const;
    // A listing has just been shown: presses are ignored for the double-click
    // interval, so the rest of a double click on the previous listing does
    // not open what now lies under the mouse. The property "settling" says so.
    void listing_shown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // The row at `pos` when `pos` is on its tile.
    QModelIndex tile_at(const QPoint& pos) const;
    bool on_button(const QModelIndex& index, const QPoint& pos) const;
    void set_hovered_button(const QModelIndex& index);
    bool current_is_running() const;
    void set_cancel_focus(bool on);

    FileRowDelegate* m_delegate;
    QPersistentModelIndex m_pressed;
    bool m_pressed_on_button = false;
    QPersistentModelIndex m_hovered_button;
    bool m_cancel_focus = false;  // on the current row's Cancel button
    QTimer m_ring_timer;
    int m_ring_angle = 0;
    QTimer m_settle_timer;
};

}  // namespace voradoriva::ui::pages
