#include "app/app_controller.h"
#include "core/http.h"
#include "ui/shell/main_window.h"
#include "ui/shell/start_screens.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace voradoriva;

namespace {

// Answers like an unreachable server.
class UnreachableHttp : public core::HttpClient {
public:
    core::HttpResponse perform(const core::HttpRequest&) override
    {
        core::HttpResponse r;
        r.error = "Failed to connect to files.velmor.example port 443";
        return r;
    }
};

// Collects texts from the whole subtree, so a test can look for a sentence without knowing which
// widget holds it.
QStringList label_texts(QWidget* root)
{
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

}  // namespace

class TestStartScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Static, because the pointer handed over here is still used by later tests after this
        // function has returned.
        static UnreachableHttp http;
        core::set_http_client(&http);
        ui::apply_dark_theme(*qApp);
    }

    void windowPropertiesAndLoadingScreen()
    {
        app::AppController controller;
        auto* w = controller.window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Velmor Tool"));
        QCOMPARE(w->size(), QSize(1200, 650));
        QCOMPARE(w->minimumSize(), QSize(900, 600));
        w->resize(500, 300);
        QCOMPARE(w->size(), QSize(900, 600));
        QVERIFY(label_texts(w->loadingScreen()).contains(QStringLiteral("Checking connection...")));
    }

    void unreachableServerShowsOfflineScreen()
    {
        app::AppController controller;
        controller.start();
        auto* w = controller.window();
        QCOMPARE(w->currentScreen(), static_cast<QWidget*>(w->loadingScreen()));
        QTRY_COMPARE(w->currentScreen(), static_cast<QWidget*>(w->offlineScreen()));
        const QStringList texts = label_texts(w->offlineScreen());
        for (const char* expected :
             {"No Internet Connection",
              "VoradoRiva needs an active connection to Velmor Lab for security and operational reasons and cannot "
              "be used offline.",
              "Connect to Velmor Lab Wi-Fi", "Network: \"Velmor Lab\""})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(w->offlineScreen()->connectButton()->hasFocus() || !w->isActiveWindow());
        QVERIFY(w->offlineScreen()->errorText().isEmpty());
    }

    void closeAndEscapeTerminate()
    {
        int calls = 0;
        const platform::Seam<std::function<void()>>::Override terminate{ui::shell::MainWindow::terminate_seam(),
                                                                        [&] { ++calls; }};
        ui::shell::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
        QCOMPARE(calls, 1);
        QVERIFY(w.isVisible());
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QCOMPARE(calls, 2);
    }
};

QTEST_MAIN(TestStartScreens)
#include "tst_start_screens.moc"
