#include "customer_dialog.h"

#include "core/logging.h"
#include "ui/material/icons.h"
#include "ui/material/list_tile.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace voradoriva::ui::shell::customer {

using namespace material;

namespace {

using SearchAnswer = std::optional<std::vector<core::HuduCompany>>;

bool is_customer_number(const QString& id)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    return digits.match(id).hasMatch();
}

QWidget* labelled_field(const QString& label, QLineEdit* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(make_text(label, 12, grey(400), false, box));
    column->addWidget(field);
    return box;
}

}  // namespace

CustomerDialog::CustomerDialog(QWidget* window, const QString& stored_id, const core::HuduAPITool& hudu)
    : WindowDialog(window), m_hudu(hudu)
{
    setObjectName(QStringLiteral("customer_dialog"));
    setModal(false);
    lay_out_frame(QStringLiteral("Assign Customer"));

    auto* content = new QWidget(this);
    content->setFixedWidth(400);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new QLabel(QStringLiteral("Enter ID or use the search icon:"), content));

    auto* number_row = new QHBoxLayout;
    m_number = new QLineEdit(content);
    m_number->setObjectName(QStringLiteral("customer_input"));
    m_number->setPlaceholderText(QStringLiteral("e.g. 00069"));
    // Only digits; the length limit is set_number's.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
    set_number(stored_id);
    number_row->addWidget(labelled_field(QStringLiteral("Customer ID"), m_number, content), 1);
    m_search_button = new QPushButton(make_icon(mi("search"), 20, grey(400)), QString(), content);
    m_search_button->setObjectName(QStringLiteral("search_button"));
    m_search_button->setToolTip(QStringLiteral("Search by Name"));
    m_search_button->setFlat(true);
    m_search_button->setAutoDefault(false);
    m_search_button->setCursor(Qt::PointingHandCursor);
    number_row->addWidget(m_search_button, 0, Qt::AlignBottom);
    column->addLayout(number_row);

    m_search_area = new QWidget(content);
    m_search_area->setObjectName(QStringLiteral("search_area"));
    auto* search_column = new QVBoxLayout(m_search_area);
    search_column->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(m_search_area);
    divider->setFrameShape(QFrame::HLine);
    search_column->addWidget(divider);
    m_search = new QLineEdit(m_search_area);
    m_search->setObjectName(QStringLiteral("search_field"));
    m_search->addAction(make_icon(mi("search"), 18, grey(400)), QLineEdit::LeadingPosition);
    search_column->addWidget(labelled_field(QStringLiteral("Search Customer Name"), m_search, m_search_area));
    auto* scroll = new QScrollArea(m_search_area);
    scroll->setFixedHeight(150);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_results = new QWidget(scroll);
    m_results->setObjectName(QStringLiteral("search_results"));
    m_results_layout = new QVBoxLayout(m_results);
    m_results_layout->setContentsMargins(0, 0, 0, 0);
    m_results_layout->setSpacing(0);
    m_results_layout->addStretch();
    scroll->setWidget(m_results);
    // The card shows through the list (setWidget fills it by default).
    scroll->viewport()->setAutoFillBackground(false);
    m_results->setAutoFillBackground(false);
    search_column->addWidget(scroll);
    m_search_area->hide();
    column->addWidget(m_search_area);
    // Picking a result hides the search area again: the card shrinks with it.
    frameContent()->addWidget(content);

    m_cancel = add_frame_action(QStringLiteral("Cancel"), ButtonKind::Text);
    m_save = add_frame_action(QStringLiteral("Save"), ButtonKind::Raised);
    // Enter belongs to the number field alone; no button is a default.
    for (QPushButton* b : {m_cancel, m_save})
        b->setAutoDefault(false);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(SEARCH_DEBOUNCE_MS);
    connect(&m_debounce, &QTimer::timeout, this, &CustomerDialog::run_search);
    connect(m_search, &QLineEdit::textChanged, this, &CustomerDialog::on_search_change);
    connect(m_search_button, &QPushButton::clicked, this, &CustomerDialog::toggle_search);
    connect(m_cancel, &QPushButton::clicked, this, &CustomerDialog::close_dialog);
    connect(m_save, &QPushButton::clicked, this, &CustomerDialog::applyRequested);
    connect(m_number, &QLineEdit::returnPressed, this, &CustomerDialog::applyRequested);
    // Once a long number has been edited down, the typing limit is back.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() <= MAX_TYPED_DIGITS)
            m_number->setMaxLength(MAX_TYPED_DIGITS);
    });
}

