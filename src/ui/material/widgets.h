#pragma once

#include "icons.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace voradoriva::ui::material {

// Indeterminate circular progress indicator.
class ProgressRing : public QWidget {
public:
    explicit ProgressRing(int diameter = 32, int stroke = 4, QWidget* parent = nullptr);
    void setColor(const QColor& c);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    int m_stroke;
    int m_angle = 0;
    QColor m_color;
    QTimer m_timer;
};

// Draws one frame of the ring into `box` (the ring's whole square), for
// painters that draw rings without a widget per ring.
void paint_progress_ring(QPainter& painter, const QRect& box, int stroke, int angle, const QColor& color);

// The three kinds of button of the window, drawn by the theme's style as one
// pill shape: a text button (no fill), a raised one (filled, the main action
// of its group) and an outlined one (a grey line). A button given no kind is
// a text button when flat and a raised one otherwise.
enum class ButtonKind { Text, Raised, Outlined };
void set_button_kind(QPushButton* button, ButtonKind kind);
ButtonKind button_kind(const QPushButton* button);
// A new button of `kind`; an "&" in `text` marks a shortcut, as in Qt.
QPushButton* make_button(const QString& text, ButtonKind kind, QWidget* parent = nullptr);

// A button that can show a small ring in place of its icon while busy; busy
// also disables it.
class SpinnerButton : public QPushButton {
public:
    SpinnerButton(const QString& icon_name, const QString& text, QWidget* parent = nullptr);
    SpinnerButton(IconRef icon, const QString& text, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setIconColor(const QColor& c);
    void setLabel(const QString& text);
    QString label() const;

private:
    ProgressRing* m_ring;
    QLabel* m_icon;
    QLabel* m_label;
    QString m_icon_name;
    IconStyle m_icon_style = IconStyle::Filled;
    bool m_busy = false;
};

// Rounded card with optional border.
class Card : public QFrame {
public:
    explicit Card(QWidget* parent = nullptr);
    void setColors(const QColor& background, const QColor& border, int border_width = 1);
    void setRadius(int r);
    QColor borderColor() const { return m_border; }
    int borderWidth() const { return m_border_width; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_background;
    QColor m_border;
    int m_border_width = 0;
    int m_radius = 12;
};

// Short message at the bottom of a window, hidden after a few seconds.
class SnackBar : public QLabel {
public:
    explicit SnackBar(QWidget* window);
    void showMessage(const QString& text, int msec = 4000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QTimer m_hide;
};

// Convenience: a label with pixel size, colour and weight.
QLabel* make_text(const QString& text, int pixel_size, const QColor& color, bool bold = false,
                  QWidget* parent = nullptr);
// Labels made or styled here show plain text (no markup).
void style_text(QLabel* label, int pixel_size, const QColor& color, bool bold = false);
// Button text that shows `text` as it is: an "&" stays one instead of marking
// a keyboard shortcut.
QString escape_mnemonic(const QString& text);

// Fills `page` with a frameless scroll area and returns the widget that
// scrolls in it, for the caller to lay out.
QWidget* make_scroll_content(QWidget* page);

// The header row every page starts with: icon (28, grey 400) and title (24, bold).
QWidget* make_page_header(const QString& icon_name, const QString& title, QWidget* parent = nullptr);
QWidget* make_page_header(IconRef icon, const QString& title, QWidget* parent = nullptr);

}  // namespace voradoriva::ui::material
