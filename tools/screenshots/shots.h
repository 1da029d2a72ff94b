#pragma once
// What every group of screenshots shares: the two window sizes each shot is
// taken at, where the pictures go, and how a dialog is shown over its window.
//
// Every group is a Qt Test class whose functions each bring up one screen (or
// a sequence of one screen) and save it; each function runs once per size.
// A shot that cannot be made fails its function, which names the shot and
// the size, and the tool ends with a non-zero status.

#include "ui/pages/dashboard/dashboard_page.h"
#include "ui/shell/main_window.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QtTest>

#include <filesystem>

namespace voradoriva::shots {

// Called from a group's initTestCase_data(): one row per window size.
void add_sizes();
// The size of the row running now.
QSize current_size();

// Writes `image` as <folder>/<width>x<height>/<name>.png; false when it cannot.
bool save(const QImage& image, const QString& name);
// The window as it stands with `dialog` drawn over it, centred.
QImage with_dialog(QWidget& window, QWidget& dialog);
// Resizes the window to the current size, shows it and waits until it is
// drawn and the work it started has answered.
bool show_at_size(ui::shell::MainWindow& window);
// Lets the worker pools run dry and delivers their results.
void settle();

// The Dashboard's answers for a sample notebook, quick and healthy.
ui::pages::DashboardProbes sample_notebook();
// A stored customer and type in PROGRAMDATA, so the footer shows what it shows on a technician's PC.
void write_customer(const std::filesystem::path& programdata);

// The groups; each returns its number of failed shots.
int run_start_shots(int argc, char** argv);
int run_page_shots(int argc, char** argv);
int run_deployment_shots(int argc, char** argv);

}  // namespace voradoriva::shots

// Saves the window, or a dialog over it, as shot `name`; a failed save fails
// the function. They wait for nothing but the drawing: a shot waits for what
// it shows first (settle() where that is the workers' results).
#define VR_SHOT(image, name) QVERIFY2(voradoriva::shots::save((image), QStringLiteral(name)), name)
#define VR_SHOT_WINDOW(window, name)                                                                                   \
    do {                                                                                                               \
        QCoreApplication::processEvents();                                                                             \
        VR_SHOT((window).grab().toImage(), name);                                                                      \
    } while (false)
#define VR_SHOT_DIALOG(window, dialog, name)                                                                           \
    do {                                                                                                               \
        QVERIFY2(QTest::qWaitForWindowExposed(dialog), name);                                                          \
        QCoreApplication::processEvents();                                                                             \
        VR_SHOT(voradoriva::shots::with_dialog((window), *(dialog)), name);                                            \
    } while (false)
