#pragma once

#include "ui/material/window_dialog.h"

#include <QString>

namespace voradoriva::ui::shell::customer {

// "Select Computer Type": one tile per code a technician may choose by hand.
// Not modal; it belongs to the main window.
class ComputerTypeDialog : public material::WindowDialog {
    Q_OBJECT

public:
    explicit ComputerTypeDialog(QWidget* window);

signals:
    void typeChosen(const QString& code);
};

}  // namespace voradoriva::ui::shell::customer
