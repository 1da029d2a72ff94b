// The Domain Join page: field checks, the two djoin steps against the test
// helper as djoin, and the reboot question after an apply.
#include "core/domain_join.h"
#include "core/paths.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/material/palette.h"
#include "ui/material/text_field.h"
#include "ui/material/widgets.h"
#include "ui/pages/deployment/deployment_dialogs.h"
#include "ui/pages/domain_join_page.h"
#include "ui/pages/page_builders.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <nlohmann/json.hpp>

using namespace voradoriva;
using ui::material::TextField;
using ui::pages::DomainJoinPage;

namespace {

// What the page reads from the machine, held for one test. Members are destroyed in reverse, so
// the variable is put back before the sandbox goes. The domain set here is the one the page is
// expected to prefill.
struct Environment {
    test::MachineSandbox machine;
    test::ScopedEnv dns{"USERDNSDOMAIN", "CUSTOMER.LOCAL"};
};

}  // namespace

// A test prepares the helper that plays djoin and the answer for the file dialog, calls build(),
// and then works the page through key and mouse events. Results are read from three places: the
// page's labels, the arguments the helper recorded, and the page's log file.
class TestDomainJoin : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<ui::shell::MainWindow> m_window;
    // Declared last so that it is destroyed first, before the window it was made for, even without
    // cleanup().
    std::unique_ptr<DomainJoinPage> m_page;
    QStringList m_dialogs;  // "title|proposed name" of each file dialog asked for
    // Read at the moment a dialog is asked for, so a test can change it between two clicks. Empty
    // stands for a cancelled dialog.
    QString m_answer;       // the path a file dialog answers with

    // Makes the page and keeps ownership; the returned pointer is a loan. It can be called again
    // within a test to see the start values under changed surroundings, and the earlier page is
    // deleted once the new one has been made.
    DomainJoinPage* build()
    {
        m_page.reset(static_cast<DomainJoinPage*>(ui::pages::get_domain_join_view(*m_window)));
        // Serves as both the save and the open dialog, so no real one blocks the test. The title
        // in the record tells them apart: saving for PC 05 leaves "Save Domain Join Blob|PC
        // 05.txt".
        auto hook = [this](const QString& title, const QString& proposed) {
            m_dialogs << title + QLatin1Char('|') + proposed;
            return m_answer;
        };
        m_page->set_file_dialogs(hook, hook);
        m_page->resize(900, 900);
        m_page->show();
        return m_page.get();
    }
    // This and the two lookups below return null for an unknown object name, and the tests use the
    // result unchecked, so a name changed in the page has to be changed here too.
    TextField* field(const char* name) const { return m_page->findChild<TextField*>(QString::fromLatin1(name)); }
    ui::material::SpinnerButton* button(const char* name) const
    {
        return m_page->findChild<ui::material::SpinnerButton*>(QString::fromLatin1(name));
    }
    QLabel* label(const char* name) const { return m_page->findChild<QLabel*>(QString::fromLatin1(name)); }
    // Replaces the whole text, including a prefilled one, and sends real key events so that the
    // page reacts as it does to a user. With an empty text it just clears the field.
    void type(const char* name, const QString& text) const
    {
        field(name)->lineEdit()->clear();
        QTest::keyClicks(field(name)->lineEdit(), text);
    }
    std::string recorded(const std::string& name) const { return test::read_text(m_env->machine.tools / name); }
    std::string log_text() const
    {
        // The path is asked for with the current time on each call, so the text comes from the log
        // that is current at that moment.
        return test::read_text(core::to_path(core::domain_join::log_file_path(std::chrono::system_clock::now())));
    }
    // Searched under the window and not under the page, because the question has to open even
    // after the page is gone. Null means that no question is open, and the tests wait for both
    // states.
    ui::material::PageDialog* reboot_dialog() const
    {
        return m_window->findChild<ui::material::PageDialog*>(QStringLiteral("domainJoinRebootDialog"));
    }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // No page is built here: the tests first set up the helper, the variables and the registry,
    // and then call build().
    void init()
    {
        m_env = std::make_unique<Environment>();
        m_window = std::make_unique<ui::shell::MainWindow>();
        m_dialogs.clear();
        m_answer.clear();
    }

    void cleanup()
    {
        m_page.reset();
        m_window.reset();
        m_env.reset();
    }

    void startValuesFromTheEnvironmentAndTheRegistry()
    {
        build();
        QCOMPARE(m_page->findChild<QTabWidget*>()->tabText(0), QStringLiteral("Generate Blob (DC)"));
        QCOMPARE(m_page->findChild<QTabWidget*>()->tabText(1), QStringLiteral("Apply Blob (Client)"));
        QCOMPARE(field("domain")->lineEdit()->text(), QStringLiteral("CUSTOMER.LOCAL"));
        QCOMPARE(label("detectedName")->text(), QStringLiteral("This computer: PC-7"));
        // isHidden() asks whether the label itself was hidden, so the answer does not depend on
        // the tab or window around it.
        QVERIFY(label("generateStatus")->isHidden());
        QVERIFY(label("generateStatus")->textInteractionFlags() & Qt::TextSelectableByMouse);

        // Takes the variable away for the rest of this test only. It is destroyed when the
        // function returns, before cleanup() ends the environment that had set it.
        test::ScopedEnv no_domain("USERDNSDOMAIN", std::nullopt);
        std::string error;
        QVERIFY(test::set_registry_value("HKLM\\SOFTWARE\\VoradoRiva", "NewHostName", "REG_SZ", "00069-PC-05", &error));
        // The first page showed the sandbox's PC-7. With NewHostName in the registry a new page
        // must show that name instead, and without the variable it must leave the domain empty.
        build();
        QCOMPARE(field("domain")->lineEdit()->text(), QString());
        QCOMPARE(label("detectedName")->text(), QStringLiteral("This computer: 00069-PC-05"));
        // On Windows that is the real registry, which the next tests expect without it.
        test::delete_registry_key("HKLM\\SOFTWARE\\VoradoRiva");
    }

    void fieldErrorsShowTogetherAndClearOnTyping()
    {
        build();
        // The domain comes prefilled, so it is emptied to make both required fields fail on the
        // same click.
        type("domain", QString());
        QTest::mouseClick(button("generate"), Qt::LeftButton);
        QCOMPARE(field("domain")->errorText(), QStringLiteral("Domain is required."));
        QCOMPARE(field("computerName")->errorText(), QStringLiteral("Computer Name is required."));
        QVERIFY(m_dialogs.isEmpty());

        // One letter is enough to clear the field's own error, although "c" is no valid domain:
        // the format is judged on the click, not while typing. The other field keeps its error.
        type("domain", QStringLiteral("c"));
        QCOMPARE(field("domain")->errorText(), QString());
        QCOMPARE(field("computerName")->errorText(), QStringLiteral("Computer Name is required."));
        type("computerName", QStringLiteral("P"));
        QCOMPARE(field("computerName")->errorText(), QString());

        // A name without a dot, a part that starts with a hyphen, and a trailing dot. Typing
        // clears the previous error, so each round sees the error of its own click.
        for (const char* bad : {"customer", "-bad.local", "customer.local."}) {
            type("domain", QString::fromLatin1(bad));
            QTest::mouseClick(button("generate"), Qt::LeftButton);
            QCOMPARE(field("domain")->errorText(),
                     QStringLiteral("Must be a fully qualified domain name, e.g. customer.local."));
        }
        QVERIFY(m_dialogs.isEmpty());
    }

    void generateRunsDjoinWithTheTrimmedFields()
    {
        // The helper writes its arguments to djoin.log and pauses before it ends, which leaves
        // time to look at the page while it is busy.
        test::install_standin(m_env->machine.tools.path(), "djoin",
                              {"record", (m_env->machine.tools / "djoin.log").string(), "sleep", "300", "print",
                               "Computer provisioning completed.", "exit", "0"});
        build();
        type("domain", QStringLiteral("  customer.local "));
        type("computerName", QStringLiteral(" PC 05 "));
        // The spaces around the text are to be trimmed and those inside kept. The quotation marks
        // check that the value still reaches djoin as one unbroken argument.
        type("organizationalUnit", QStringLiteral(" OU=Work \"A\",DC=customer,DC=local "));
        m_answer.clear();  // cancelled: nothing happens
        QTest::mouseClick(button("generate"), Qt::LeftButton);
        QCOMPARE(m_dialogs, QStringList{QStringLiteral("Save Domain Join Blob|PC 05.txt")});
        QVERIFY(button("generate")->isEnabled());

        m_answer = QStringLiteral("C:\\Blobs\\PC 05.txt");
        QTest::mouseClick(button("generate"), Qt::LeftButton);
        // The click is delivered before mouseClick() returns, so the busy state must already be
        // there and is checked without waiting.
        QVERIFY(!button("generate")->isEnabled());
        QCOMPARE(button("generate")->label(), QStringLiteral("Generating..."));
        QVERIFY(!field("domain")->isEnabled() && !field("organizationalUnit")->isEnabled());
        // A disabled button ignores clicks, so the handler is called directly to reach the page's
        // own guard. Two recorded dialogs at the end, one cancelled and one answered, prove that
        // this call asked for none.
        m_page->on_generate_click();  // ignored while busy
        QTRY_VERIFY_WITH_TIMEOUT(button("generate")->isEnabled(), 15000);
        QCOMPARE(button("generate")->label(), QStringLiteral("Generate Blob"));
        QVERIFY(field("domain")->isEnabled());
        QCOMPARE(label("generateStatus")->text(), QStringLiteral("Blob saved to C:\\Blobs\\PC 05.txt"));
        QVERIFY(label("generateStatus")->isVisible());
        QVERIFY(!label("generateStep")->isVisible());
        QCOMPARE(m_dialogs.size(), 2);
        // The recording is a JSON list with one entry per argument, so a value split at a space or
        // a quotation mark would show as extra entries.
        const auto args = nlohmann::json::parse(recorded("djoin.log"));
        QVERIFY(args == nlohmann::json({"/provision", "/domain", "customer.local", "/machine", "PC 05", "/machineou",
                                        "OU=Work \"A\",DC=customer,DC=local", "/savefile", "C:\\Blobs\\PC 05.txt"}));
        const std::string log = log_text();
        // The search starts at the bracket that closes the line's prefix, so the changing part
        // before it is not compared. The \r\n checks the line ending as well.
        QVERIFY(log.find("] Generating blob for 'PC 05' in domain 'customer.local' -> C:\\Blobs\\PC 05.txt\r\n") !=
                std::string::npos);
        QVERIFY(log.find("] Computer provisioning completed.\r\n") != std::string::npos);
    }

    void generateFailureShowsTheExitCodeInRed()
    {
        // The helper prints nothing, so the page has no words of djoin to show and names the exit
        // code. The apply test below covers the other case, where the output takes its place.
        test::install_standin(m_env->machine.tools.path(), "djoin", {"exit", "87"});
        build();
        // Just the computer name is typed, since the domain is already filled from the
        // environment.
        type("computerName", QStringLiteral("PC"));
        m_answer = QStringLiteral("C:\\b.txt");
        QTest::mouseClick(button("generate"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button("generate")->isEnabled(), 15000);
        QCOMPARE(label("generateStatus")->text(), QStringLiteral("djoin failed with exit code 87."));
        QCOMPARE(label("generateStatus")->palette().color(QPalette::WindowText), ui::material::red_accent_400());
        QCOMPARE(label("generateStep")->text(), QStringLiteral("Failed at: Provisioning the computer account"));
    }

    // While djoin works the page names its stage and djoin's last line; a
    // failed apply names the stage it stopped in.
    void applyShowsTheStageAsItRuns()
    {
        // The first line is followed by a long pause, during which the page must already show it.
        // The second line goes to the error output, and exit code 5 makes the run fail.
        test::install_standin(m_env->machine.tools.path(), "djoin",
                              {"print", "Loading provisioning data from the following file: [PC.txt].", "sleep", "4000",
                               "eprint", "The blob is damaged.", "exit", "5"});
        build();
        // The visibility checks below need the Apply tab in front, because widgets on a tab in the
        // background are not visible.
        m_page->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
        m_answer = QStringLiteral("C:\\PC.txt");
        QTest::mouseClick(button("apply"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(label("applyStep")->text(),
                                  QStringLiteral("Applying the blob to this computer...\n"
                                                 "djoin: Loading provisioning data from the following file: [PC.txt]."),
                                  15000);
        QVERIFY(label("applyStep")->isVisible());
        QVERIFY(!label("applyStatus")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(button("apply")->isEnabled(), 15000);
        QCOMPARE(label("applyStep")->text(), QStringLiteral("Failed at: Applying the blob to this computer"));
        // Normal and error output appear together in the order they were written, and the exit
        // code 5 is not mentioned because there was output.
        QCOMPARE(label("applyStatus")->text(),
                 QStringLiteral("Loading provisioning data from the following file: [PC.txt].\nThe blob is damaged."));
    }

    void applyAsksToRebootAndBothAnswersAreLogged()
    {
        const std::string shutdown_log = (m_env->machine.tools / "shutdown.log").string();
        test::install_standin(m_env->machine.tools.path(), "djoin",
                              {"record", (m_env->machine.tools / "djoin.log").string(), "exit", "0"});
        test::install_standin(m_env->machine.tools.path(), "shutdown", {"record", shutdown_log});
        // The page is expected to pass this folder on as /windowspath, so it is fixed here and
        // does not depend on the machine.
        test::ScopedEnv root("SystemRoot", "C:\\Windows");
        build();
        m_answer = QStringLiteral("D:\\blob files\\PC.txt");
        QTest::mouseClick(button("apply"), Qt::LeftButton);
        // Nothing follows the bar because a dialog for opening a file is given no proposed name.
        QCOMPARE(m_dialogs, QStringList{QStringLiteral("Select Domain Join Blob File|")});
        QCOMPARE(button("apply")->label(), QStringLiteral("Applying..."));
        QTRY_VERIFY_WITH_TIMEOUT(reboot_dialog() != nullptr, 15000);
        QCOMPARE(label("applyStatus")->text(), QStringLiteral("Offline domain join applied successfully."));
        QCOMPARE(label("applyStatus")->palette().color(QPalette::WindowText), ui::material::green_accent_400());
        QCOMPARE(button("apply")->label(), QStringLiteral("Select Blob & Apply"));
        QVERIFY(nlohmann::json::parse(recorded("djoin.log")) ==
                nlohmann::json(
                    {"/requestodj", "/loadfile", "D:\\blob files\\PC.txt", "/windowspath", "C:\\Windows", "/localos"}));
        QCOMPARE(reboot_dialog()->text(), QStringLiteral("The offline domain join was applied successfully.\n\n"
                                                         "Do you want to reboot the system now?"));
        // Either state makes Enter choose this action. Focus alone would be too strict, since it
        // depends on the window being active.
        QVERIFY(reboot_dialog()->action(QStringLiteral("Yes, Reboot Now"))->hasFocus() ||
                reboot_dialog()->action(QStringLiteral("Yes, Reboot Now"))->isDefault());
        reboot_dialog()->action(QStringLiteral("No, I'll do it later"))->click();
        QVERIFY(log_text().find("] User postponed reboot after applying blob.\r\n") != std::string::npos);
        // The dialog goes away through the event loop. It must be gone before the second half,
        // whose wait for a dialog would otherwise find this one.
        QTRY_VERIFY(reboot_dialog() == nullptr);
        QCOMPARE(test::read_text(shutdown_log), std::string());

        // The page is left while djoin runs: the question still opens over the window.
        QTest::mouseClick(button("apply"), Qt::LeftButton);
        m_page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(reboot_dialog() != nullptr, 15000);
        reboot_dialog()->action(QStringLiteral("Yes, Reboot Now"))->click();
        QVERIFY(log_text().find("] User initiated system reboot after applying blob.\r\n") != std::string::npos);
        // shutdown runs as its own process, so its recording is awaited. The whole text is
        // compared: exactly one call, for a restart after five seconds, and nothing from the
        // postponed answer before it.
        QTRY_COMPARE_WITH_TIMEOUT(test::read_text(shutdown_log), std::string("[\"/r\",\"/t\",\"5\"]\n"), 10000);
    }
};

QTEST_MAIN(TestDomainJoin)
#include "tst_domain_join.moc"