void CustomerDialog::open_customer_dialog()
{
    show();
    raise();
    activateWindow();
    m_number->setFocus();
}

void CustomerDialog::close_dialog() { hide(); }

void CustomerDialog::toggle_search()
{
    m_search_area->setVisible(!m_search_area->isVisible());
    m_search->clear();
    cancel_search();
    clear_results();
    if (m_search_area->isVisible())
        m_search->setFocus();
}

void CustomerDialog::set_number(const QString& id)
{
    // Typing stops at five characters, but a longer stored or found number is
    // shown whole: a cut number would be stored by the next Save.
    m_number->setMaxLength(std::max<int>(MAX_TYPED_DIGITS, static_cast<int>(id.size())));
    m_number->setText(id);
}

void CustomerDialog::select_customer(const QString& id)
{
    set_number(id);
    m_search_area->hide();
    m_search->clear();
    cancel_search();
    clear_results();
}

void CustomerDialog::on_search_change(const QString& query)
{
    cancel_search();
    m_pending_query = query;
    m_debounce.start();
}

void CustomerDialog::cancel_search()
{
    m_debounce.stop();
    ++m_generation;  // an answer still on its way is dropped
}

void CustomerDialog::run_search()
{
    clear_results();
    const QString query = m_pending_query;
    if (query.toUcs4().size() < MIN_SEARCH_CHARACTERS)
        return;
    const quint64 generation = m_generation;
    show_note(QStringLiteral("Searching..."));
    const core::HuduAPITool* hudu = &m_hudu;
    run_async(
        WorkKind::lookup, this,
        [hudu, text = query.toStdString()]() -> SearchAnswer {
            try {
                return hudu->search_customers_by_name(text);
            } catch (const std::exception& e) {
                core::log_warning(std::string("Search Error: ") + e.what());
            }
            return std::nullopt;
        },
        [this, generation](SearchAnswer answer) {
            if (generation != m_generation)
                return;
            clear_results();
            if (answer)
                show_results(*answer);
            else
                show_note(QStringLiteral("The search failed; please try again."));
        });
}

void CustomerDialog::clear_results()
{
    // The trailing stretch stays. A tile may be the sender of the click that
    // got us here, so it is deleted later, detached now.
    while (m_results_layout->count() > 1) {
        QLayoutItem* item = m_results_layout->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void CustomerDialog::show_note(const QString& text)
{
    auto* note = make_text(text, 12, grey(500), false, m_results);
    QFont f = note->font();
    f.setItalic(true);
    note->setFont(f);
    m_results_layout->insertWidget(m_results_layout->count() - 1, note);
}

void CustomerDialog::show_results(const std::vector<core::HuduCompany>& companies)
{
    if (companies.empty()) {
        show_note(QStringLiteral("No customers found"));
        return;
    }
    for (const auto& company : companies) {
        QString id = QString::fromStdString(core::company_id_number(company));
        auto* tile = new ListTile(QString::fromStdString(core::company_name(company)),
                                  QStringLiteral("ID: ") + (id.isEmpty() ? QStringLiteral("00000") : id), m_results);
        tile->setObjectName(QStringLiteral("result_tile"));
        tile->setDense(true);
        // Only a real number can be assigned; the service's records are not
        // trusted to hold one.
        tile->setEnabled(is_customer_number(id));
        connect(tile, &ListTile::clicked, this, [this, id] { select_customer(id); });
        m_results_layout->insertWidget(m_results_layout->count() - 1, tile);
    }
}

}  // namespace voradoriva::ui::shell::customer
