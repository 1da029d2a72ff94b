// Customer assignment and computer type: footer buttons, the two dialogs and
// what saving, searching and detecting change in the configuration file.
#include "core/config_store.h"
#include "support_env.h"
#include "support_fakes.h"
#include "ui/material/list_tile.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/shell/customer/computer_type_button.h"
#include "ui/shell/customer/computer_type_dialog.h"
#include "ui/shell/customer/customer_button.h"
#include "ui/shell/customer/customer_dialog.h"
#include "ui/shell/customer/customer_services.h"
#include "ui/shell/main_window.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <optional>

using namespace voradoriva;
using namespace voradoriva::ui::shell::customer;
using voradoriva::ui::material::ListTile;

namespace {

// Holds chosen requests until opened, so a test decides which answer comes first.
class Gate {
public:
    // Gives up after ten seconds, so a test that fails before open() does not block a worker for
    // good; the request then simply goes on. With the predicate it also passes if the gate was
    // opened before anyone waited.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    // The gate never closes again: the requests waiting now and those still to come all pass.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A reply with a single company. An empty id leaves out id_number altogether instead of sending an
// empty one.
std::string companies(const std::string& name, const std::string& id)
{
    nlohmann::json company = {{"name", name}};
    if (!id.empty())
        company["id_number"] = id;
    return nlohmann::json{{"companies", {company}}}.dump();
}

// Built from top to bottom: the sandbox and the fake HTTP are in place before the client that
// sends requests, and they outlast it.
struct Environment {
    test::MachineSandbox machine;
    test::ScopedFakeHttp http;
    core::HuduAPITool hudu{"key", "https://docs.test"};
};

// Reads the file anew on each call, so a test sees what was really written and not what the window
// holds in memory.
core::ConfigRecord stored() { return core::load_configuration(); }

// Lets every worker pool run dry and hands their results over, until a round
// starts no more work (a result may queue a configuration write).
void settle()
{
    // Answering a look-up takes several steps: the first round finishes the request and handles
    // its answer, which may queue a write; the second waits for that write and hands over its
    // result; the third catches what that result starts. A single round would miss the write.
    for (int round = 0; round < 3; ++round) {
        ui::wait_for_workers();
        QCoreApplication::processEvents();
    }
}
std::string stored(const char* key) { return core::config_text(core::load_configuration(), key); }

}  // namespace

// Each test builds CustomerServices on a new window and then compares three things: the labels of
// the footer buttons, the content of the configuration file and the requests the fake HTTP
// received. Workers do the requests and writes, so most results are waited for with QTRY or
// settle().
class TestCustomer : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that it is destroyed after it even without cleanup(); the
    // services on the window refer to its Hudu client.
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<ui::shell::MainWindow> m_window;

