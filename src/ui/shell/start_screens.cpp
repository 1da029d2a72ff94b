/*
 * Builds the two screens for the connection check: a ring with a text while it runs, and a card
 * for when there is no connection. The card has two independent message places, both hidden at
 * first: the cause above the explanation, set by setCause, and an error row at the bottom,
 * switched by showError and hideError. Wrapped texts get a fixed size worked out from the card's
 * fixed width, so their height has to be computed again whenever the text changes.
 */
#include "start_screens.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(15);
    // Equal stretches above and below keep the ring and text in the middle at any window height.
    column->addStretch();
    auto* ring = new ProgressRing(36, 4, this);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    auto* text = make_text(QStringLiteral("Checking connection..."), 14, grey(400), false, this);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
}

OfflineScreen::OfflineScreen(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();

    auto* card = new Card(this);
    card->setColors(card_background(), with_opacity(red_accent_400(), 0.15), 1);
    card->setRadius(20);
    card->setFixedWidth(380);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(10);

    auto* badge = new Card(card);
    badge->setColors(with_opacity(red_accent_400(), 0.10), Qt::transparent, 0);
    // Half of the 88 px side, which makes the badge a circle.
    badge->setRadius(44);
    badge->setFixedSize(88, 88);
    auto* badge_layout = new QVBoxLayout(badge);
    badge_layout->setContentsMargins(0, 0, 0, 0);
    badge_layout->addWidget(make_icon_label(mi("wifi_off"), 44, red_accent_400(), badge), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    // A spacer gets no spacing of its own, so a gap item of height h is h plus
    // the spacing on its far side.
    column->addSpacing(10 + column->spacing());

    auto* title = make_text(QStringLiteral("No Internet Connection"), 20, on_surface(), true, card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_cause = make_text(QString(), 12, red_accent_400(), false, card);
    // Markup in a reason is shown as written; by default a QLabel would detect and render it.
    m_cause->setTextFormat(Qt::PlainText);
    m_cause->setAlignment(Qt::AlignCenter);
    m_cause->setWordWrap(true);
    QSizePolicy cause_policy = m_cause->sizePolicy();
    cause_policy.setHeightForWidth(false);
    m_cause->setSizePolicy(cause_policy);
    // A hidden widget takes no room in the layout, so the card closes up until setCause shows the
    // line.
    m_cause->hide();
    column->addWidget(m_cause);

    auto* body = make_text(QStringLiteral("VoradoRiva needs an active connection to Velmor Lab for security and "
                                          "operational reasons and cannot be used offline."),
                           13, grey(400), false, card);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    // The card's width is fixed, so the wrapped height is too; a label that
    // asks its layout for height-for-width squeezes the badge above it.
    const int text_width = 380 - 2 * 30;
    // Needs the text and the word wrap set first; without wrapping this would be the height of a
    // single line.
    body->setFixedSize(text_width, body->heightForWidth(text_width));
    QSizePolicy fixed = body->sizePolicy();
    fixed.setHeightForWidth(false);
    body->setSizePolicy(fixed);
    column->addWidget(body);
    column->addSpacing(25 + column->spacing());

    m_connect = new SpinnerButton(mi("wifi"), QStringLiteral("Connect to Velmor Lab Wi-Fi"), card);
    m_connect->setFixedWidth(280);
    column->addWidget(m_connect, 0, Qt::AlignHCenter);

    m_try_again = new QPushButton(QStringLiteral("Try Again"), card);
    m_try_again->setObjectName(QStringLiteral("try_again_button"));
    m_try_again->setFlat(true);
    m_try_again->setCursor(Qt::PointingHandCursor);
    m_try_again->setMinimumHeight(36);
    column->addWidget(m_try_again, 0, Qt::AlignHCenter);

    auto* network = make_text(QStringLiteral("Network: \"Velmor Lab\""), 11, grey(600), false, card);
    network->setAlignment(Qt::AlignCenter);
    column->addWidget(network);

    m_error_row = new QWidget(card);
    auto* error_layout = new QHBoxLayout(m_error_row);
    error_layout->setContentsMargins(0, 0, 0, 0);
    error_layout->setSpacing(6);
    // With its partner after the text, this stretch keeps icon and message together in the centre,
    // whatever the length.
    error_layout->addStretch();
    error_layout->addWidget(make_icon_label(mi("error"), 14, red_accent_400(), m_error_row));
    m_error_text = make_text(QString(), 12, red_accent_400(), false, m_error_row);
    error_layout->addWidget(m_error_text);
    error_layout->addStretch();
    // Icon and text are children of the row, so hiding the row hides both.
    m_error_row->hide();
    column->addWidget(m_error_row);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
}

void OfflineScreen::showError(const QString& message)
{
    // Set before the row is shown, so an earlier message does not appear first.
    m_error_text->setText(message);
    m_error_row->show();
}

void OfflineScreen::hideError()
{
    m_error_row->hide();
    m_error_text->clear();
}

void OfflineScreen::setCause(const QString& reason)
{
    // An empty reason takes the line away again, text included.
    if (reason.isEmpty()) {
        m_cause->hide();
        m_cause->clear();
        return;
    }
    // The reason comes from the network layer; a runaway one is cut.
    constexpr int kMaxReason = 160;
    // The limit counts the reason without the prefix: 200 characters become the first 160 plus the
    // ellipsis, while exactly 160 stay whole.
    const QString shown = reason.size() > kMaxReason ? reason.left(kMaxReason) + QStringLiteral("\u2026") : reason;
    m_cause->setText(QStringLiteral("The company server could not be reached: ") + shown);
    // The card's width is fixed; the height follows the wrapped text.
    const int text_width = 380 - 2 * 30;
    // Must follow setText, as the height is that of the new text. The new fixed size replaces the
    // previous one, so a shorter reason also shrinks the line.
    m_cause->setFixedSize(text_width, m_cause->heightForWidth(text_width));
    m_cause->show();
}

// isHidden looks at the label's own flag, so a cause that was set is returned even while the
// screen itself is not on display.
QString OfflineScreen::causeText() const { return m_cause->isHidden() ? QString() : m_cause->text(); }

// Unlike causeText, this uses isVisible, which also needs the parents to be visible: the result is
// empty while the screen is not shown, even after showError.
QString OfflineScreen::errorText() const { return m_error_row->isVisible() ? m_error_text->text() : QString(); }

}  // namespace voradoriva::ui::shell
