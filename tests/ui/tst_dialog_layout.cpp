// Every dialog of the window over the smallest window the program allows:
// the card stays inside the window, no two of its widgets cover each other,
// no label is cut without an ellipsis, and Escape closes those it closes.
#include "core/resources.h"
#include "layout_checks.h"
#include "support_env.h"
#include "tst_shell_fakes.h"
#include "ui/material/page_dialog.h"
#include "ui/pages/audio_video/audio_video_dialog.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/file_downloads/file_downloads_page_widgets.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/customer/computer_type_dialog.h"
#include "ui/shell/customer/customer_dialog.h"
#include "ui/shell/customer/customer_services.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/main_window.h"
#include "ui/shell/quit_question.h"
#include "ui/shell/self_update_ui.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace voradoriva;
using ui::material::ButtonKind;
using ui::material::PageDialog;
using ui::shell::MainWindow;

namespace {

// init() resizes the window to this before showing it, and the layout test compares against it
// again once a dialog is open.
constexpr QSize kSmallest(900, 600);

const std::vector<std::string> kWarnings = {
    "System check reported errors (see the Dashboard).",
    "Trend Micro Business Security is not installed on this machine.",
    "The audio/video test has not been passed yet.",
    "No customer number is assigned.",
};

// For dialogs that are merely constructed by their maker. open() returns at once, where exec()
// would block in its own event loop and keep the checks from running; handing the pointer back
// lets a case open and return it in one expression.
QDialog* opened(QDialog* dialog)
{
    dialog->open();
    return dialog;
}

// One row of the layout test. open brings the dialog into the state to be measured and may return
// null when it cannot, which fails the row. A false escape_closes means that Escape is not tried;
// the test does not assert that such a dialog stays open.
struct DialogCase {
    const char* name;
    std::function<QDialog*(MainWindow&)> open;
    bool escape_closes;
};

// Opens each dialog as the program does, with its longest texts and the most
// actions it can have.
std::vector<DialogCase> dialog_cases()
{
    namespace deployment = ui::pages::deployment;
    // The list is built afresh on every call, and no dialog exists until a case's open is called.
    // The test finds its case by position, so the order must be the same on each call.
    return {
        {"about",
         [](MainWindow& w) -> QDialog* {
             w.mainLayout()->open_about_dialog();
             return w.mainLayout()->aboutDialog();
         },
         true},
        {"start with warnings",
         [](MainWindow& w) -> QDialog* {
             return deployment::build_start_dialog(
                 &w, kWarnings, 12, 30, [] {}, [] {});
         },
         true},
        {"end of a run",
         [](MainWindow& w) -> QDialog* {
             return deployment::build_reboot_dialog(
                 &w, QStringLiteral("Deployment completed: 10 succeeded, 2 failed, 1 skipped."), false, [](bool) {},
                 QStringLiteral("/tmp/report.html"), [](const QString&) {},
                 {QStringLiteral("Google Chrome: exit code 1603"), QStringLiteral("Adobe Acrobat Reader: timed out")},
                 [] {});
         },
         false},
        {"crash",
         [](MainWindow& w) -> QDialog* {
             return deployment::build_crash_dialog(&w, QStringLiteral("the state file could not be written"));
         },
         true},
        {"restore point",
         [](MainWindow& w) -> QDialog* {
             return deployment::build_restore_point_dialog(&w, QStringLiteral("System Restore is turned off."),
                                                           [](bool) {});
         },
         true},
        {"resume",
         [](MainWindow& w) -> QDialog* { return deployment::build_resume_dialog(&w, 7, 23, 16, [](bool) {}); }, false},
        {"update installed", [](MainWindow& w) { return opened(new ui::shell::UpdateInstalledDialog(&w)); }, false},
        {"quit",
         [](MainWindow& w) { return opened(new ui::shell::QuitQuestionDialog(&w, QStringLiteral("The deployment"))); },
         true},
        {"audio/video",
         [](MainWindow& w) -> QDialog* {
             // The loader returns an error instead of looking for devices, so the result does not
             // depend on the hardware of the test machine. The parent is the current page here,
             // not the window.
             auto* dialog = ui::pages::create_audio_video_check_dialog(
                 w.mainLayout()->currentPage(), {}, ui::pages::AudioVideoDeviceLoader([] {
                     ui::pages::LoadedAudioVideoDevices none;
                     none.error = "the audio/video module could not be loaded";
                     return none;
                 }),
                 ui::pages::AudioVideoTimings{});
             dialog->trigger_start();
             // The dialog says the devices are missing and offers its verdicts.
             const bool answered = QTest::qWaitFor([dialog] { return dialog->failButton()->isVisible(); }, 10000);
             return answered ? dialog : nullptr;
         },
         false},
        {"clear downloads",
         [](MainWindow& w) -> QDialog* {
             // The dialog is fetched by its object name afterwards because the call's result is
             // not used. The callback fails the test, so Escape, which this row presses, must not
             // count as a confirmation.
             ui::pages::open_clear_downloads_dialog(&w, QStringLiteral("C:\\ProgramData\\VoradoRiva\\downloads"),
                                                    [] { QFAIL("deleted"); });
             return w.findChild<QDialog*>(QStringLiteral("clearDownloadsDialog"));
         },
         true},
        {"easter egg",
         [](MainWindow& w) {
             return opened(ui::pages::make_easter_egg_dialog(
                 &w, QString::fromStdString(core::get_resource_path("assets/you-didnt-say-the-magic-word-ah-ah.gif"))));
         },
         true},
        {"assign customer with the search",
         [](MainWindow& w) -> QDialog* {
             auto* dialog = w.mainLayout()->customerServices()->customerDialog();
             // The search can only be measured in an open card, so the dialog is opened first and
             // the search unfolded second.
             dialog->open_customer_dialog();
             dialog->toggle_search();
             return dialog;
         },
         true},
        {"computer type", [](MainWindow& w) { return opened(w.mainLayout()->customerServices()->typeDialog()); }, true},
    };
}

}  // namespace

