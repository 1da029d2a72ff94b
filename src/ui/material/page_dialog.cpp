#include "page_dialog.h"

#include "palette.h"
#include "widgets.h"

#include <QHBoxLayout>
#include <QStringList>

namespace voradoriva::ui::material {

namespace {

constexpr int kContentWidth = 440;

}  // namespace

PageDialog::PageDialog(QWidget* window, const QString& title) : WindowDialog(window)
{
    setModal(true);
    lay_out_frame(title);
    m_content = frameContent();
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
    QPushButton* button = add_frame_action(text, raised ? ButtonKind::Raised : ButtonKind::Text);
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, handler = std::move(handler)] { answer(handler); });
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
