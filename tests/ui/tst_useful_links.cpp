// The Useful Links page: rows and addresses from the settings, the private-
// window switch stored in the configuration file, and what a click opens.
#include "core/config_store.h"
#include "core/settings.h"
#include "fake_page_host.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/material/list_tile.h"
#include "ui/material/widgets.h"
#include "ui/pages/useful_links_page.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <memory>

using namespace voradoriva;
using ui::material::ListTile;

namespace {

// The order of the members matters: shell_log is built from machine.dir, and being declared last
// it is destroyed first, before the sandbox.
struct Environment {
    test::MachineSandbox machine;
    test::ScopedEnv shell_log{"VORADORIVA_SHELL_LOG", (machine.dir / "shell.log").string()};
};

core::Settings portal_settings()
{
    core::Settings s;
    s.hudu_url = "https://docs.velmor.test";
    s.links = {
        {"wiki", "https://wiki.velmor.test"},         {"status", "https://status.velmor.test/"},
        {"cloud", "https://cloud.velmor.test:4443"},  {"it_tools", "https://tools.velmor.test"},
        {"timebuzzer", "https://my.timebuzzer.test"}, {"firewall", "https://fw.velmor.test/"},
        {"haos", "https://haos.velmor.test:8123"},
    };
    return s;
}

}  // namespace

