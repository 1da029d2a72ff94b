// The access gate: the request and its answers, the lab Wi-Fi profile and
// netsh runs, and the one-time-password dialog with its lockout.
#include "core/access_gate.h"
#include "core/file_io.h"
#include "core/settings.h"
#include "support_env.h"
#include "tst_shell_fakes.h"
#include "ui/material/palette.h"
#include "ui/material/text_field.h"
#include "ui/material/widgets.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

using namespace voradoriva;
using namespace std::chrono_literals;
using ui::shell::LoginDialog;
using ui::shell::MainWindow;

namespace {

const char* kind(const core::GateResult& r)
{
    // An alternative other than these two falls through to "nothing", so a refused answer, a
    // broken body and a lost connection all compare alike in the answers table.
    if (std::holds_alternative<nlohmann::json>(r))
        return "keys";
    if (std::holds_alternative<core::AuthRequired>(r))
        return "auth_required";
    return "nothing";
}

// A cmd.exe stand-in that writes down its command line and, for the profile
// import, a copy of the file and its permission bits as netsh would see them.
// PATH holds only the stand-in, so the tools it uses are named in full.
void install_cmd_standin(const std::filesystem::path& dir, const std::filesystem::path& out)
{
    // An ofstream creates no directories, so the folder has to exist before the script is written.
    std::filesystem::create_directories(dir);
    const auto script = dir / "cmd.exe";
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // can be run. "$2" is the command text after the switch, and each run appends one line, which
    // keeps the number and order of runs. For netsh ... filename="/t/a.xml" the first expansion
    // leaves /t/a.xml" and the second drops the closing quote.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "out='" << out.string() << "'\n"
                          << "printf '%s\\n' \"$2\" >> \"$out/commands\"\n"
                          << "case \"$2\" in *filename=*)\n"
                          << "  f=${2#*filename=\\\"}; f=${f%\\\"}\n"
                          << "  /bin/cp \"$f\" \"$out/profile.xml\"; /usr/bin/stat -c %a \"$f\" > \"$out/mode\";;\n"
                          << "esac\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

}  // namespace

class TstLogin : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that it is destroyed after it even without cleanup.
    std::unique_ptr<test::GateTestEnv> m_env;
    // Borrowed from m_env: valid from init until cleanup, and not to be deleted.
    test::FakeAuthServer* m_server = nullptr;
    std::unique_ptr<MainWindow> m_window;

    LoginDialog* dialog() { return m_window->loginDialog(); }
    QLineEdit* edit() { return dialog()->codeField()->lineEdit(); }
    // A hidden line reads as empty, so text left behind in it does not count as an error.
    // Visibility includes the parents, so the dialog has to be open for an error to be seen at
    // all.
    QString errorLine() { return dialog()->errorLine()->isVisible() ? dialog()->errorLine()->text() : QString(); }

