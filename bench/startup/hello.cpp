// The yardstick for start-up: a bare QApplication with one label, built the
// same way as the application and quitting after its first paint under the
// same switch.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

namespace {
class QuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return false;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    if (qEnvironmentVariable("VORADORIVA_QUIT_AFTER_FIRST_PAINT") == QLatin1String("1"))
        label.installEventFilter(new QuitOnPaint);
    label.resize(1200, 650);
    label.show();
    return app.exec();
}