    // The services start from the record passed in. A test that wants the content of the file to
    // count has to pass stored(); the default argument leaves the file out.
    CustomerServices* services(const core::ConfigRecord& config = core::default_configuration())
    {
        return new CustomerServices(*m_window, config, m_env->hudu);
    }
    // Writes straight to the file, past any services that exist already, so it normally comes
    // before services(stored()).
    void set_config(const std::string& id, const std::string& name, const std::string& type = "PC")
    {
        core::update_configuration([&](core::ConfigRecord& c) {
            c["customer_id"] = id;
            c["customer_name"] = name;
            c["computer_type"] = type;
        });
    }
    // Types with real key events, so the filter of the field applies, and saves with Return. An
    // empty text saves an empty number, which takes the customer away. The dialog need not be
    // open.
    static void save(CustomerServices* s, const QString& typed)
    {
        QLineEdit* field = s->customerDialog()->numberField();
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Counts the requests whose URL contains the text, to prove that one was sent exactly once or
    // has at least reached the fake.
    std::size_t requests_with(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& r : m_env->http->requests())
            n += r.url.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // The tiles at the moment of the call. Ask again after each search instead of keeping the
    // pointers, since the list changes its content.
    QList<ListTile*> result_tiles(CustomerServices* s) const
    {
        return s->customerDialog()->resultList()->findChildren<ListTile*>();
    }

private slots:
    void initTestCase() { ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void init()
    {
        // The window is created inside the sandbox, so the environment has to exist first.
        m_env = std::make_unique<Environment>();
        m_window = std::make_unique<ui::shell::MainWindow>();
    }

    void cleanup()
    {
        // The workers finish before the window and the client they report to are destroyed; the
        // environment goes last because the window still depends on it.
        settle();
        m_window.reset();
        m_env.reset();
    }

    void buttonLooks()
    {
        struct Case {
            const char* id;
            const char* name;
            const char* label;
            QColor color;
        };
        // The number decides: a name without one still counts as unassigned. Short numbers are
        // padded to five digits, 69 to 00069, while longer ones such as 123456 stay whole. The
        // UTF-8 texts are split after \xA4 because the "c" that follows is a hex digit and would
        // be read as part of the escape.
        const Case cases[] = {
            {"", "", "Assign Customer", ui::material::orange_500()},
            {"", "Name without number", "Assign Customer", ui::material::orange_500()},
            {"69", "", "Customer: 00069", Qt::white},
            {"00042",
             "B\xC3\xA4"
             "ckerei M\xC3\xBCller GmbH",
             "B\xC3\xA4"
             "ckerei M\xC3\xBCller GmbH (00042)",
             Qt::white},
            {"123456", "", "Customer: 123456", Qt::white},
        };
        for (const auto& c : cases) {
            core::ConfigRecord config = core::default_configuration();
            config["customer_id"] = c.id;
            config["customer_name"] = c.name;
            auto* s = services(config);
            QCOMPARE(s->customerButton()->label(), QString::fromUtf8(c.label));
            QCOMPARE(s->customerButton()->labelColor(), c.color);
        }
        auto* s = services();
        QCOMPARE(s->typeButton()->label(), QStringLiteral("Type: loading..."));
        QCOMPARE(s->customerDialog()->parentWidget(), m_window.get());
        QCOMPARE(s->typeDialog()->parentWidget(), m_window.get());
        // Neither dialog is modal, so the rest of the window stays usable while one is open.
        QVERIFY(!s->customerDialog()->isModal());
        QVERIFY(!s->typeDialog()->isModal());
    }

    void typingAndSavingPadsAndLooksUpTheName()
    {
        // Only the padded number gets a company. A query with the bare 69 would receive an empty
        // list, and the name would never appear.
        m_env->http->set_reply([](const core::HttpRequest& r) {
            return test::FakeHttp::answer(200, r.url.find("id_number=00069") != std::string::npos
                                                   ? companies("B\xC3\xA4"
                                                               "ckerei",
                                                               "00069")
                                                   : R"({"companies": []})");
        });
        auto* s = services();
        QTest::mouseClick(s->customerButton(), Qt::LeftButton);
        QVERIFY(s->customerDialog()->isVisible());
        QLineEdit* field = s->customerDialog()->numberField();
        QTest::keyClicks(field, "6x9-123456");
        // Everything but digits is dropped and input stops at five: of 6x9-123456 the field keeps
        // 6, 9, 1, 2 and 3.
        QCOMPARE(field->text(), QStringLiteral("69123"));
        save(s, "69");
        // The dialog closes with the Return key and does not wait for the look-up or the write.
        QVERIFY(!s->customerDialog()->isVisible());
        QTRY_COMPARE(stored("customer_id"), std::string("00069"));
        QTRY_COMPARE(s->customerButton()->label(), QString::fromUtf8("B\xC3\xA4"
                                                                     "ckerei (00069)"));
        QTRY_COMPARE(stored("customer_name"), std::string("B\xC3\xA4"
                                                          "ckerei"));
        // Saving looks the name up once; showing it and storing it must not ask again.
        QCOMPARE(requests_with("id_number=00069"), std::size_t(1));
    }

    void aChoiceTheDiskRefusesKeepsTheOldLabelAndSaysWhy()
    {
        set_config("00042", "Kept Name", "NB");
        auto* s = services(stored());
        // Held in an optional so that the failing writer can be taken away in the middle of the
        // test. While it is set, each write of the configuration reports a full disk.
        std::optional<platform::Seam<core::ConfigWriter>::Override> full_disk;
        full_disk.emplace(core::config_writer_seam(), [](const std::string&, const std::string&) {
            return std::make_error_code(std::errc::no_space_on_device);
        });
        const QString reason =
            QString::fromStdString(std::make_error_code(std::errc::no_space_on_device).message()).trimmed();
        save(s, "70");
        QTRY_VERIFY(m_window->snackBar()->text().startsWith(QStringLiteral("Could not save the customer: ")));
        // The prefix checked above has 29 characters, so mid(29) is the reason. It only has to be
        // the beginning of the system's message, which lets a shortened text pass.
        QVERIFY(reason.startsWith(m_window->snackBar()->text().mid(29)));
        // The new number must not stay on the button when it was not stored, or the window would
        // show a customer that is gone after the next start.
        QCOMPARE(s->customerButton()->label(), QStringLiteral("Kept Name (00042)"));

        s->set_computer_type(QStringLiteral("WS"));
        QTRY_VERIFY(m_window->snackBar()->text().startsWith(QStringLiteral("Could not save the computer type: ")));
        QCOMPARE(s->typeButton()->label(), QStringLiteral("Type: NB"));
        full_disk.reset();
        // The file still holds the old values, so neither refused write changed a part of it.
        QCOMPARE(stored("customer_id"), std::string("00042"));
        QCOMPARE(stored("computer_type"), std::string("NB"));
    }

    void savingEmptyClearsAndSavingTheSameKeepsTheName()
    {
        set_config("00042", "Kept Name");
        // Holds the look-up back, so the state between saving and the answer can be seen.
        Gate gate;
        m_env->http->set_reply([&gate](const core::HttpRequest&) {
            gate.wait();
            return test::FakeHttp::answer(200, companies("Kept Name", "00042"));
        });
        auto* s = services(stored());
        QCOMPARE(s->customerDialog()->numberField()->text(), QStringLiteral("00042"));
        QTest::keyClick(s->customerDialog()->numberField(), Qt::Key_Return);
        // Until the answer arrives the button shows the number alone, although the file still
        // knows the name.
        QTRY_COMPARE(s->customerButton()->label(), QStringLiteral("Customer: 00042"));
        // Waits for the writes alone. settle() would wait for all workers, among them the look-up
        // that is stuck at the closed gate.
        ui::worker_pool(ui::WorkKind::store).waitForDone();
        // Saving the same number again must not wipe its name: if the look-up then failed, a known
        // name would be lost.
        QCOMPARE(stored("customer_name"), std::string("Kept Name"));
        gate.open();
        QTRY_COMPARE(s->customerButton()->label(), QStringLiteral("Kept Name (00042)"));

        // The count before clearing: an empty number has nothing to look up, so no request may be
        // added.
        auto before = m_env->http->count();
        save(s, "");
        QTRY_COMPARE(s->customerButton()->label(), QStringLiteral("Assign Customer"));
        QCOMPARE(s->customerButton()->labelColor(), ui::material::orange_500());
        // Lets a wrongly started request or a late write finish, so that the checks below would
        // notice it.
        settle();
        QCOMPARE(stored("customer_id"), std::string());
        QCOMPARE(stored("customer_name"), std::string());
        QCOMPARE(m_env->http->count(), before);
    }

    void staleLookUpChangesNothing()
    {
        // Only the request for 00001 waits here; the one for 00002 is answered at once and
        // overtakes it. Look-ups must therefore not queue behind one another.
        Gate first;
        m_env->http->set_reply([&first](const core::HttpRequest& r) {
            if (r.url.find("00001") != std::string::npos) {
                first.wait();
                return test::FakeHttp::answer(200, companies("Old Customer", "00001"));
            }
            return test::FakeHttp::answer(200, companies("New Customer", "00002"));
        });
        auto* s = services();
        save(s, "1");
        // Makes sure the first look-up is under way before the second number is saved; otherwise
        // there might be no late answer to test.
        QTRY_COMPARE(requests_with("00001"), std::size_t(1));
        save(s, "2");
        QTRY_COMPARE(s->customerButton()->label(), QStringLiteral("New Customer (00002)"));
        // The answer for 00001 now comes last. It belongs to a number that is no longer chosen, so
        // neither the label nor the file may take it.
        first.open();
        settle();
        QCOMPARE(s->customerButton()->label(), QStringLiteral("New Customer (00002)"));
        QCOMPARE(stored("customer_id"), std::string("00002"));
        QCOMPARE(stored("customer_name"), std::string("New Customer"));
    }

    void startLooksUpTheStoredNumberAndStoresItPadded()
    {
        // Stored without padding. The label shows 00069 even before start(), while the file gets
        // the padded form only after it.
        set_config("69", "");
        m_env->http->set_reply(
            [](const core::HttpRequest&) { return test::FakeHttp::answer(200, companies("Praxis", "00069")); });
        auto* s = services(stored());
        QCOMPARE(s->customerButton()->label(), QStringLiteral("Customer: 00069"));
        s->start();
        QTRY_COMPARE(s->customerButton()->label(), QStringLiteral("Praxis (00069)"));
        QTRY_COMPARE(stored("customer_id"), std::string("00069"));
        QCOMPARE(requests_with("id_number=00069"), std::size_t(1));
    }

    void searchWaitsForQuietAndNeedsThreeCharacters()
    {
        m_env->http->set_reply([](const core::HttpRequest&) {
            // The second company has a null number, which the list must show without failing but
            // must not let anyone choose.
            return test::FakeHttp::answer(200, R"({"companies": [{"name": "Alpenblick Hotel", "id_number": "00318"},
                                       {"name": "Neukunde ohne Nummer", "id_number": null}]})");
        });
        auto* s = services();
        CustomerDialog* dialog = s->customerDialog();
        dialog->open_customer_dialog();
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        QVERIFY(dialog->searchArea()->isVisible());
        QTRY_VERIFY(dialog->searchField()->hasFocus());

        QTest::keyClicks(dialog->searchField(), "Al");
        // Two characters are too few: the pending search has to end without a request. The 50 ms
        // after it give a wrong request time to show up.
        QTRY_VERIFY(!dialog->searchPending());
        QTest::qWait(50);
        QCOMPARE(m_env->http->count(), std::size_t(0));
        QVERIFY(result_tiles(s).isEmpty());

        // 100 ms between the keys is meant to be shorter than the quiet time the search waits for.
        // "Alp" is already long enough, yet only "Alpen" may be sent, so the request count must be
        // 1.
        QTest::keyClicks(dialog->searchField(), "pen", Qt::NoModifier, 100);
        QTRY_COMPARE(result_tiles(s).size(), 2);
        QCOMPARE(m_env->http->count(), std::size_t(1));
        QCOMPARE(requests_with("search=Alpen"), std::size_t(1));
        auto tiles = result_tiles(s);
        QCOMPARE(tiles[0]->titleLabel()->text(), QStringLiteral("Alpenblick Hotel"));
        QCOMPARE(tiles[0]->subtitleLabel()->text(), QStringLiteral("ID: 00318"));
        // A missing number is padded like any other and reads 00000. The tile is disabled, so that
        // this number cannot be assigned.
        QCOMPARE(tiles[1]->subtitleLabel()->text(), QStringLiteral("ID: 00000"));
        QVERIFY(!tiles[1]->isEnabled());

        QTest::mouseClick(tiles[0], Qt::LeftButton);
        // A click on a result only fills in the number and puts the search away, its text
        // included. The dialog stays open, because saving is a step of its own.
        QCOMPARE(dialog->numberField()->text(), QStringLiteral("00318"));
        QVERIFY(!dialog->searchArea()->isVisible());
        QVERIFY(dialog->searchField()->text().isEmpty());
        QVERIFY(dialog->isVisible());

        m_env->http->set_reply(
            [](const core::HttpRequest&) { return test::FakeHttp::answer(200, R"({"companies": []})"); });
        dialog->toggle_search();
        QTest::keyClicks(dialog->searchField(), "Nobody");
        // This count alone is not enough, since the "Searching..." note is a single label too; the
        // wait for the text below tells the two apart.
        QTRY_COMPARE(dialog->resultList()->findChildren<QLabel*>().size(), 1);
        QTRY_COMPARE(dialog->resultList()->findChildren<QLabel*>().first()->text(),
                     QStringLiteral("No customers found"));
        QLabel* none = dialog->resultList()->findChildren<QLabel*>().first();
        QCOMPARE(none->text(), QStringLiteral("No customers found"));
        QVERIFY(none->font().italic());
    }

