#pragma once

#include "ui/material/widgets.h"

#include <QColor>
#include <QLayout>
#include <QPushButton>
#include <QString>

#include <functional>
#include <vector>

class QDialog;

namespace voradoriva::ui::pages {

// Colours of the file downloads page beyond the shared palette.
inline QColor red_accent() { return QColor(0xFF, 0x52, 0x52); }   // red accent 200
inline QColor blue_200() { return QColor(0x90, 0xCA, 0xF9); }

// Lays its items out in a row that wraps onto further lines.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_spacing;
};

// A rounded card that reports a click anywhere on it.
class ClickableCard : public material::Card {
public:
    explicit ClickableCard(QWidget* parent = nullptr);
    std::function<void()> on_click;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A flat button showing only its text.
QPushButton* make_text_button(const QString& text, const QColor& color, bool bold, const QMargins& padding,
                              QWidget* parent = nullptr);

// The animation dialog the page shows for the program's own executable.
QDialog* make_easter_egg_dialog(QWidget* window, const QString& gif_path);

// Asks before emptying the download folder; `on_delete` runs after "Delete".
void open_clear_downloads_dialog(QWidget* window, const QString& folder, std::function<void()> on_delete);

}  // namespace voradoriva::ui::pages