    // Key presses carrying each character, like a keyboard of any layout.
    void type(const QString& text)
    {
        // The key code is unknown on purpose: only the event's text says which character was
        // typed. sendEvent delivers at once, so the field is up to date when this returns.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit(), &press);
        }
    }
    void submit(const QString& code)
    {
        // Adds to what the field already holds, so callers count on it being empty. The return key
        // only starts the check; the answer may still be open when this returns.
        type(code);
        QTest::keyClick(edit(), Qt::Key_Return);
    }
    // Submits and waits for the answer to be handled.
    void fail_once()
    {
        // The caller has to script a refusing answer first. The old count is read before
        // submitting, because the wait below is for one more than that. A timeout there leaves
        // only this helper, not the test that called it.
        const int before = m_window->state().otp_lockout.fail_count;
        submit(QStringLiteral("111111"));
        QTRY_COMPARE(m_window->state().otp_lockout.fail_count, before + 1);
    }
    // Distinct countdown texts in order, until the lockout ends.
    void watch_countdown(QStringList& seen)
    {
        // Local to this call, so the polling and its references to the caller's list end with it.
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!seen.isEmpty() && seen.last() == errorLine())
                return;
            // Once the lockout ends the error line is empty; recording it would hide the last
            // countdown text, which the caller checks.
            if (m_window->state().otp_lockout.locked)
                seen << errorLine();
        });
        // Taken before the timer starts, so the opening text is in the list even if the first poll
        // comes late.
        seen << errorLine();
        poll.start();
        // This wait runs the event loop, without which neither the poll nor the countdown would
        // advance.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->state().otp_lockout.locked, 20000);
    }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qApp); }

    void init()
    {
        // The environment is in place before the window is built, so the window never runs without
        // the fake server.
        m_env = std::make_unique<test::GateTestEnv>();
        m_server = &m_env->server;
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // The first value is the length of one countdown second: at 5 ms, a lockout of 30 s is
        // over in about 150 ms.
        dialog()->setTimings(5ms, 0ms);
        dialog()->reset_otp_dialog();
        dialog()->open_dialog();
        // Key input and the focus check need an active window. If this fails, Qt skips the test
        // itself.
        QVERIFY(QTest::qWaitForWindowActive(dialog()));
    }

    void cleanup()
    {
        // The window goes first, while the environment it was built in still stands.
        m_window.reset();
        m_env.reset();
    }

    // --- the request and its answers ------------------------------------------------------

    void request_without_and_with_code()
    {
        // Both calls return after the request is done, so the record can be read right away. The
        // leading zero shows that the code travels as text and not as a number.
        core::get_remote_keys();
        core::get_remote_keys(std::string("012345"));
        const auto requests = m_server->requests();
        // Also guards the indexing below.
        QCOMPARE(requests.size(), std::size_t(2));
        for (const auto& r : requests) {
            QCOMPARE(QString::fromStdString(r.method), QStringLiteral("POST"));
            QCOMPARE(QString::fromStdString(r.url), QStringLiteral("https://gate.test/api/auth.php"));
            QVERIFY(r.connect_timeout == 5s && r.read_timeout == 5s);
        }
        QVERIFY(requests[0].body.empty());
        QCOMPARE(QString::fromStdString(requests[1].body), QStringLiteral("user=jaq_ceuw&code=012345"));
        // Counts instead of searching, so a header sent twice fails as well as a missing one.
        QVERIFY(std::count(requests[1].headers.begin(), requests[1].headers.end(),
                           std::pair<std::string, std::string>("Content-Type", "application/x-www-form-urlencoded")) ==
                1);
    }

    // One row per line: the layout of a table.
    // clang-format off
    void answers_data()
    {
        QTest::addColumn<int>("status");  // 0: no answer at all
        QTest::addColumn<QString>("body");
        // One of the words returned by kind().
        QTest::addColumn<QString>("expected");
        // Empty means that nothing at all may be logged; otherwise it is a part of the expected
        // text.
        QTest::addColumn<QString>("logged");
        QTest::newRow("key set") << 200 << R"({"HUDU_API_KEY":"h","ATERA_API_KEY":"a"})" << "keys" << "";
        QTest::newRow("otp wanted") << 401 << R"({"error":"otp_required"})" << "auth_required" << "";
        // Valid JSON of the wrong shape: it is turned down without a warning, unlike the next row,
        // where the missing brace makes the parser fail.
        QTest::newRow("array is no key set") << 200 << R"(["HUDU_API_KEY"])" << "nothing" << "";
        QTest::newRow("body not JSON") << 200 << R"({"HUDU_API_KEY":"leaked-secret")" << "nothing"
                                       << "WARNING root: Connection Error: ";
        QTest::newRow("server error") << 500 << "" << "nothing" << "";
        QTest::newRow("rate limited") << 429 << "" << "nothing" << "";
        QTest::newRow("unreachable") << 0 << "" << "nothing"
                                     << "WARNING root: Connection Error: Failed to connect to 127.0.0.1 port 9";
    }
    // clang-format on

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        if (status == 0)
            m_server->answer_unreachable();
        else
            m_server->answer_status(status, body.toStdString());
        // Installed just around the call, so only its own lines are captured, and the text is
        // copied before the capture ends.
        auto log = test::LogCapture::install();
        const auto result = core::get_remote_keys();
        const std::string text = log->text();
        test::LogCapture::uninstall();
        QCOMPARE(QString::fromLatin1(kind(result)), expected);
        if (logged.isEmpty())
            QVERIFY2(text.empty(), text.c_str());
        else
            QVERIFY2(text.find(logged.toStdString()) != std::string::npos, text.c_str());
        // A body the parser cannot read may hold keys; the log never quotes it.
        QVERIFY(text.find("leaked-secret") == std::string::npos);
    }

    void lockout_times_data()
    {
        QTest::addColumn<int>("fail_count");
        QTest::addColumn<int>("seconds");
        for (int n = 0; n < 5; ++n)
            QTest::addRow("%d failures", n) << n << 0;
        // From the fifth failure on the time doubles, 30 * 2^(n-5), up to 300: the eighth gives
        // 240, the ninth would give 480 and is cut to 300.
        QTest::newRow("5th") << 5 << 30;
        QTest::newRow("6th") << 6 << 60;
        QTest::newRow("7th") << 7 << 120;
        QTest::newRow("8th") << 8 << 240;
        QTest::newRow("9th") << 9 << 300;
        QTest::newRow("40th") << 40 << 300;
        // Doubling this often would overflow an int, so the limit has to apply before the power is
        // computed.
        QTest::newRow("no overflow") << std::numeric_limits<int>::max() << 300;
    }

    void lockout_times()
    {
        QFETCH(int, fail_count);
        QFETCH(int, seconds);
        QCOMPARE(core::otp_lockout_seconds(fail_count), seconds);
    }

    // --- the lab Wi-Fi ----------------------------------------------------------------------

    void wlan_profile_carries_the_pass_phrase_as_xml_text()
    {
        // Holds the five characters XML reserves, so a single one left unescaped would break the
        // parse or change the value.
        const std::string passphrase = "a<b&c\"d'e>f";
        const QString xml = QString::fromStdString(core::build_wlan_profile_xml(passphrase));
        // The reader below compares local names only and would accept another namespace, so the
        // opening is checked as text.
        QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<WLANProfile "
                                              "xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">")));
        QXmlStreamReader reader(xml);
        QStringList names;
        QString key;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("name"))
                names << reader.readElementText();
            else if (reader.isStartElement() && reader.name() == QLatin1String("keyMaterial"))
                key = reader.readElementText();
        }
        // atEnd() is also true after a parse error, so the loop ends on broken XML too and only
        // this check tells the difference.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The name appears twice, once for the profile and once for the network inside it, and
        // both have to match the connect command.
        QCOMPARE(names, QStringList({"Velmor Lab", "Velmor Lab"}));
        QCOMPARE(key.toStdString(), passphrase);
    }

    void lab_wifi_runs_netsh_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("with_cmd");
        QTest::addColumn<int>("commands");
        QTest::addColumn<QString>("logged");
        QTest::newRow("both commands") << "lab-pass-123" << true << 2 << "";
        QTest::newRow("cmd missing") << "lab-pass-123" << false << 0 << "Wi-Fi Error: ";
        QTest::newRow("no pass phrase") << "" << true << 0 << "Wi-Fi Error: no pass phrase";
    }

    void lab_wifi_runs_netsh()
    {
        QFETCH(QString, passphrase);
        QFETCH(bool, with_cmd);
        QFETCH(int, commands);
        QFETCH(QString, logged);
        test::TempDir dir;
        const auto tmp = dir / "tmp";
        const auto out = dir / "out";
        std::filesystem::create_directories(tmp);
        std::filesystem::create_directories(out);
        // Windows runs no shell script: there the helper records the command
        // line as cmd.exe gets it, and the profile's content and mode are
        // left to the Linux form.
        const bool windows_form = test::helper_path().ends_with(".exe");
        if (with_cmd && windows_form)
            test::install_standin(dir / "bin", "cmd.exe", {"record-line", (out / "commands").string()});
        else if (with_cmd)
            install_cmd_standin(dir / "bin", out);
        test::ScopedTempFolder tmpdir(tmp.string());
        test::ScopedEnv path("PATH", (dir / "bin").string());
        auto log = test::LogCapture::install();
        core::connect_lab_wifi(passphrase.toStdString());
        const std::string text = log->text();
        test::LogCapture::uninstall();

        const QStringList lines =
            QString::fromStdString(test::read_text(out / "commands")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), commands);
        if (commands == 2 && windows_form) {
            QVERIFY2(lines[0].startsWith(QStringLiteral("/c netsh wlan add profile filename=\"")) &&
                         lines[0].contains(QStringLiteral("velmor_lab_")) &&
                         lines[0].endsWith(QStringLiteral(".xml\"")),
                     qPrintable(lines[0]));
            QCOMPARE(lines[1], QStringLiteral("/c netsh wlan connect name=\"Velmor Lab\""));
        } else if (commands == 2) {
            QVERIFY2(lines[0].startsWith(QStringLiteral("netsh wlan add profile filename=\"") +
                                         QString::fromStdString(tmp.string()) + QStringLiteral("/velmor_lab_")),
                     qPrintable(lines[0]));
            QVERIFY(lines[0].endsWith(QStringLiteral(".xml\"")));
            QCOMPARE(lines[1], QStringLiteral("netsh wlan connect name=\"Velmor Lab\""));
            QCOMPARE(QString::fromStdString(test::read_text(out / "profile.xml")),
                     QString::fromStdString(core::to_crlf(core::build_wlan_profile_xml(passphrase.toStdString()))));
            // Nobody else may read the pass phrase while the file exists.
            QCOMPARE(QString::fromStdString(test::read_text(out / "mode")), QStringLiteral("600\n"));
        }
        if (logged.isEmpty())
            QVERIFY2(text.empty(), text.c_str());
        else
            QVERIFY2(text.find(logged.toStdString()) != std::string::npos, text.c_str());
        QVERIFY(text.find("lab-pass-123") == std::string::npos);
        // The profile, which holds the pass phrase, never stays behind.
        QVERIFY(std::filesystem::is_empty(tmp));
    }

    // --- the dialog ---------------------------------------------------------------------------

    // One row per line: the layout of a table.
    // clang-format off
    void code_field_takes_six_digits_only_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("pasted");
        // The columns are the keys typed, the text left after typing, and the text left after
        // inserting the same string in one go.
        QTest::newRow("six digits") << "012345" << "012345" << "012345";
        QTest::newRow("letters dropped") << "1a2b3c" << "123" << "";
        // Too many digits are cut, not refused, even in a paste; a wrong character, as in the rows
        // around this one, makes the whole paste fail.
        QTest::newRow("seventh digit refused") << "1234567" << "123456" << "123456";
        QTest::newRow("blank and sign") << " 1-2+" << "12" << "";
        // These count as digits in Unicode, so a filter built on QChar::isDigit would let them in.
        QTest::newRow("other scripts' digits") << QString::fromUtf8("١٢٣") << "" << "";
    }
    // clang-format on

    void code_field_takes_six_digits_only()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, pasted);
        type(typed);
        QCOMPARE(edit()->text(), shown);
        // A paste is checked as a whole.
        edit()->clear();
        edit()->insert(typed);
        QCOMPARE(edit()->text(), pasted);
    }

    void incomplete_code_is_an_error_but_no_attempt()
    {
        // Refused on the spot, without a request, so the checks below need no waiting.
        submit(QStringLiteral("12345"));
        const QString message = QString::fromLatin1(ui::shell::OTP_INCOMPLETE_MESSAGE);
        QCOMPARE(errorLine(), message);
        QCOMPARE(dialog()->codeField()->errorText(), message);
        QCOMPARE(dialog()->codeField()->borderColor(), ui::material::red_accent_400());
        QVERIFY(edit()->text().isEmpty());
        QCOMPARE(m_server->count(), 0);
        QCOMPARE(m_window->state().otp_lockout.fail_count, 0);

        // Typing again clears the error state.
        type(QStringLiteral("1"));
        QVERIFY(!dialog()->codeField()->hasBorderColor());
        QVERIFY(dialog()->codeField()->errorText().isEmpty());
        QVERIFY(errorLine().isEmpty());
    }

    void failed_attempts_show_an_error_then_lock()
    {
        // Four refusals stay below the limit; the fifth is the first with a lockout time.
        m_server->answer_status(401, R"({"error":"invalid_code"})");
        for (int i = 1; i <= 4; ++i) {
            fail_once();
            QCOMPARE(errorLine(), QString::fromLatin1(ui::shell::OTP_WRONG_MESSAGE));
            QVERIFY(edit()->isEnabled());
        }

        // A second as long as an hour holds the countdown at its start.
        dialog()->setTimings(1h, 0ms);
        fail_once();
        QVERIFY(m_window->state().otp_lockout.locked);
        QCOMPARE(errorLine(), QStringLiteral("Too many failed attempts. Try again in 30s."));
        QVERIFY(!edit()->isEnabled());
        QVERIFY(!dialog()->verifyButton()->isEnabled());
        QCOMPARE(dialog()->verifyButton()->label(), QStringLiteral("Verify"));
        // Nothing gets through while locked.
        dialog()->on_login_submit();
        QTest::mouseClick(dialog()->verifyButton(), Qt::LeftButton);
        // Five requests for five failures: neither the direct call nor the click added one.
        QCOMPARE(m_server->count(), 5);

        // Started before the short second is set, so the measured time covers the whole countdown.
        QElapsedTimer clock;
        clock.start();
        // Has to reach the countdown already running, whose next step would otherwise be an hour
        // away.
        dialog()->setTimings(15ms, 0ms);
        QStringList seen;
        watch_countdown(seen);
        // A failed wait in the helper returns only from the helper, so the test has to stop here
        // itself.
        if (QTest::currentTestFailed())
            return;
        // Thirty steps of 15 ms make 450 ms; one step of slack leaves 435.
        QVERIFY(clock.elapsed() >= 29 * 15);
        QCOMPARE(seen.last(), QStringLiteral("Too many failed attempts. Try again in 1s."));
        // "... again in 30s." gives "30s." as its last word, and without the last two characters
        // 30.
        auto seconds = [](const QString& line) { return line.section(QLatin1Char(' '), -1).chopped(2).toInt(); };
        // Only a falling order is required, not steps of one, since the poll may miss a text on a
        // slow machine.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seconds(seen[i]) < seconds(seen[i - 1]), qPrintable(seen.join(", ")));
        QVERIFY(edit()->isEnabled());
        QVERIFY(edit()->text().isEmpty());
        QVERIFY(dialog()->verifyButton()->isEnabled());
        QVERIFY(errorLine().isEmpty());
        QTRY_VERIFY(edit()->hasFocus());

        // The count stays: the sixth failure locks again, for twice as long.
        dialog()->setTimings(1h, 0ms);
        fail_once();
        QVERIFY(m_window->state().otp_lockout.locked);
        QCOMPARE(errorLine(), QStringLiteral("Too many failed attempts. Try again in 60s."));
    }

    void lost_network_counts_as_a_wrong_code()
    {
        m_server->answer_unreachable();
        fail_once();
        QCOMPARE(errorLine(), QString::fromLatin1(ui::shell::OTP_WRONG_MESSAGE));
        QCOMPARE(m_window->state().otp_lockout.fail_count, 1);
    }

    void a_check_under_way_takes_no_second_submit()
    {
        m_server->answer_status(401);
        // Keeps the answer back, so the check is still under way while the test submits again.
        m_server->hold();
        submit(QStringLiteral("123456"));
        // Once the server has counted the request, the first check has surely begun.
        QTRY_COMPARE(m_server->count(), 1);
        QCOMPARE(dialog()->verifyButton()->label(), QStringLiteral("Verifying..."));
        QVERIFY(dialog()->verifyButton()->isBusy());
        QTest::keyClick(edit(), Qt::Key_Return);
        dialog()->on_login_submit();
        m_server->release();
        QTRY_COMPARE(m_window->state().otp_lockout.fail_count, 1);
        // The return key and the direct call both came to nothing: still one request and one
        // failure.
        QCOMPARE(m_server->count(), 1);
        QCOMPARE(dialog()->verifyButton()->label(), QStringLiteral("Verify"));
        QVERIFY(dialog()->verifyButton()->isEnabled());
    }

    void valid_code_hands_over_the_keys()
    {
        // One failure first, so that the zero at the end proves a reset and not just an untouched
        // count.
        m_server->answer_status(401);
        fail_once();
        int granted = 0;
        dialog()->setGrantedHandler([&] { ++granted; });
        // Only this exact body is accepted, so reaching the handler proves that the typed code was
        // sent.
        m_server->answer([](const core::HttpRequest& r) {
            return r.body == "user=jaq_ceuw&code=424242"
                       ? test::FakeAuthServer::response(200, R"({"HUDU_API_KEY":"h-1"})")
                       : test::FakeAuthServer::response(401, "");
        });
        submit(QStringLiteral("424242"));
        QTRY_COMPARE(granted, 1);
        QVERIFY(!dialog()->isVisible());
        QVERIFY(m_window->state().remote_keys == nlohmann::json({{"HUDU_API_KEY", "h-1"}}));
        QCOMPARE(m_window->state().otp_lockout.fail_count, 0);
    }

    void escape_ends_the_app_and_nothing_else_closes_the_dialog()
    {
        // Sent to the window and not to the field, so Qt routes the key as it would a real one.
        QTest::keyClick(dialog()->windowHandle(), Qt::Key_Escape);
        QCOMPARE(m_env->terminated, 1);
        // QDialog's own reject() would hide the dialog; that it stays visible shows this way out
        // is closed.
        static_cast<QDialog*>(dialog())->reject();
        QVERIFY(dialog()->isVisible());
    }
};

// Creates the application object before the tests run, so qApp is valid in initTestCase.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
