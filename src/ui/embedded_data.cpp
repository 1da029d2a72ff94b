#include "embedded_data.h"

#include "core/paths.h"
#include "core/version.h"
#include "platform/environment.h"
#include "platform/process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace voradoriva::ui {

namespace {

const QString kRoot = QStringLiteral(":/data");

QString embedded_version()
{
    QFile f(kRoot + QStringLiteral("/project.toml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    const std::string version =
        core::parse_project_version(std::string_view(text.constData(), text.size())).value_or("");
    // The version names a folder: anything beyond a plain version falls back.
    const bool plain = !version.empty() && std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
               c == '-';
    });
    return QString::fromStdString(plain ? version : "0.0.0");
}

bool copy_tree(const QString& target, std::string* error)
{
    QDirIterator it(kRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = source.mid(kRoot.size() + 1);
        const QString dest = target + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(dest).absolutePath());
        QFile in(source);
        QFile out(dest);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(in.readAll()) < 0) {
            if (error)
                *error = "cannot unpack " + rel.toStdString() + ": " + out.errorString().toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> unpack_embedded_data(std::string* error)
{
    if (!QFile::exists(kRoot + QStringLiteral("/project.toml")))
        return std::nullopt;
    const QString base = QString::fromStdString(platform::temp_dir());
    const QString target = base + QStringLiteral("/VoradoRiva-") + embedded_version();
    const QString marker = target + QStringLiteral("/.unpacked");
    if (QFile::exists(marker))
        return target.toStdString();

    // Unpack beside the target and move it into place, so a copy that was cut
    // short never counts as complete.
    const QString staging = target + QStringLiteral(".tmp") + QString::number(platform::current_process_id());
    QDir(staging).removeRecursively();
    if (!copy_tree(staging, error)) {
        QDir(staging).removeRecursively();
        return std::nullopt;
    }
    QFile(staging + QStringLiteral("/.unpacked")).open(QIODevice::WriteOnly);
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) {
        // Another copy may have won the race; use its folder when complete.
        QDir(staging).removeRecursively();
        if (!QFile::exists(target + QStringLiteral("/.unpacked"))) {
            if (error)
                *error = "cannot move the unpacked data into " + target.toStdString();
            return std::nullopt;
        }
    }
    return target.toStdString();
}

}  // namespace voradoriva::ui
