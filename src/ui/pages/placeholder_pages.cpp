// Each page shows its header until its own unit replaces the builder here.
#include "page_builders.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QVBoxLayout>
#include <QWidget>

namespace voradoriva::ui::pages {

using namespace material;

namespace {

// Stacks the header above a stretch that takes the spare height, so the header stays at the top.
// The page becomes the header's parent; the page itself has none, so the caller must take
// ownership.
QWidget* header_page(QWidget* header)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    header->setParent(page);
    column->addWidget(header);
    column->addStretch();
    return page;
}

}  // namespace

// Builds the title and tagline as one header without a parent; header_page adopts it, which is
// what ties its lifetime to the page.
QWidget* get_dashboard_view(shell::MainWindow&)
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(make_text(QStringLiteral("Velmor Tool"), 24, on_surface(), true, header), 0, Qt::AlignHCenter);
    column->addWidget(make_text(QStringLiteral("Everything you need for this device."), 12, grey(400), false, header),
                      0, Qt::AlignHCenter);
    return header_page(header);
}

}  // namespace voradoriva::ui::pages
