/*
 * Builds the smaller pieces of the file downloads page: a card that reacts to clicks, a text-only
 * button and two dialogs. The easter egg dialog is returned without being opened and with its
 * movie not started, so both steps are left to the caller. The clear dialog is opened right here,
 * and a "Delete" answer comes back through the callback.
 */
#include "file_downloads_page_widgets.h"

#include "ui/material/page_dialog.h"
#include "ui/material/palette.h"
#include "ui/material/window_dialog.h"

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
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the rect test lets the user back out by dragging off the card. An unset on_click is skipped.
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
    // Style sheets list padding as top, right, bottom, left, while QMargins is built as left, top,
    // right, bottom. QMargins(1, 2, 3, 4) therefore becomes "2px 3px 4px 1px".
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
    auto* dialog = new WindowDialog(window);
    dialog->setObjectName(QStringLiteral("easterEgg"));
    dialog->setModal(true);
    dialog->setCardColor(Qt::black);
    dialog->lay_out_frame(QString());
    QVBoxLayout* column = dialog->frameContent();
    column->setSpacing(12);

    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("easterEggAnimation"));
    picture->setFixedSize(380, 280);
    picture->setAlignment(Qt::AlignCenter);
    auto* movie = new QMovie(gif_path, QByteArray(), picture);
    // The reader gives the picture's own size without playing the movie. A 760x280 animation is
    // scaled to 380x140 to fit the label with its proportions kept; if no size can be read, the
    // movie keeps its own scale.
    const QSize frame = QImageReader(gif_path).size();
    if (frame.isValid())
        movie->setScaledSize(frame.scaled(380, 280, Qt::KeepAspectRatio));
    picture->setMovie(movie);
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto* text = make_text(QStringLiteral("You already have me installed, silly."), 13, green_400(), true, dialog);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);

    QPushButton* fine = dialog->add_frame_action(QStringLiteral("...fine."), ButtonKind::Text);
    dialog->frameActions()->addStretch();  // the one action sits in the middle
    QObject::connect(fine, &QPushButton::clicked, dialog, &QDialog::close);
    // The animation runs only while it is on screen.
    QObject::connect(dialog, &QDialog::finished, movie, &QMovie::stop);
    return dialog;
}

void open_clear_downloads_dialog(QWidget* window, const QString& folder, std::function<void()> on_delete)
{
    auto* dialog = new PageDialog(window, QStringLiteral("Clear Downloads Folder?"));
    dialog->setObjectName(QStringLiteral("clearDownloadsDialog"));
    dialog->addText(QStringLiteral("This will permanently delete all downloaded files in:\n") + folder);
    // Cancel gets an empty callback, and Escape is tied to the same button below, so neither
    // reaches on_delete.
    QPushButton* cancel = dialog->addAction(QStringLiteral("Cancel"), false, {});
    dialog->addAction(QStringLiteral("Delete"), false, std::move(on_delete));
    dialog->setEscapeAction(cancel);
    // Enter keeps the files: deleting takes a deliberate click.
    dialog->openWithFocus(cancel);
}

}  // namespace voradoriva::ui::pages
