#include "main_window.h"

#include "core/app_exit.h"
#include "core/resources.h"
#include "start_screens.h"
#include "ui/material/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

namespace voradoriva::ui::shell {

namespace {
std::function<void()> g_terminate_hook;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Velmor Tool"));
    setWindowIcon(QIcon(QString::fromStdString(core::get_resource_path("velmor_tool_icon.ico"))));
    resize(1200, 650);
    setMinimumSize(900, 600);
    setAutoFillBackground(true);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_loading = new LoadingScreen(this);
    m_offline = new OfflineScreen(this);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_offline);
    m_stack->setCurrentWidget(m_loading);
    m_snack = new material::SnackBar(this);

    restoreDefaultKeyHandler();
    qApp->installEventFilter(this);

    // Centre once the window exists, right after the size is set.
    QTimer::singleShot(0, this, [this] {
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            QRect avail = screen->availableGeometry();
            move(avail.center() - rect().center());
        }
    });
}

MainWindow::~MainWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void MainWindow::showScreen(QWidget* screen)
{
    if (m_stack->indexOf(screen) < 0)
        m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
}

QWidget* MainWindow::currentScreen() const { return m_stack->currentWidget(); }

void MainWindow::addScreen(QWidget* screen) { m_stack->addWidget(screen); }

void MainWindow::setKeyHandler(KeyHandler handler) { m_key_handler = std::move(handler); }

void MainWindow::restoreDefaultKeyHandler()
{
    m_key_handler = [this](QKeyEvent* e) { return defaultKeyHandler(e); };
}

void MainWindow::setTerminateHookForTests(std::function<void()> hook) { g_terminate_hook = std::move(hook); }

void MainWindow::terminate()
{
    if (g_terminate_hook) {
        g_terminate_hook();
        return;
    }
    core::terminate_app();
}

bool MainWindow::defaultKeyHandler(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        terminate();
        return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    terminate();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_key_handler)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys typed into this window or into a dialog that belongs to it.
    if (!w || (w->window() != this && w->window()->parentWidget() != this))
        return false;
    return m_key_handler(static_cast<QKeyEvent*>(event));
}

}  // namespace voradoriva::ui::shell
