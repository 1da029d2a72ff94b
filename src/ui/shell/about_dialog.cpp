/*
 * Builds the whole dialog in its constructor: a title, a fixed-width block of text with the
 * version line, and a button that closes it. The version and the beta flag are read once, so a
 * change needs a new dialog.
 */
#include "about_dialog.h"

#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

AboutDialog::AboutDialog(const QString& version, bool prerelease, QWidget* parent) : WindowDialog(parent)
{
    setWindowTitle(QStringLiteral("About Velmor Tool"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);

    auto* title = make_text(QStringLiteral("About Velmor Tool"), 20, on_surface(), false, this);
    outer->addWidget(title);

    auto* content = new QWidget(this);
    // The fixed width gives the wrapped text below a line length to break at.
    content->setFixedWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Version "1.2" gives "Velmor Tool v1.2", and a prerelease adds "  (beta)" and turns the line
    // orange.
    QString line = QStringLiteral("Velmor Tool v") + version;
    if (prerelease)
        line += QStringLiteral("  (beta)");
    m_version_line = make_text(line, 14, prerelease ? orange_400() : on_surface(), true, content);
    column->addWidget(m_version_line);
    auto* successor = make_text(QStringLiteral("Successor to the internal Velmor OK technician tool."), 12, grey(400),
                                false, content);
    successor->setWordWrap(true);
    column->addWidget(successor);
    // The spacer is 15 + 10 = 25 high, and the layout adds one spacing of 10, so the two texts
    // stand 35 apart.
    column->addSpacing(15 + column->spacing());  // a spacer gets no spacing of its own
    column->addWidget(
        make_text(QStringLiteral("Developed by the Velmor technician team."), 12, on_surface(), false, content));
    outer->addWidget(content);

    auto* buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    // The button box's own rejected signal is not connected, so this connection is what makes the
    // button work.
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    outer->addWidget(buttons);
}

}  // namespace voradoriva::ui::shell
