#include "link_ui.h"

#include "core/link_opener.h"
#include "ui/material/widgets.h"
#include "ui/shell/main_window.h"

namespace voradoriva::ui {

void open_link(shell::MainWindow& window, const QString& url)
{
    auto result = core::open_link(url.toStdString());
    if (!result.opened)
        window.snackBar()->showMessage(QStringLiteral("Could not open the link: %1")
                                           .arg(QString::fromStdString(result.error)));
    else if (result.show_notice)
        window.snackBar()->showMessage(QString::fromUtf8(core::NO_PRIVATE_BROWSER_NOTICE));
}

}  // namespace voradoriva::ui
