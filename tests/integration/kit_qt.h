#pragma once

// What the Qt-based integration tests share about the server kit.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <optional>
#include <utility>
#include <unistd.h>

namespace voradoriva::test {

// Why the kit in `kit_dir` cannot run here, or nothing.
inline std::optional<QString> kit_unavailable(const QString& kit_dir)
{
    if (!QFileInfo::exists(kit_dir + QStringLiteral("/start-kit.sh")))
        return QStringLiteral("%1/start-kit.sh is missing").arg(kit_dir);
    if (::geteuid() != 0)
        return QStringLiteral("start-kit.sh must run as root (the server drops to www-data)");
    for (const char* tool : {"apache2", "php", "openssl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/usr/bin"}).isEmpty())
            return QStringLiteral("%1 is not installed (tools/install-deps.sh)").arg(QString::fromLatin1(tool));
    return std::nullopt;
}

// A run directory's kit.env as a map.
inline QMap<QString, QString> read_kit_env(const QString& run_dir)
{
    QMap<QString, QString> vars;
    QFile env(run_dir + QStringLiteral("/kit.env"));
    if (env.open(QIODevice::ReadOnly))
        for (const QByteArray& line : env.readAll().split('\n'))
            if (const int eq = line.indexOf('='); eq > 0)
                vars.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    return vars;
}

// One instance of the server kit.
class Kit {
public:
    explicit Kit(QString kit_dir) : m_kit_dir(std::move(kit_dir)) {}
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;
    ~Kit() { stop(); }

    // Empty on success, else what start-kit.sh said.
    QString start(const QStringList& args)
    {
        QProcess p;
        p.start(m_kit_dir + QStringLiteral("/start-kit.sh"), args);
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString::fromLocal8Bit(p.readAllStandardError());
        m_run_dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (!QFileInfo::exists(m_run_dir + QStringLiteral("/kit.env")))
            return QStringLiteral("no kit.env in ") + m_run_dir;
        m_vars = test::read_kit_env(m_run_dir);
        return {};
    }

    void stop()
    {
        if (m_run_dir.isEmpty())
            return;
        QProcess::execute(m_kit_dir + QStringLiteral("/stop-kit.sh"), {m_run_dir});
        QDir(m_run_dir).removeRecursively();
        m_run_dir.clear();
    }

    QString var(const char* name) const { return m_vars.value(QString::fromLatin1(name)); }
    QString runDir() const { return m_run_dir; }

    // The kit's own command line computes the current one-time password.
    QString totp() const
    {
        QProcess p;
        p.start(QStringLiteral("php"), {m_kit_dir + QStringLiteral("/totp.php"), m_run_dir});
        p.waitForFinished(30000);
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

private:
    QString m_kit_dir;
    QString m_run_dir;
    QMap<QString, QString> m_vars;
};

// Starts a private kit instance: its run directory, or empty with start-kit.sh's complaint in `error`.
inline QString start_kit(const QString& kit_dir, QString& error)
{
    QProcess start;
    start.start(kit_dir + QStringLiteral("/start-kit.sh"), {});
    if (!start.waitForFinished(180000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
        error = QString::fromLocal8Bit(start.readAllStandardError());
        return {};
    }
    return QString::fromLocal8Bit(start.readAllStandardOutput()).trimmed();
}

// Stops the instance of `run_dir` and removes its folder.
inline void stop_kit(const QString& kit_dir, const QString& run_dir)
{
    if (run_dir.isEmpty())
        return;
    QProcess::execute(kit_dir + QStringLiteral("/stop-kit.sh"), {run_dir});
    QDir(run_dir).removeRecursively();
}

}  // namespace voradoriva::test
