// Every rail destination at the smallest window the program allows: no two
// widgets of one layout cover each other, no label is cut without an
// ellipsis, and the footer's texts give way with an ellipsis and a tooltip.
#include "layout_checks.h"
#include "support_env.h"
#include "tst_shell_fakes.h"
#include "ui/material/footer_button.h"
#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/status_footer.h"
#include "ui/theme.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace voradoriva;
using test::cut_labels;
using test::overlaps;
using ui::shell::MainWindow;

namespace {

constexpr QSize kSmallest(900, 600);

}  // namespace

class TstLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<test::GateTestEnv> m_env;
    std::unique_ptr<test::ScopedEnv> m_host;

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
        probes.hardware = [] { return std::optional<core::HardwareInfo>(); };
        ui::pages::set_dashboard_probes(probes);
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
