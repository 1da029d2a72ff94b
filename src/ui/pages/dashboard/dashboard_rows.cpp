/*
 * Builds the label rows shown on the dashboard cards and turns the hardware record into the label
 * and value pairs that such rows display. Each builder creates a new widget under the caller's
 * parent and hangs its parts on that row, so Qt deletes them together. Nothing is remembered
 * between calls, so a changed value needs a new row or new pairs.
 */
#include "dashboard_rows.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/pages/copy_area.h"

#include <QHBoxLayout>
#include <QStringList>

namespace voradoriva::ui::pages {

using namespace material;

namespace {

QHBoxLayout* row_layout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

QWidget* create_status_row(const QString& label, const core::CheckStatus& status, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("status_row"));
    auto* layout = row_layout(row, 6);
    // The error look is the starting value, so a state word other than "ok" or "warning" ends up
    // with the red icon and not with none.
    IconRef icon = mi("cancel", IconStyle::Round);
    QColor color = red_accent_400();
    if (status.first == "ok") {
        icon = mi("check_circle", IconStyle::Round);
        color = green_accent_400();
    } else if (status.first == "warning") {
        icon = mi("report_problem", IconStyle::Round);
        color = amber_400();
    }
    auto* icon_label = make_icon_label(icon, 18, color, row);
    icon_label->setObjectName(QStringLiteral("status_icon"));
    // Keeps the raw state word on the icon, which tells apart unlisted states that share the error
    // look.
    icon_label->setProperty("state", QString::fromStdString(status.first));
    layout->addWidget(icon_label);
    layout->addWidget(make_text(label + QLatin1Char(':'), 13, on_surface(), true, row));
    auto* text = new ElidedLabel(QString::fromStdString(status.second), row);
    text->setObjectName(QStringLiteral("status_text"));
    style_text(text, 13, on_surface());
    layout->addWidget(text, 1);
    return row;
}

QWidget* create_loading_row(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("loading_row"));
    auto* layout = row_layout(row, 0);
    auto* ring = new ProgressRing(16, 2, row);
    layout->addWidget(ring);
    auto* label = make_text(QLatin1Char(' ') + text + QStringLiteral("..."), 14, grey(400), false, row);
    label->setObjectName(QStringLiteral("loading_text"));
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

QWidget* create_info_row(shell::PageHost& window, const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("info_row"));
    auto* layout = row_layout(row, 4);
    layout->addWidget(make_text(label + QLatin1Char(':'), 12, on_surface(), true, row));
    auto* area = new CopyArea(window, label, value, row);
    area->setObjectName(QStringLiteral("info_copy"));
    // Installs a layout on the area with zero margins, which the next line replaces.
    auto* inner = row_layout(area, 0);
    inner->setContentsMargins(2, 1, 2, 1);
    auto* text = new ElidedLabel(value, area);
    text->setObjectName(QStringLiteral("info_value"));
    style_text(text, 12, on_surface());
    // The label fills the area, so it lets mouse events through to the CopyArea underneath, which
    // holds the whole value even when the label shows it shortened.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(text);
    layout->addWidget(area, 1);
    return row;
}

std::vector<std::pair<QString, QString>> hardware_rows(const core::HardwareInfo& hw)
{
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // An empty list becomes "Unknown", while "a" and "b" become "a, b". An empty string inside the
    // list is kept as an item.
    auto joined = [&q](const std::vector<std::string>& items) {
        QStringList list;
        for (const auto& item : items)
            list << q(item);
        return list.isEmpty() ? QStringLiteral("Unknown") : list.join(QStringLiteral(", "));
    };
    QString ram = QStringLiteral("Unknown");
    // Type and slot counts appear only when the size is known. With 16, "DDR4", "2" and "4" the
    // text is "16 GB DDR4 (2/4 slots)"; an empty type leaves "16 GB (2/4 slots)".
    if (hw.ram_gb) {
        ram = QString::number(*hw.ram_gb) + QStringLiteral(" GB");
        if (!hw.ram_type.empty())
            ram += QLatin1Char(' ') + q(hw.ram_type);
        ram += QStringLiteral(" (%1/%2 slots)").arg(q(hw.ram_modules), q(hw.ram_slots_total));
    }
    // The CPU text fills its three markers in a single arg call, so a percent marker inside the
    // CPU name is not replaced by a later value. Single strings such as the serial are passed on
    // as they are, even if empty; only the lists and the RAM fall back to "Unknown".
    return {
        {QStringLiteral("CPU"), QStringLiteral("%1 (%2C/%3T)").arg(q(hw.cpu), q(hw.cores), q(hw.threads))},
        {QStringLiteral("GPU"), joined(hw.gpus)},
        {QStringLiteral("RAM"), ram},
        {QStringLiteral("Disks"), joined(hw.disks)},
        {QStringLiteral("Serial"), q(hw.serial)},
        {QStringLiteral("Private IP"), joined(hw.private_ips)},
        {QStringLiteral("Public IP"), q(hw.public_ip)},
    };
}

}  // namespace voradoriva::ui::pages
