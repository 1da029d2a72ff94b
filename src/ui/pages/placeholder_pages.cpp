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

QWidget* get_domain_join_view(shell::MainWindow&)
{
    return header_page(make_page_header(mi("domain_verification", IconStyle::Round), QStringLiteral("Domain Join")));
}

}  // namespace voradoriva::ui::pages
