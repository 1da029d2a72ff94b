#include "main_window.h"

#include "core/app_exit.h"
#include "core/resources.h"
#include "login_dialog.h"
#include "main_layout.h"
#include "quit_question.h"
#include "start_screens.h"
#include "taskbar_progress.h"
#include "ui/material/icons.h"
#include "ui/material/widgets.h"
#include "ui/pages/audio_video/audio_video_dialog.h"
#include "ui/worker.h"
#include "update_loop_setup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace voradoriva::ui::shell {

namespace {
constexpr int kFabMargin = 24;
// On the main layout the button sits in the page area's bottom padding, this
// far above its foot, with its right edge on the page's; what it still covers
// of the page is the page's to keep free, with a gap above the button.
constexpr int kFabFoot = 8;
constexpr int kFabGap = 8;
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Velmor Tool"));
    resize(1200, 650);
    setMinimumSize(900, 600);
    setAutoFillBackground(true);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_blank = new QWidget(this);
    m_stack->addWidget(m_blank);

    // Read once for the whole build; the footer's first state follows it.
    m_initial_config = core::load_configuration();
    m_loading = new LoadingScreen(this);
    m_stack->addWidget(m_loading);
    m_stack->setCurrentWidget(m_loading);
    m_snack = new material::SnackBar(this);
    m_taskbar = std::make_unique<TaskbarProgress>(*this);

    restoreDefaultKeyHandler();
    qApp->installEventFilter(this);

    // Centre once the window exists, right after the size is set.
    post_to(this, [this] {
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
    // Pages hold this window and may use it as they go (the Deployment page
    // clears the resume flag in the state). QWidget would delete them only
    // after this window and its state are gone, so they go here while both are
    // whole. One at a time: a page deletes its own dialog, another child of
    // the window, on its way out.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// Building on first use is not a visible change of the window.
OfflineScreen* MainWindow::offlineScreen() const
{
    if (!m_offline) {
        m_offline = new OfflineScreen(const_cast<MainWindow*>(this));
        m_stack->addWidget(m_offline);
    }
    return m_offline;
}

LoginDialog* MainWindow::loginDialog() const
{
    if (!m_login)
        m_login = new LoginDialog(*const_cast<MainWindow*>(this));
    return m_login;
}

MainLayout* MainWindow::mainLayout() const
{
    if (!m_main) {
        auto* self = const_cast<MainWindow*>(this);
        // The other text weights and the icon (the file holds every size and is
        // decoded whole) wait for the rest of the window; until then Windows
        // shows the same picture from the program's own icon resource.
        material::load_fonts();
        self->setWindowIcon(QIcon(QString::fromStdString(core::get_resource_path("velmor_tool_icon.ico"))));
        m_main = new MainLayout(*self, m_initial_config);
        m_stack->addWidget(m_main);
    }
    return m_main;
}

void MainWindow::showScreen(QWidget* screen)
{
    if (m_stack->indexOf(screen) < 0)
        m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
}

void MainWindow::clearScreen() { m_stack->setCurrentWidget(m_blank); }

QWidget* MainWindow::currentScreen() const
{
    QWidget* current = m_stack->currentWidget();
    return current == m_blank ? nullptr : current;
}

void MainWindow::navigate(PageId page)
{
    if (m_main)
        m_main->show_page(static_cast<int>(page));
}

void MainWindow::show_snack_bar(const QString& text, int msec) { m_snack->showMessage(text, msec); }

AudioVideoDialogEntry MainWindow::open_audio_video_dialog(QWidget* page, std::function<void(bool)> on_complete)
{
    QPointer<pages::AudioVideoDialog> dialog = pages::create_audio_video_check_dialog(page, std::move(on_complete));
    return {dialog.data(), [dialog] {
                if (dialog)
                    dialog->trigger_start();
            }};
}

bool MainWindow::start_update_loop_setup(std::function<void(bool)> finished, std::function<void()> stepped)
{
    return shell::start_update_loop_setup(*this, std::move(finished), {}, std::move(stepped));
}

void MainWindow::report_progress(ProgressKind kind, const QString& name, std::uint64_t done, std::uint64_t total,
                                 bool failed)
{
    m_taskbar->report(kind, name, done, total, failed);
}

void MainWindow::end_progress(ProgressKind kind, const QString& name) { m_taskbar->end(kind, name); }

void MainWindow::setKeyHandler(KeyHandler handler) { m_key_handler = std::move(handler); }

void MainWindow::restoreDefaultKeyHandler()
{
    m_key_handler = [this](QKeyEvent* e) { return defaultKeyHandler(e); };
}

void MainWindow::setFloatingActionButton(QWidget* button)
{
    if (button == m_fab)
        return;
    removeFloatingActionButton();
    if (!button)
        return;
    m_fab = button;
    button->setParent(this);
    button->adjustSize();
    placeFloatingActionButton();
    button->show();
    button->raise();
}

void MainWindow::removeFloatingActionButton()
{
    if (m_fab) {
        m_fab->hide();
        // Later, because the button's own click may be what changes the page.
        m_fab->deleteLater();
    }
    m_fab = nullptr;
}

bool MainWindow::has_open_dialog() const
{
    const auto dialogs = findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog* d) { return d->isVisible(); });
}

void MainWindow::placeFloatingActionButton()
{
    if (!m_fab)
        return;
    const QSize size = m_fab->size();
    if (m_main && currentScreen() == m_main) {
        QWidget* content = m_main->contentArea();
        const QRect area(content->mapTo(this, QPoint(0, 0)), content->size());
        const int right = area.right() - content->layout()->contentsMargins().right();
        m_fab->move(right - size.width() + 1, area.bottom() - kFabFoot - size.height() + 1);
    } else {
        m_fab->move(width() - kFabMargin - size.width(), height() - kFabMargin - size.height());
    }
    m_fab->raise();
}

int MainWindow::floatingActionButtonOverlap() const
{
    if (!m_fab || !m_main)
        return 0;
    const int padding = m_main->contentArea()->layout()->contentsMargins().bottom();
    return std::max(0, m_fab->height() + kFabFoot + kFabGap - padding);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout settles the content area first.
    post_to(this, [this] { placeFloatingActionButton(); });
}

platform::Seam<std::function<void()>>& MainWindow::terminate_seam()
{
    static platform::Seam<std::function<void()>> seam;
    return seam;
}

void MainWindow::terminate()
{
    if (const std::function<void()> instead = terminate_seam().get()) {
        instead();
        return;
    }
    core::terminate_app();
}

bool MainWindow::defaultKeyHandler(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        request_quit();
        return true;
    }
    return false;
}