    void answerToACancelledSearchIsDropped()
    {
        Gate gate;
        m_env->http->set_reply([&gate](const core::HttpRequest&) {
            gate.wait();
            return test::FakeHttp::answer(200, companies("Late Answer", "00001"));
        });
        auto* s = services();
        CustomerDialog* dialog = s->customerDialog();
        dialog->toggle_search();
        QTest::keyClicks(dialog->searchField(), "Late");
        // The request has to reach the fake before the search is cancelled, or nothing would be
        // left to answer late.
        QTRY_COMPARE(m_env->http->count(), std::size_t(1));
        const auto notes = dialog->resultList()->findChildren<QLabel*>();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first()->text(), QStringLiteral("Searching..."));
        dialog->toggle_search();  // hides the area while the request runs
        gate.open();
        settle();
        // The answer did hold a company, so an empty list means that it was dropped and not that
        // nothing was found.
        QVERIFY(result_tiles(s).isEmpty());
    }

    void detectionAtStartStoresOnlyARealAnswer()
    {
        struct Case {
            std::vector<std::string> actions;
            const char* label;
            const char* stored_type;
        };
        // The first answer, 13, means AIO and is stored. In the second case the command fails: the
        // button falls back to PC, but the stored type stays empty, so a guess is never kept as if
        // it had been detected.
        const Case cases[] = {
            {{"crlf", "13"}, "Type: AIO", "AIO"},
            {{"exit", "1"}, "Type: PC", ""},
        };
        for (const auto& c : cases) {
            set_config("", "", "");
            test::install_standin(m_env->machine.tools.path(), "cmd.exe", c.actions);
            auto* s = services(stored());
            int changes = 0;
            // Set before initialize_system(), so that no change is missed. It is expected once per
            // case, after the fallback to PC as well.
            s->on_type_changed = [&changes] { ++changes; };
            s->initialize_system();
            QTRY_COMPARE(s->typeButton()->label(), QString::fromLatin1(c.label));
            // The Dashboard is rebuilt only once the type is stored.
            QTRY_COMPARE(changes, 1);
            // Read right after the callback without waiting, so the type has to be in the file
            // before the callback runs.
            QCOMPARE(stored("computer_type"), std::string(c.stored_type));
        }
    }

    void storedOrChosenTypeIsNeverReplacedByDetection()
    {
        const std::string record = (m_env->machine.dir / "calls.txt").string();
        // The fake command notes its call, then takes its time before it prints 9. The note shows
        // that a detection has begun, and the delay leaves room to choose a type meanwhile.
        test::install_standin(m_env->machine.tools.path(), "cmd.exe", {"record", record, "sleep", "300", "print", "9"});
        set_config("", "", "WS");
        auto* s = services(stored());
        int changes = 0;
        s->on_type_changed = [&changes] { ++changes; };
        s->initialize_system();
        QTRY_COMPARE(s->typeButton()->label(), QStringLiteral("Type: WS"));
        // Gives a wrongly started detection the time to finish; a stored type must cause neither a
        // change nor a callback.
        settle();
        QCOMPARE(changes, 0);

        // The technician chooses while the detection runs.
        set_config("", "", "loading...");
        // A stored "loading..." counts as no type, so this second call does run the detection.
        s->initialize_system();
        // One line means one call so far. It also proves that the first initialize_system(), with
        // WS stored, never ran the command, as both would write to this file.
        QTRY_COMPARE(QString::fromStdString(test::read_text(record)).count('\n'), 1);
        s->typeDialog()->show();
        QTest::mouseClick(s->typeDialog()->findChild<ListTile*>(QStringLiteral("type_tile_TB")), Qt::LeftButton);
        QVERIFY(!s->typeDialog()->isVisible());
        QTRY_COMPARE(s->typeButton()->label(), QStringLiteral("Type: TB"));
        QTRY_COMPARE(changes, 1);
        QCOMPARE(stored("computer_type"), std::string("TB"));
        // The detection ends here with its own answer. The type chosen by hand has to survive it
        // in the label and in the file, and no second change may be reported.
        settle();
        QCOMPARE(s->typeButton()->label(), QStringLiteral("Type: TB"));
        QCOMPARE(stored("computer_type"), std::string("TB"));
        QCOMPARE(changes, 1);
    }

    // A stored number longer than five characters is shown and saved whole;
    // typing still stops at five.
    void longStoredNumberIsNeverCut()
    {
        set_config("1234567", "");
        auto* s = services(stored());
        QLineEdit* field = s->customerDialog()->numberField();
        QCOMPARE(field->text(), QStringLiteral("1234567"));
        // Saving without an edit must write back all seven digits; a field that cut its text to
        // five would store 12345 and so another customer.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(s->customerButton()->label(), QStringLiteral("Customer: 1234567"));
        settle();
        QCOMPARE(stored("customer_id"), std::string("1234567"));

        // A number taken over from a search result is set whole as well; the limit of five applies
        // to typed keys only, as the eight typed digits below show.
        s->customerDialog()->select_customer(QStringLiteral("7654321"));
        QCOMPARE(field->text(), QStringLiteral("7654321"));
        field->clear();
        QTest::keyClicks(field, "12345678");
        QCOMPARE(field->text(), QStringLiteral("12345"));
    }

    void typeDialogOffersFiveCodes()
    {
        auto* s = services();
        QStringList titles;
        for (auto* tile : s->typeDialog()->findChildren<ListTile*>())
            titles << tile->titleLabel()->text();
        // The order is checked too: findChildren() gives the tiles in the order of the widget
        // tree, so adding them differently would fail here.
        QCOMPARE(titles, (QStringList{"PC | Computer", "NB | Notebook", "TB | Tablet", "WS | Workstation",
                                      "AIO | All-In-One"}));
    }
};

QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"
