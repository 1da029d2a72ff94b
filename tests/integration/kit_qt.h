#pragma once

// The server kit for Qt-based tests, in Qt's string types; the harness itself
// is support_kit.h.

#include "support_kit.h"

#include <QMap>
#include <QString>

#include <optional>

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

} // namespace voradoriva::test
