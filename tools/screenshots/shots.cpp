#include "shots.h"

#include "core/system_probes.h"
#include "ui/worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <fstream>

namespace voradoriva::shots {

void add_sizes()
{
    QTest::addColumn<QSize>("size");
    // The first window size and the smallest one allowed.
    for (const QSize size : {QSize(1200, 650), QSize(900, 600)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << size;
}

QSize current_size()
{
    QFETCH_GLOBAL(QSize, size);
    return size;
}

bool save(const QImage& image, const QString& name)
{
    const QSize size = current_size();
    const QString dir = qEnvironmentVariable("VR_SHOTS_DIR") +
                        QStringLiteral("/%1x%2").arg(size.width()).arg(size.height());
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (image.isNull() || !QDir().mkpath(dir) || !image.save(path))
        return false;
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

QImage with_dialog(QWidget& window, QWidget& dialog)
{
    QImage image = window.grab().toImage();
    const QImage d = dialog.grab().toImage();
    // Centred, where a dialog of the window opens; also one opened before the
    // window was brought to the size of the shot.
    QPainter p(&image);
    p.drawImage((image.width() - d.width()) / 2, (image.height() - d.height()) / 2, d);
    return image;
}

void settle()
{
    // A result may start more work (a look-up after a listing): a few rounds.
    for (int round = 0; round < 3; ++round) {
        ui::wait_for_workers();
        QCoreApplication::processEvents();
    }
}

bool show_at_size(ui::shell::MainWindow& window)
{
    window.resize(current_size());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    settle();
    return window.size() == current_size();
}

}  // namespace voradoriva::shots

namespace voradoriva::shots {

ui::pages::DashboardProbes sample_notebook()
{
    ui::pages::DashboardProbes probes;
    probes.system_info = [] {
        return core::SystemInfoStatuses{{"ok", "Windows 11 Pro"}, {"ok", "64-bit"}, {"ok", "Installed"}};
    };
    probes.activation = [] { return core::CheckStatus{"ok", "Activated"}; };
    probes.drivers = [] { return core::CheckStatus{"ok", "No driver errors"}; };
    probes.antivirus = [] { return core::CheckStatus{"ok", "Installed"}; };
    // The sample notebook of the demo (tools/demo-env.sh), through the script's own format.
    probes.hardware = [] {
        core::HardwareInfo hw = core::parse_hardware_output(
            "CPU=AMD Ryzen 7 PRO 5850U with Radeon Graphics\nCORES=8\nTHREADS=16\nRAMBYTES=34359738368\n"
            "RAMMODULES=2\nRAMSLOTSTOTAL=2\nRAMTYPE=DDR4\nSERIAL=5CG1234XYZ\nDISK=NVMe|512110190592|C:\n"
            "IP=192.168.1.20\nIP=fd00::20\nGPU=AMD Radeon(TM) Graphics\n");
        hw.public_ip = "203.0.113.24";
        return std::optional<core::HardwareInfo>(hw);
    };
    return probes;
}

void write_customer(const std::filesystem::path& programdata)
{
    std::filesystem::create_directories(programdata / "VoradoRiva");
    std::ofstream(programdata / "VoradoRiva" / "velmor_config.json")
        << R"({"customer_id": "00042", "customer_name": "Bäckerei Müller GmbH", "computer_type": "NB"})";
}

}  // namespace voradoriva::shots