class TestUsefulLinks : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<test::FakePageHost> m_window;
    std::unique_ptr<QWidget> m_page;

    // Can be called again within a test: the new page replaces the old one and loads the
    // preference afresh. It returns once the switch is enabled, since a click on a disabled switch
    // would do nothing.
    void build()
    {
        m_page.reset(ui::pages::get_useful_links_view(*m_window));
        m_page->resize(900, 1400);  // every row on screen, clickable where it is laid out
        m_page->show();
        // The stored preference arrives from the store queue.
        QTRY_VERIFY(incognito_switch()->isEnabled());
    }
    QAbstractButton* incognito_switch() const
    {
        return m_page->findChild<QAbstractButton*>(QStringLiteral("incognito_switch"));
    }
    QList<ListTile*> rows() const { return m_page->findChildren<ListTile*>(); }
    // Loads the configuration anew instead of asking the switch, so it shows what was really
    // stored. A missing or non-boolean entry gives nullopt, which keeps "never stored" apart from
    // a stored false.
    static std::optional<bool> stored_preference()
    {
        auto config = core::load_configuration();
        auto it = config.find("open_links_incognito");
        if (it == config.end() || !it->is_boolean())
            return std::nullopt;
        return it->get<bool>();
    }
    std::string shell_opened() const { return test::read_text(m_env->machine.dir / "shell.log"); }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void init()
    {
        m_env = std::make_unique<Environment>();
        m_window = std::make_unique<test::FakePageHost>();
        core::set_settings(portal_settings());
    }

    void cleanup()
    {
        // Work on these two queues may still use the sandbox or have results for the page, so both
        // are drained before anything is torn down.
        for (auto kind : {ui::WorkKind::store, ui::WorkKind::probe})
            ui::worker_pool(kind).waitForDone();
        // The page was built on the window, and both work inside the environment, so they go in
        // that order.
        m_page.reset();
        m_window.reset();
        m_env.reset();
    }

    void rowsInOrderWithTheirFullAddresses()
    {
        build();
        QStringList texts;
        for (auto* label : m_page->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Useful Links")));
        QVERIFY(texts.contains(QStringLiteral("Quick access to Velmor Computer systems.")));
        QVERIFY(texts.contains(QStringLiteral("Open links in a private/incognito window")));

        // In the order of the page. The second column is the address as displayed: the status page
        // loses its closing slash, the wiki gains "/public", and the first row has a hint in place
        // of an address.
        const QList<QPair<QString, QString>> expected = {
            {"Velmor File Server", "Browse & download in the File Downloads tab"},
            {"Velmor Computer Wiki", "https://wiki.velmor.test/public"},
            {"Velmor Status Page", "https://status.velmor.test"},
            {"Velmor Cloud Login", "https://cloud.velmor.test:4443/userportal/"},
            {"Velmor Documentation Portal", "https://docs.velmor.test"},
            {"Velmor IT-Tools", "https://tools.velmor.test/"},
            {"TimeBuzzer", "https://my.timebuzzer.test/"},
            {"VelmorWall Customer Management", "https://fw.velmor.test/ui/opncentral/host/status"},
            {"Velmor HAOS (Home Assistant OS)", "https://haos.velmor.test:8123"},
        };
        auto tiles = rows();
        // Ends the test on a different count, so the loop below cannot index past the expected
        // list.
        QCOMPARE(tiles.size(), expected.size());
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->titleLabel()->text(), expected[i].first);
            QCOMPARE(tiles[i]->subtitleLabel()->text(), expected[i].second);
        }
    }

    void switchRoundTripsThroughTheConfiguration()
    {
        build();
        QVERIFY(incognito_switch()->isChecked());  // missing counts as on
        // Showing the default must not write it to the file.
        QCOMPARE(stored_preference(), std::nullopt);
        QTest::mouseClick(incognito_switch(), Qt::LeftButton);
        // The click returns before the store queue has written, hence the polling.
        QTRY_COMPARE(stored_preference(), std::optional<bool>(false));
        // A new page can show the switch off only if it takes the value from the configuration.
        build();
        QVERIFY(!incognito_switch()->isChecked());
        QTest::mouseClick(incognito_switch(), Qt::LeftButton);
        QTRY_COMPARE(stored_preference(), std::optional<bool>(true));
        build();
        QVERIFY(incognito_switch()->isChecked());
    }

    void linkRowsOpenThroughTheLinkOpener()
    {
        build();
        QTest::mouseClick(incognito_switch(), Qt::LeftButton);  // off: straight to the shell
        // Clicked at once: the link waits for the switch's write.
        QTest::mouseClick(rows()[1], Qt::LeftButton);
        QTRY_COMPARE(shell_opened(), std::string("https://wiki.velmor.test/public\n"));
        // An absent message cannot be polled for. The probe queue is emptied and its results are
        // delivered first; otherwise the check could pass before a message had its chance to
        // appear.
        ui::worker_pool(ui::WorkKind::probe).waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(m_window->snackBar()->text().isEmpty());

        QTest::mouseClick(incognito_switch(), Qt::LeftButton);  // on, but no browser is installed
        QTest::mouseClick(rows()[4], Qt::LeftButton);
        // The log grows by one line per opened address, so the whole text also proves that the
        // first link was not opened twice.
        QTRY_COMPARE(shell_opened(), std::string("https://wiki.velmor.test/public\nhttps://docs.velmor.test\n"));
        QTRY_COMPARE(m_window->snackBar()->text(),
                     QStringLiteral("No private browser found - opened normally instead."));
    }

    // The column's spacing, the 10 px gap, and the spacing again.
    void rowsStartThirtyPixelsBelowTheSwitch()
    {
        build();
        QLayout* column = rows()[0]->parentWidget()->layout();
        QRect switch_row;
        for (int i = 0; i < column->count(); ++i) {
            // layout() is null for items that are widgets or spacers, and indexOf() gives -1 for a
            // row that does not hold the switch.
            QLayout* row = column->itemAt(i)->layout();
            if (row && row->indexOf(incognito_switch()) >= 0)
                switch_row = row->geometry();
        }
        QVERIFY(switch_row.isValid());
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1. A switch
        // row at top 100 with height 40 has its bottom at 139, so the first tile must start at
        // 170.
        QCOMPARE(rows()[0]->geometry().top() - (switch_row.bottom() + 1), 30);
    }

    void fileServerRowJumpsToFileDownloads()
    {
        int jumps = 0;
        m_window->navigate_hook = [&jumps](ui::shell::PageId page) {
            if (page == ui::shell::PageId::file_downloads)
                ++jumps;
        };
        build();
        QTest::mouseClick(rows()[0], Qt::LeftButton);
        QTRY_COMPARE(jumps, 1);
        QCOMPARE(shell_opened(), std::string());
    }
};

QTEST_MAIN(TestUsefulLinks)
#include "tst_useful_links.moc"
