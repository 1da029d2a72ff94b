/*
 * Gives a frameless dialog its own rounded card and a layout of title, content and actions.
 * lay_out_frame() has to run before content or actions are used, because both hang on the outer
 * layout it creates. The dialog's size then follows that layout, and each resize while visible
 * centres the card over the window again.
 */
#include "window_dialog.h"

#include "ui/material/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace voradoriva::ui::material {

WindowDialog::WindowDialog(QWidget* parent, int corner_radius)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_radius(corner_radius), m_card(card_background())
{
    // Without it the corners outside the rounded card would be filled instead of showing what lies
    // behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

void WindowDialog::lay_out_frame(const QString& title)
{
    m_outer = new QVBoxLayout(this);
    // The card follows its content: it grows and shrinks with what shows.
    m_outer->setSizeConstraint(QLayout::SetFixedSize);
    m_outer->setContentsMargins(24, 20, 24, 16);
    m_outer->setSpacing(16);
    if (!title.isEmpty()) {
        setWindowTitle(title);
        m_title = make_text(title, 20, on_surface(), false, this);
        m_title->setObjectName(QStringLiteral("dialogTitle"));
        m_outer->addWidget(m_title);
    }
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    m_outer->addLayout(m_content);
}

QString WindowDialog::title() const { return m_title ? m_title->text() : QString(); }

QHBoxLayout* WindowDialog::frameActions()
{
    if (!m_actions) {
        m_actions = new QHBoxLayout;
        m_actions->setSpacing(8);
        // The stretch comes first and takes up the free width, which pushes later buttons to the
        // right.
        m_actions->addStretch();
        m_outer->addLayout(m_actions);
    }
    return m_actions;
}

QPushButton* WindowDialog::add_frame_action(const QString& text, ButtonKind kind)
{
    QPushButton* button = make_button(text, kind, this);
    frameActions()->addWidget(button);
    return button;
}

void WindowDialog::setCardColor(const QColor& color)
{
    m_card = color;
    update();
}

void WindowDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A card that grows or shrinks while open stays centred over the window,
    // so it does not reach past its bottom.
    if (isVisible() && parentWidget()) {
        const QWidget* window = parentWidget()->window();
        // With the window's centre at (500, 400) and a card of 300 by 200, whose own centre is
        // (149, 99), the card moves to (351, 301).
        move(window->mapToGlobal(window->rect().center()) - rect().center());
    }
}

void WindowDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(material::grey(800), 1));
    painter.setBrush(m_card);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

}  // namespace voradoriva::ui::material