void MainWindow::request_quit()
{
    // Its steps depend on each other: cut short, the loop may be half set up.
    if (m_state.update_loop_setup_running) {
        m_snack->showMessage(QStringLiteral("The Windows Update loop is being set up; VoradoRiva can be closed once "
                                            "that is done."));
        return;
    }
    const QString running = work_cut_short_by_quit(m_state);
    if (running.isEmpty()) {
        terminate();
        return;
    }
    if (m_quit_question)
        return;
    m_quit_question = new QuitQuestionDialog(this, running);
    m_quit_question->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_quit_question, &QDialog::finished, this, [this](int answer) {
        m_quit_question = nullptr;
        if (answer == QDialog::Accepted)
            terminate();
    });
    m_quit_question->open();
    m_quit_question->noButton()->setFocus();
}

QuitQuestionDialog* MainWindow::quitQuestion() const { return m_quit_question.data(); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    request_quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_key_handler)
        return false;
    // Keys are taken where they enter a native window, before any control
    // sees them: once per key press, whatever has the focus.
    auto* entered = qobject_cast<QWindow*>(watched);
    QWindow* own = windowHandle();
    if (!entered || !own)
        return false;
    QWindow* window = entered;
    while (window && window != own)
        window = window->transientParent();
    if (!window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape in a text field with text clears the field first.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (edit && !edit->isReadOnly() && !edit->text().isEmpty() && edit->window()->windowHandle() == entered) {
            edit->clear();
            return true;
        }
    }
    // A dialog of this window takes its own keys (Escape closes it), and the
    // window's keys wait until no dialog of the window is open.
    if (entered != own || has_open_dialog())
        return false;
    KeyHandler handler = m_key_handler;  // the handler may install another one
    return handler(key);
}

}  // namespace voradoriva::ui::shell