// Qt Test runs init() and cleanup() around every data row, so each dialog gets a new environment
// and a new window, and a dialog deleted by one row cannot be missed by the next.
class TstDialogLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<test::GateTestEnv> m_env;
    std::unique_ptr<MainWindow> m_window;

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }

    void init()
    {
        // The environment is in place before the window is built, and cleanup() takes the two away
        // in the opposite order.
        m_env = std::make_unique<test::GateTestEnv>();
        m_window = std::make_unique<MainWindow>();
        // A page that starts no probes: the dialogs are the subject.
        m_window->mainLayout()->show_page(static_cast<int>(ui::shell::PageId::domain_join));
        m_window->showScreen(m_window->mainLayout());
        m_window->resize(kSmallest);
        m_window->show();
        // The card's position is later mapped from screen to window coordinates, which needs a
        // window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Background work is waited for while the window and the environment still exist; after
        // the resets below it could finish against objects that are gone.
        ui::wait_for_workers();
        m_window.reset();
        m_env.reset();
    }

    // Each row carries just the index, because int is a type Qt Test can store without
    // registration and DialogCase is not. Index 3, for example, is the row "crash", and that tag
    // can be named on the command line to run it alone.
    void dialogs_fit_the_smallest_window_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = dialog_cases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << static_cast<int>(i);
    }

    void dialogs_fit_the_smallest_window()
    {
        QFETCH(int, index);
        const DialogCase c = dialog_cases()[static_cast<std::size_t>(index)];
        // The pointer turns null if the dialog deletes itself on closing. The Escape check and the
        // final delete both depend on that.
        QPointer<QDialog> dialog = c.open(*m_window);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::qWait(50);  // the card takes the size of its content
        // A dialog that forced the window to grow would pass the next check without fitting, so
        // the size is confirmed first.
        QCOMPARE(m_window->size(), kSmallest);
        // Brings the frame from screen to window coordinates. With the window at 100,50 and a
        // 600x400 dialog at 250,200, the card starts at 150,150 and ends at 750,550, inside
        // 900x600.
        const QRect card(m_window->mapFromGlobal(dialog->frameGeometry().topLeft()), dialog->frameGeometry().size());
        QVERIFY2(
            m_window->rect().contains(card),
            qPrintable(
                QStringLiteral("%1x%2 at %3,%4").arg(card.width()).arg(card.height()).arg(card.x()).arg(card.y())));
        // Both helpers return one text per offence, and an empty list is a pass. Joining them puts
        // every offence into a single failure message.
        const QStringList covered = test::overlaps(dialog);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char('\n'))));
        const QStringList cut = test::cut_labels(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        if (c.escape_closes) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Gone and merely hidden both count as closed, since some dialogs may delete
            // themselves and others may be kept for reuse.
            QTRY_VERIFY(!dialog || !dialog->isVisible());
        }
        delete dialog.data();
    }

    void the_confirmation_of_a_start_against_warnings_is_the_raised_action()
    {
        // One warning is enough here: the subject is how the two actions are styled, not how much
        // text fits.
        QPointer<PageDialog> dialog = ui::pages::deployment::build_start_dialog(m_window.get(), kWarnings, 1, 0, [] {},
                                                                                {});
        QCOMPARE(ui::material::button_kind(dialog->action(QStringLiteral("Start Anyway"))), ButtonKind::Raised);
        QCOMPARE(ui::material::button_kind(dialog->action(QStringLiteral("Cancel"))), ButtonKind::Text);
        // Focus arrives through the event loop after the dialog is shown, so it is polled and not
        // compared once.
        QTRY_VERIFY(dialog->action(QStringLiteral("Start Anyway"))->hasFocus());
        delete dialog.data();
    }

    void customer_card_shrinks_again_once_a_result_is_picked()
    {
        auto* dialog = m_window->mainLayout()->customerServices()->customerDialog();
        dialog->open_customer_dialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::qWait(50);
        const QSize closed = dialog->size();
        dialog->toggle_search();
        // Growth is required first. Without it the final comparison would also pass for a card
        // that never changed its size.
        QTRY_VERIFY(dialog->height() > closed.height());
        dialog->select_customer(QStringLiteral("00042"));
        QTRY_COMPARE(dialog->size(), closed);
        // The number is kept as text: the leading zeros of 00042 would be lost in an integer.
        QCOMPARE(dialog->numberField()->text(), QStringLiteral("00042"));
    }
};

QTEST_MAIN(TstDialogLayout)
#include "tst_dialog_layout.moc"
