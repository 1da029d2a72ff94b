#include "file_downloads_page_widgets.h"

#include "ui/material/palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QVBoxLayout>

namespace voradoriva::ui::pages {

using namespace material;

ClickableCard::ClickableCard(QWidget* parent) : Card(parent) { setCursor(Qt::PointingHandCursor); }

void ClickableCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click)
        on_click();
    Card::mouseReleaseEvent(event);
}

QPushButton* make_text_button(const QString& text, const QColor& color, bool bold, const QMargins& padding,
                              QWidget* parent)
{
    auto* button = new QPushButton(escape_mnemonic(text), parent);  // folder names hold "&"
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 4px; color: %1; "
                                         "padding: %2px %3px %4px %5px; font-weight: %6; background: transparent; }"
                                         "QPushButton:hover { background: rgba(255, 255, 255, 20); }")
                              .arg(color.name())
                              .arg(padding.top())
                              .arg(padding.right())
                              .arg(padding.bottom())
                              .arg(padding.left())
                              .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal")));
    return button;
}

QDialog* make_easter_egg_dialog(QWidget* window, const QString& gif_path)
{
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("easterEgg"));
    dialog->setModal(true);
    dialog->setAutoFillBackground(true);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, Qt::black);
    dialog->setPalette(p);

    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("easterEggAnimation"));
    picture->setFixedSize(380, 280);
    picture->setAlignment(Qt::AlignCenter);
    auto* movie = new QMovie(gif_path, QByteArray(), picture);
    const QSize frame = QImageReader(gif_path).size();
    if (frame.isValid())
        movie->setScaledSize(frame.scaled(380, 280, Qt::KeepAspectRatio));
    picture->setMovie(movie);
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto* text = make_text(QStringLiteral("You already have me installed, silly."), 13, green_400(), true, dialog);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);

    auto* fine = make_text_button(QStringLiteral("...fine."), primary(), false, QMargins(12, 8, 12, 8), dialog);
    column->addWidget(fine, 0, Qt::AlignHCenter);
    QObject::connect(fine, &QPushButton::clicked, dialog, &QDialog::close);
    // The animation runs only while it is on screen.
    QObject::connect(dialog, &QDialog::finished, movie, &QMovie::stop);
    return dialog;
}

void open_clear_downloads_dialog(QWidget* window, const QString& folder, std::function<void()> on_delete)
{
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("clearDownloadsDialog"));
    dialog->setWindowTitle(QStringLiteral("Clear Downloads Folder?"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    column->addWidget(make_text(QStringLiteral("Clear Downloads Folder?"), 20, on_surface(), true, dialog));
    auto* text = make_text(QStringLiteral("This will permanently delete all downloaded files in:\n") + folder, 14,
                           on_surface(), false, dialog);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = make_text_button(QStringLiteral("Cancel"), primary(), false, QMargins(12, 8, 12, 8), dialog);
    auto* remove = make_text_button(QStringLiteral("Delete"), primary(), false, QMargins(12, 8, 12, 8), dialog);
    actions->addWidget(cancel);
    actions->addWidget(remove);
    column->addLayout(actions);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, on_delete = std::move(on_delete)] {
        dialog->close();
        on_delete();
    });
    dialog->open();
}

}  // namespace voradoriva::ui::pages
