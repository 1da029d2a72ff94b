// Every rail destination at the smallest window the program allows: no two
// widgets of one layout cover each other, no label is cut without an
// ellipsis, the floating button covers neither text nor a scroll bar, and the
// footer's texts give way with an ellipsis and a tooltip. The Dashboard's
// cards and the Deployment page's tiles at the first and the largest sizes.
#include "layout_checks.h"
#include "support_env.h"
#include "tst_shell_fakes.h"
#include "ui/material/elided_label.h"
#include "ui/material/footer_button.h"
#include "ui/material/widgets.h"
#include "ui/pages/copy_area.h"
#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/pages/deployment/deployment_selection.h"
#include "ui/shell/customer/customer_button.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/status_footer.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include <memory>

using namespace voradoriva;
using test::cut_labels;
using test::describe;
using test::overlaps;
using ui::shell::MainWindow;

namespace {

constexpr QSize kSmallest(900, 600);
constexpr QSize kFirst(1200, 650);
constexpr QSize kLarge(1920, 1080);

// Where `w` puts ink, in `top`'s coordinates: a one-line label its text, a
// check box its box and text, any other widget all of it; cut by every
// widget between them, as a scrolled list cuts what lies outside its view.
QRect ink_rect(const QWidget* w, const QWidget* top)
{
    QRect r = w->rect();
    if (const auto* label = qobject_cast<const QLabel*>(w);
        label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty()) {
        const QSize text(qMin(r.width(), label->fontMetrics().horizontalAdvance(label->text())), r.height());
        r = QStyle::alignedRect(label->layoutDirection(), label->alignment() & Qt::AlignHorizontal_Mask, text,
                                label->contentsRect());
    } else if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        r.setWidth(qMin(r.width(), box->sizeHint().width()));
    }
    QRect mapped(w->mapTo(top, r.topLeft()), r.size());
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        mapped &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return mapped;
}

// What the window's floating button covers of the laid-out screen: a text, a
// control or a scroll bar, with every list at its top and at its end.
QStringList covered_by_floating_button(MainWindow& window)
{
    QStringList found;
    const QWidget* fab = window.floatingActionButton();
    if (!fab || !fab->isVisible())
        return found;
    const QRect button = fab->geometry();
    QWidget* screen = window.mainLayout();
    for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
        QScrollBar* bar = area->verticalScrollBar();
        if (!area->isVisible())
            continue;
        for (const int value : {bar->minimum(), bar->maximum()}) {
            bar->setValue(value);
            QApplication::processEvents();
            for (const QWidget* w : screen->findChildren<const QWidget*>()) {
                const bool ink = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                                 qobject_cast<const QScrollBar*>(w);
                if (ink && w->isVisible() && ink_rect(w, &window).intersects(button))
                    found << describe(w) + QStringLiteral(" (list at %1)").arg(value);
            }
        }
    }
    return found;
}

// Program tiles on one line whose boxes are not: every box at its tile's
// centre and at the height of the other boxes of its line.
QStringList unaligned_tile_boxes(const QWidget* root)
{
    QStringList found;
    QMap<QPair<const QWidget*, int>, int> line_box_top;  // (tile row, tile top) -> box top
    for (const QWidget* w : root->findChildren<const QWidget*>()) {
        const auto* tile = dynamic_cast<const ui::pages::deployment::ProgramTile*>(w);
        if (!tile || !tile->isVisible())
            continue;
        const QRect box(tile->checkBox()->mapTo(tile, QPoint(0, 0)), tile->checkBox()->size());
        if (qAbs(box.center().x() - tile->rect().center().x()) > 1)
            found << describe(tile) + QStringLiteral(": box off the centre");
        const auto key = qMakePair(tile->parentWidget(), tile->y());
        const int top = tile->y() + box.y();
        if (line_box_top.contains(key) && line_box_top[key] != top)
            found << describe(tile) + QStringLiteral(": box at %1, the line's at %2").arg(top).arg(line_box_top[key]);
        line_box_top.insert(key, top);
    }
    return found;
}

MainWindow* show_page(MainWindow& window, int page, QSize size)
{
    window.mainLayout()->show_page(page);
    window.showScreen(window.mainLayout());
    window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? &window : nullptr;
}

}  // namespace

class TstLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<test::GateTestEnv> m_env;
    std::unique_ptr<test::ScopedEnv> m_host;
    std::optional<platform::Seam<ui::pages::DashboardProbes>::Override> m_probes;

private slots:
    void initTestCase()
    {
        ui::apply_dark_theme(*qApp);
        // Fixed answers: the page's layout is the subject, not the probes.
        ui::pages::DashboardProbes probes;
        probes.system_info = [] {
            return core::SystemInfoStatuses{{"ok", "Windows 11 Pro 23H2"}, {"ok", "x64"}, {"ok", "Installed"}};
        };
        probes.activation = [] { return core::CheckStatus{"ok", "Activated"}; };
        probes.drivers = [] { return core::CheckStatus{"ok", "Clean"}; };
        probes.antivirus = [] { return core::CheckStatus{"error", "Not found!"}; };
        probes.hardware = [] {
            core::HardwareInfo hw;
            hw.cpu = "12th Gen Intel(R) Core(TM) i7-1265U vPro Enterprise Edition";
            hw.gpus = {"Intel(R) Iris(R) Xe Graphics"};
            return std::optional<core::HardwareInfo>(hw);
        };
        m_probes.emplace(ui::pages::dashboard_probes_seam(), probes);
    }

    void init()
    {
        m_env = std::make_unique<test::GateTestEnv>();
        m_host = std::make_unique<test::ScopedEnv>("COMPUTERNAME", std::string("WORKSHOP-NOTEBOOK-0042-LONGNAME"));
        std::filesystem::create_directories(m_env->dir / "VoradoRiva");
        test::write_text(m_env->dir / "VoradoRiva" / "velmor_config.json",
                         R"({"customer_id": "00042", "customer_name": "Bäckerei und Konditorei Müller & Söhne )"
                         R"(Zweigstelle Nord GmbH & Co. KG", "computer_type": "Notebook"})");
    }

    void cleanup()
    {
        m_host.reset();
        m_env.reset();
    }

    void pages_fit_the_smallest_window_data()
    {
        QTest::addColumn<int>("page");
        MainWindow probe;
        const ui::shell::NavRail* rail = probe.mainLayout()->navRail();
        for (int i = 0; i < rail->count(); ++i)
            QTest::newRow(qPrintable(rail->destination(i).label)) << i;
    }

    void pages_fit_the_smallest_window()
    {
        QFETCH(int, page);
        MainWindow window;
        window.mainLayout()->show_page(page);
        window.showScreen(window.mainLayout());
        window.resize(kSmallest);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A preset shows the deployment page's widest header.
        if (page == ui::shell::MainLayout::kDeploymentIndex)
            QTest::keyClick(window.windowHandle(), Qt::Key_F4);
        QTest::qWait(150);  // the page's first look-ups answer
        QCOMPARE(window.size(), kSmallest);
        const QStringList covered = overlaps(window.mainLayout());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char('\n'))));
        const QStringList cut = cut_labels(window.mainLayout());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QStringList under_button = covered_by_floating_button(window);
        QVERIFY2(under_button.isEmpty(), qPrintable(under_button.join(QLatin1Char('\n'))));
    }

    void tiles_keep_their_boxes_on_one_line_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << kSmallest;
        QTest::newRow("first") << kFirst;
        QTest::newRow("large") << kLarge;
    }

    // Names of one and of two lines side by side.
    void tiles_keep_their_boxes_on_one_line()
    {
        QFETCH(QSize, size);
        MainWindow window;
        QVERIFY(show_page(window, ui::shell::MainLayout::kDeploymentIndex, size));
        QApplication::processEvents();
        const QStringList unaligned = unaligned_tile_boxes(window.mainLayout());
        QVERIFY2(unaligned.isEmpty(), qPrintable(unaligned.join(QLatin1Char('\n'))));
    }

    void dashboard_cards_use_the_width_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("lines");
        QTest::newRow("first") << kFirst << 2;
        QTest::newRow("large") << kLarge << 1;
    }

    // The cards keep their size and their lines are centred; the last card's
    // button shows, or the page says there is more below.
    void dashboard_cards_use_the_width()
    {
        QFETCH(QSize, size);
        QFETCH(int, lines);
        MainWindow window;
        QVERIFY(show_page(window, 0, size));
        QTest::qWait(150);
        const auto* dashboard = window.mainLayout()->currentPage();
        QMap<int, QList<const QWidget*>> by_line;
        for (const auto* card : dashboard->findChildren<const ui::material::Card*>())
            if (card->size() == QSize(220, 290))
                by_line[card->y()] << card;
        QCOMPARE(by_line.size(), lines);
        int cards = 0;
        for (const auto& line : std::as_const(by_line)) {
            cards += static_cast<int>(line.size());
            const int left = line.first()->x();
            const int right = line.first()->parentWidget()->width() - (line.last()->geometry().right() + 1);
            QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 left, %2 right").arg(left).arg(right)));
        }
        QCOMPARE(cards, 5);
        const QPushButton* updates = nullptr;
        for (const auto* button : dashboard->findChildren<const QPushButton*>())
            if (button->text() == QStringLiteral("Start Updates"))
                updates = button;
        QVERIFY(updates);
        const bool button_shows = ink_rect(updates, &window).size() == updates->size();
        const auto* more = dashboard->findChild<const QPushButton*>(QStringLiteral("more_below"));
        QVERIFY(more);
        QVERIFY2(button_shows != more->isVisible(),
                 button_shows ? "the hint shows needlessly" : "the button is hidden");
        // The hint leads to it.
        if (!button_shows) {
            QTest::mouseClick(const_cast<QPushButton*>(more), Qt::LeftButton);
            QApplication::processEvents();
            QCOMPARE(ink_rect(updates, &window).size(), updates->size());
            QVERIFY(!more->isVisible());
        }
        // A Device Info row cut short shows its whole value in its tooltip.
        // (The hardware is read on a worker thread.)
        const ui::pages::CopyArea* cpu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cpu = dashboard->findChild<const ui::pages::CopyArea*>(QStringLiteral("info_copy"))),
                                 10000);
        QTRY_VERIFY(cpu->findChild<ui::material::ElidedLabel*>()->isElided());
        QVERIFY(
            cpu->toolTip().startsWith(QStringLiteral("12th Gen Intel(R) Core(TM) i7-1265U vPro Enterprise Edition")));
    }

    // As the Dashboard's info rows: the customer number and the host name.
    void footer_copies_number_and_host()
    {
        MainWindow window;
        QVERIFY(show_page(window, 0, kSmallest));
        ui::shell::StatusFooter* footer = window.mainLayout()->statusFooter();
        const std::pair<ui::pages::CopyArea*, QString> cases[] = {
            {footer->customerCopy(), QStringLiteral("00042")},
            {footer->hostCopy(), QStringLiteral("WORKSHOP-NOTEBOOK-0042-LONGNAME")},
        };
        for (const auto& [area, value] : cases) {
            QVERIFY(area->isVisible());
            QCOMPARE(area->toolTip(), value + QStringLiteral("\nClick to copy"));
            QTest::mouseClick(area, Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), value);
            QCOMPARE(window.snackBar()->text(), area->accessibleName() + QStringLiteral(" copied to clipboard"));
        }
        // Without a customer there is no number to copy.
        auto* customer = static_cast<ui::shell::customer::CustomerButton*>(footer->customerWidget());
        customer->showCustomer(QString());
        QVERIFY(!footer->customerCopy()->isVisible());
    }

    void footer_texts_give_way_with_a_tooltip()
    {
        MainWindow window;
        window.mainLayout()->show_page(0);
        window.showScreen(window.mainLayout());
        window.resize(kSmallest);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ui::shell::StatusFooter* footer = window.mainLayout()->statusFooter();
        QVERIFY(footer->geometry().right() < window.width());
        QVERIFY(footer->hostLabel()->isElided());
        QCOMPARE(footer->hostLabel()->shownToolTip(), QStringLiteral("Host: WORKSHOP-NOTEBOOK-0042-LONGNAME"));
        auto* customer = static_cast<ui::material::FooterButton*>(footer->customerWidget());
        QVERIFY(customer->geometry().right() <= footer->width());
        // The long customer name is cut; its tooltip is the whole label.
        QVERIFY(customer->label().endsWith(QStringLiteral("Co. KG (00042)")));
        QCOMPARE(customer->shownToolTip().left(customer->label().size()), customer->label());

        // A wide window has room for all of it.
        window.resize(1920, 1080);
        QTRY_VERIFY(!footer->hostLabel()->isElided());
        QCOMPARE(footer->hostLabel()->shownToolTip(), QString());
    }
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
