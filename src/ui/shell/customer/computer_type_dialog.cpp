#include "computer_type_dialog.h"

#include "ui/material/list_tile.h"

#include <QVBoxLayout>

namespace voradoriva::ui::shell::customer {

namespace {

struct TypeChoice {
    const char* code;
    const char* meaning;
};

// "HV" is left to detection: a server chassis is not chosen by hand.
constexpr TypeChoice kChoices[] = {
    {"PC", "Computer"}, {"NB", "Notebook"}, {"TB", "Tablet"}, {"WS", "Workstation"}, {"AIO", "All-In-One"},
};

}  // namespace

ComputerTypeDialog::ComputerTypeDialog(QWidget* window) : WindowDialog(window)
{
    setObjectName(QStringLiteral("computer_type_dialog"));
    setModal(false);
    lay_out_frame(QStringLiteral("Select Computer Type"));

    QVBoxLayout* column = frameContent();
    column->setSpacing(0);
    for (const auto& choice : kChoices) {
        QString code = QString::fromLatin1(choice.code);
        auto* tile = new material::ListTile(code + QStringLiteral(" | ") + QString::fromLatin1(choice.meaning), {},
                                            this);
        tile->setObjectName(QStringLiteral("type_tile_") + code);
        tile->setFixedWidth(300);
        connect(tile, &material::ListTile::clicked, this, [this, code] { emit typeChosen(code); });
        column->addWidget(tile);
    }
}

}  // namespace voradoriva::ui::shell::customer
