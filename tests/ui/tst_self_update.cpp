// The footer's version button through an update: the check, the click, the
// dialog that ends the application, and a failure that can be retried.
#include "core/version.h"
#include "support_env.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/self_update_ui.h"
#include "ui/shell/status_footer.h"
#include "ui/theme.h"

#include <QApplication>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace voradoriva;
using ui::material::FooterButton;
using ui::shell::MainWindow;
using ui::shell::SelfUpdateController;

namespace {

// Holds the install on its worker thread until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by mutex and never set back, so a wait() that comes after release() returns at once.
    bool open = false;
    std::atomic<int> calls{0};

    void wait()
    {
        // Counted before blocking, so calls at 1 means that an install has begun and is being
        // held, not that it has finished.
        ++calls;
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

// The controller's two work functions are replaced through setWork(): the first takes the place of
// the check, the second that of the install. Results are awaited with the QTRY macros, which run
// the event loop; what has to hold on return from a call is compared directly.
class TstSelfUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_dir;
    // Takes its value from m_dir. As the later member it is also destroyed first, the same order
    // cleanup() uses.
    std::unique_ptr<test::ScopedEnv> m_programdata;

    static QString running() { return QStringLiteral("v") + QString::fromStdString(core::VELMOR_TOOL_VERSION()); }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }
    void init()
    {
        m_dir = std::make_unique<test::TempDir>();
        m_programdata = std::make_unique<test::ScopedEnv>("PROGRAMDATA", m_dir->str());
    }
    void cleanup()
    {
        m_programdata.reset();
        m_dir.reset();
    }

    void check_result_sets_the_button_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("same version") << false;
        QTest::newRow("other version") << true;
    }
    void check_result_sets_the_button()
    {
        QFETCH(bool, found);
        MainWindow window;
        FooterButton* button = window.mainLayout()->statusFooter()->versionButton();
        auto* updater = new SelfUpdateController(window, button);
        updater->setWork(
            [found]() -> std::optional<std::string> {
                return found ? std::optional<std::string>("0.9") : std::nullopt;
            },
            [](const std::string&) { return std::make_pair(false, std::string("unused")); });
        updater->perform_update_check();
        // Nothing visible changes when the check finds no other version, so there is nothing to
        // wait for: the test gives the check 100 ms and then looks whether the button has stayed
        // as it was.
        if (!found) {
            // Current: grey, disabled, no tooltip, whatever the check takes.
            QTest::qWait(100);
            QCOMPARE(button->label(), running());
            QCOMPARE(button->labelColor(), ui::material::grey(400));
            QVERIFY(!button->isEnabled());
            QVERIFY(button->toolTip().isEmpty());
            return;
        }
        // Label, colours and tooltip are compared without a further wait, so they have to be in
        // place by the time the button is enabled.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->label(), running() + QStringLiteral(" \u2192 v0.9"));
        QCOMPARE(button->labelColor(), ui::material::orange_400());
        QCOMPARE(button->iconColor(), ui::material::orange_400());
        QCOMPARE(button->toolTip(), QStringLiteral("Click to download & restart"));
    }

    void failure_restores_the_button_and_a_second_click_while_updating_does_nothing()
    {
        MainWindow window;
        FooterButton* button = window.mainLayout()->statusFooter()->versionButton();
        auto* updater = new SelfUpdateController(window, button);
        // Shared with the install function, so the gate still exists if a failed comparison leaves
        // this test while the worker is waiting in it.
        auto gate = std::make_shared<Gate>();
        updater->setWork([] { return std::optional<std::string>("2.0"); },
                         [gate](const std::string& offered) {
                             gate->wait();
                             // The offered version goes into the text so that the snack bar can
                             // prove what the install was given: the check's "2.0" comes back as
                             // "for 2.0".
                             return std::make_pair(false, "Download failed: for " + offered);
                         });
        updater->perform_update_check();
        QTRY_VERIFY(button->isEnabled());
        const QString offer = button->label();

        // click() returns with the handler done although the install is held in the gate; run on
        // this thread, the install would block the test here.
        button->click();
        QCOMPARE(button->label(), QStringLiteral("Updating..."));
        QCOMPARE(button->labelColor(), ui::material::grey(400));
        QCOMPARE(button->iconColor(), ui::material::orange_400());
        QVERIFY(!button->isEnabled());
        updater->on_update_click();  // the handler itself ignores a disabled button
        QTRY_COMPARE(gate->calls.load(), 1);
        gate->release();

        QTRY_VERIFY(button->isEnabled());
        // Still 1 after the first install has ended: the direct call of the handler started no
        // second one.
        QCOMPARE(gate->calls.load(), 1);
        QCOMPARE(button->label(), offer);
        QCOMPARE(button->labelColor(), ui::material::orange_400());
        QCOMPARE(window.snackBar()->text(), QStringLiteral("Update failed: Download failed: for 2.0"));
        // A child of a hidden window is not visible itself, so the bar's own visibility counts
        // only when the window is shown.
        QVERIFY(window.snackBar()->isVisible() || !window.isVisible());
    }

    void success_opens_the_dialog_whose_ok_ends_the_application()
    {
        MainWindow window;
        window.show();
        FooterButton* button = window.mainLayout()->statusFooter()->versionButton();
        auto* updater = new SelfUpdateController(window, button);
        updater->setWork([] { return std::optional<std::string>("2.0"); },
                         [](const std::string&) { return std::make_pair(true, std::string("Update installed.")); });
        int terminated = 0;
        const platform::Seam<std::function<void()>>::Override terminate{MainWindow::terminate_seam(),
                                                                        [&] { ++terminated; }};
        updater->perform_update_check();
        QTRY_VERIFY(button->isEnabled());
        button->click();
        QTRY_VERIFY(updater->installedDialog() && updater->installedDialog()->isVisible());
        auto* dialog = updater->installedDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Update Installed"));
        QVERIFY(dialog->isModal());
        QCOMPARE(button->label(), QStringLiteral("Updating..."));
        QVERIFY(!button->isEnabled());
        QCOMPARE(terminated, 0);
        dialog->okButton()->click();
        QCOMPARE(terminated, 1);
    }

    void the_next_start_tells_whether_the_update_took()
    {
        MainWindow window;
        auto* updater = new SelfUpdateController(window, window.mainLayout()->statusFooter()->versionButton());
        // The message reaches the snack bar unchanged, without the "Update failed: " that is put
        // in front of a failure after a click.
        updater->setOutcomeWork([] {
            return std::optional<core::UpdateOutcome>(
                core::UpdateOutcome{false, "The update could not be installed: the replace script did not finish."});
        });
        updater->report_previous_update();
        QTRY_COMPARE(window.snackBar()->text(),
                     QStringLiteral("The update could not be installed: the replace script did not finish."));
    }
};

int main(int argc, char** argv)
{
    // The application object has to exist before a widget is made or initTestCase() uses qApp, and
    // it outlives the test object.
    QApplication app(argc, argv);
    TstSelfUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_self_update.moc"
