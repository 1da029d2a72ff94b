#pragma once

// The server kit for Qt-based tests, in Qt's string types; the harness itself
// is support_kit.h.

#include "support_kit.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace voradoriva::test {

// Why the kit cannot run here, or nothing.
inline std::optional<QString> kit_unavailable(const QString& /*kit_dir*/ = {})
{
    if (auto why = kit::unavailable())
        return QString::fromStdString(*why);
    return std::nullopt;
}

// A run folder's kit.env as a map.
inline QMap<QString, QString> read_kit_env(const QString& run_dir)
{
    QMap<QString, QString> vars;
    for (const auto& [name, value] : kit::read_env(run_dir.toStdString()))
        vars.insert(QString::fromStdString(name), QString::fromStdString(value));
    return vars;
}

// One instance owned by a test suite, its values in Qt's strings.
class Kit : public kit::Instance {
public:
    QString var(const char* name) const { return QString::fromStdString((*this)->var(name)); }
    QString runDir() const { return running() ? QString::fromStdString((*this)->run_dir) : QString(); }
    QString totp() const { return QString::fromStdString((*this)->totp()); }
};

// Starts an instance: its run folder, or empty with the reason in `error`.
inline QString start_kit(const QString& /*kit_dir*/, QString& error, const QStringList& args = {})
{
    std::vector<std::string> options;
    for (const QString& arg : args)
        options.push_back(arg.toStdString());
    std::string why;
    if (auto started = kit::start(options, &why))
        return QString::fromStdString(started->run_dir);
    error = QString::fromStdString(why);
    return {};
}

// Stops the instance of `run_dir` and removes its folder.
inline void stop_kit(const QString& /*kit_dir*/, const QString& run_dir)
{
    if (!run_dir.isEmpty())
        kit::stop(kit::Kit{run_dir.toStdString(), {}});
}

} // namespace voradoriva::test
