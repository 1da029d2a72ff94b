#include "link_ui.h"

#include "core/link_opener.h"
#include "ui/material/widgets.h"
#include "ui/shell/page_host.h"
#include "ui/worker.h"

namespace voradoriva::ui {

void open_link(shell::PageHost& window, const QString& url)
{
    // The opener reads the private-window preference, which the switch may
    // just have changed; the registry reads and the browser start leave the
    // UI thread. The notice goes to the window, which outlives the page.
    after_pending_writes(window.hostWidget(), [&window, url = url.toStdString()] {
        run_async(
            WorkKind::probe, window.hostWidget(), [url] { return core::open_link(url); },
            [&window](const core::LinkOpenResult& result) {
                if (!result.opened)
                    window.show_snack_bar(
                        QStringLiteral("Could not open the link: %1").arg(QString::fromStdString(result.error)));
                else if (result.show_notice)
                    window.show_snack_bar(QString::fromUtf8(core::NO_PRIVATE_BROWSER_NOTICE));
            });
    });
}

}  // namespace voradoriva::ui
