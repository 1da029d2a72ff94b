#include "about_dialog.h"

#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace voradoriva::ui::shell {

using namespace material;

AboutDialog::AboutDialog(const QString& version, bool prerelease, QWidget* parent) : WindowDialog(parent)
{
    setModal(true);
    lay_out_frame(QStringLiteral("About Velmor Tool"));

    auto* content = new QWidget(this);
    content->setFixedWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QString line = QStringLiteral("Velmor Tool v") + version;
    if (prerelease)
        line += QStringLiteral("  (beta)");
    m_version_line = make_text(line, 14, prerelease ? orange_400() : on_surface(), true, content);
    column->addWidget(m_version_line);
    auto* successor = make_text(QStringLiteral("Successor to the internal Velmor OK technician tool."), 12, grey(400),
                                false, content);
    successor->setWordWrap(true);
    column->addWidget(successor);
    column->addSpacing(15 + column->spacing());  // a spacer gets no spacing of its own
    column->addWidget(
        make_text(QStringLiteral("Developed by the Velmor technician team."), 12, on_surface(), false, content));
    frameContent()->addWidget(content);

    m_close = add_frame_action(QStringLiteral("Close"), ButtonKind::Text);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace voradoriva::ui::shell
