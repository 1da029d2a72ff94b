// Names from the file server and from Hudu are shown as they are: no markup,
// no "&" turned into a keyboard shortcut.
#include "ui/material/list_tile.h"
#include "ui/material/widgets.h"
#include "ui/pages/file_downloads/file_downloads_page_widgets.h"
#include "ui/shell/customer/customer_button.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace voradoriva;

namespace {

// What a button shows: "&&" is drawn as "&", a lone "&" marks a shortcut.
QString shown(const QPushButton& button)
{
    // Footer buttons draw their label in a plain-text label of their own.
    if (const auto* footer = dynamic_cast<const ui::material::FooterButton*>(&button))
        return footer->label();
    QString text = button.text();
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

}  // namespace

class TstPlainText : public QObject {
    Q_OBJECT

private slots:
    void outside_names_show_as_plain_text_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ampersand folder") << QStringLiteral("R&D");
        QTest::newRow("company with umlauts") << QStringLiteral("Müller & Söhne");
        QTest::newRow("markup") << QStringLiteral("<b>Alpen</b> GmbH");
        QTest::newRow("entity") << QStringLiteral("A &lt; B");
        QTest::newRow("double ampersand") << QStringLiteral("Tom && Jerry");
    }

    void outside_names_show_as_plain_text()
    {
        QFETCH(QString, name);
        QWidget parent;

        // Labels: the customer search results, file rows, dialogs, the footer.
        ui::material::ListTile tile(name, name, &parent);
        ui::material::SnackBar snack(&parent);
        snack.showMessage(name);
        const std::unique_ptr<QLabel> text(ui::material::make_text(name, 14, Qt::white));
        const QLabel* const labels[] = {tile.titleLabel(), tile.subtitleLabel(), &snack, text.get()};
        for (const QLabel* label : labels) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), name);
        }

        // Buttons: the customer button and the folder breadcrumbs.
        ui::shell::customer::CustomerButton customer(&parent);
        customer.showCustomer(QStringLiteral("69"), name);
        const std::unique_ptr<QPushButton> crumb(
            ui::pages::make_text_button(name, Qt::white, false, QMargins(), nullptr));
        const struct {
            const QPushButton* button;
            QString expected;
        } buttons[] = {{&customer, name + QStringLiteral(" (00069)")}, {crumb.get(), name}};
        for (const auto& b : buttons) {
            QCOMPARE(shown(*b.button), b.expected);
            QVERIFY2(QKeySequence::mnemonic(b.button->text()).isEmpty(), qPrintable(b.button->text()));
        }
    }
};

QTEST_MAIN(TstPlainText)
#include "tst_plain_text.moc"
