#include "page_dialog.h"

#include "palette.h"
#include "widgets.h"

#include <QHBoxLayout>

namespace voradoriva::ui::material {

namespace {

constexpr int kContentWidth = 440;

}  // namespace

PageDialog::PageDialog(QWidget* window, const QString& title) : WindowDialog(window)
{
    setWindowTitle(title);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);
    m_title = make_text(title, 20, on_surface(), false, this);
    outer->addWidget(m_title);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    outer->addLayout(m_content);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch();
    outer->addLayout(m_actions);
}

QLabel* PageDialog::addText(const QString& text, bool bold)
{
    auto* label = make_text(text, 14, on_surface(), bold, this);
    label->setWordWrap(true);
    label->setFixedWidth(kContentWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_content->addWidget(label);
    m_texts.push_back(label);
    return label;
}

QLabel* PageDialog::addIconText(const char* icon, const QColor& color, const QString& text)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(make_icon_label(QString::fromLatin1(icon), 20, color, this), 0, Qt::AlignTop);
    auto* label = make_text(text, 14, on_surface(), false, this);
    label->setWordWrap(true);
    label->setFixedWidth(kContentWidth - 28);
    row->addWidget(label, 1);
    m_content->addLayout(row);
    m_texts.push_back(label);
    return label;
}

QString PageDialog::text() const
{
    QStringList lines;
    for (const QLabel* label : m_texts)
        lines << label->text();
    return lines.join(QLatin1Char('\n'));
}

QPushButton* PageDialog::addAction(const QString& text, bool raised, std::function<void()> handler)
{
    auto* button = new QPushButton(text, this);
    button->setFlat(!raised);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, handler = std::move(handler)] { answer(handler); });
    m_actions->addWidget(button);
    m_action_buttons.push_back(button);
    return button;
}

QPushButton* PageDialog::action(const QString& text) const
{
    for (QPushButton* button : m_action_buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

void PageDialog::openWithFocus(QPushButton* focus)
{
    open();
    if (focus) {
        focus->setDefault(true);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void PageDialog::reject()
{
    if (m_escape)
        m_escape->click();
}

void PageDialog::answer(const std::function<void()>& handler)
{
    // A second click that was already queued must not answer twice.
    if (m_answered)
        return;
    m_answered = true;
    done(QDialog::Accepted);
    deleteLater();
    if (handler)
        handler();
}

}  // namespace voradoriva::ui::material
