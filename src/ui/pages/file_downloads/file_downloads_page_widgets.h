#pragma once

#include "ui/material/flow_layout.h"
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
inline QColor red_accent() { return QColor(0xFF, 0x52, 0x52); }  // red accent 200
inline QColor blue_200() { return QColor(0x90, 0xCA, 0xF9); }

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
