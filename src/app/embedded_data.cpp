#include "embedded_data.h"

#include "core/paths.h"
#include "core/version.h"
#include "platform/environment.h"
#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace voradoriva::app {

namespace {

const QString kRoot = QStringLiteral(":/data");
const QString kManifest = QStringLiteral(":/data-manifest/manifest.txt");

core::Error fail(const QString& text) { return core::Error{text.toStdString()}; }

bool safe_relative_path(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QLatin1Char(':')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// Never follows a link or junction that another account may have put inside.
void remove_folder(const QString& dir) { platform::remove_tree(QDir::toNativeSeparators(dir).toStdString()); }

// Through the platform's provider, which uses the processor's SHA
// instructions: this runs at every start.
QByteArray file_sha256(QFile& file)
{
    const QByteArray bytes = file.readAll();
    const std::string hex = platform::sha256_hex(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return hex.empty() ? QByteArray() : QByteArray::fromHex(QByteArray::fromStdString(hex));
}

// Copies the manifest's files into an empty folder and checks each copy, so a
// short write never passes for a complete folder.
core::Expected<void> copy_files(const QString& source_root, const DataManifest& manifest, const QString& target)
{
    for (const auto& entry : manifest.files) {
        const QString dest = target + QLatin1Char('/') + entry.path;
        QDir().mkpath(QFileInfo(dest).absolutePath());
        QFile in(source_root + QLatin1Char('/') + entry.path);
        QFile out(dest);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(entry.path, in.errorString()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(in.readAll()) < 0 || !out.flush())
            return fail(QStringLiteral("cannot unpack %1: %2").arg(entry.path, out.errorString()));
    }
    if (!matches_manifest(target, manifest))
        return fail(QStringLiteral("the unpacked files in %1 differ from the program's own").arg(target));
    return {};
}

// Only a folder this program made as administrators-only can be trusted by
// an elevated run: anything else another account may have prepared.
bool usable(const QString& dir, const DataManifest& manifest, bool elevated)
{
    if (!QFileInfo(dir).isDir())
        return false;
    if (elevated && !platform::has_protected_security(QDir::toNativeSeparators(dir).toStdString()))
        return false;
    return matches_manifest(dir, manifest);
}

core::Expected<void> make_staging(const QString& staging, bool elevated)
{
    if (elevated) {
        // Removes our own leftover (the name carries our process id) first.
        if (auto made = platform::create_protected_directory(QDir::toNativeSeparators(staging).toStdString()); !made)
            return fail(
                QStringLiteral("cannot create %1: %2").arg(staging, QString::fromStdString(made.error().message)));
        return {};
    }
    remove_folder(staging);  // our own leftover: the name carries our process id
    if (!QDir().mkpath(staging))
        return fail(QStringLiteral("cannot create %1").arg(staging));
    return {};
}

}  // namespace

std::optional<DataManifest> parse_data_manifest(const QByteArray& text)
{
    DataManifest manifest;
    const QList<QByteArray> lines = text.split('\n');
    static const QRegularExpression content(QStringLiteral("^content ([0-9a-f]{64})$"));
    static const QRegularExpression entry(QStringLiteral("^([0-9a-f]{64}) ([0-9]+) (.+)$"));
    auto head = content.match(QString::fromUtf8(lines.value(0)));
    if (!head.hasMatch())
        return std::nullopt;
    manifest.content_hash = head.captured(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        auto m = entry.match(QString::fromUtf8(lines[i]));
        if (!m.hasMatch() || !safe_relative_path(m.captured(3)))
            return std::nullopt;
        manifest.files.push_back(
            {m.captured(3), m.captured(2).toLongLong(), QByteArray::fromHex(m.captured(1).toLatin1())});
    }
    return manifest;
}

bool matches_manifest(const QString& dir, const DataManifest& manifest)
{
    for (const auto& entry : manifest.files) {
        QFile file(dir + QLatin1Char('/') + entry.path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != entry.size || file_sha256(file) != entry.sha256)
            return false;
    }
    return true;
}

core::Expected<QString> unpack_data(const QString& source_root, const DataManifest& manifest, const QString& version,
                                    const UnpackPlace& place)
{
    const QString target = place.base + QStringLiteral("/VoradoRiva-") + version + QLatin1Char('-') +
                           manifest.content_hash.left(16);
    // The elevated folder is shared by every session on the machine.
    platform::NamedLock lock("VoradoRivaDataUnpack", place.elevated);
    if (usable(target, manifest, place.elevated))
        return target;

    const QString pid = QString::number(platform::current_process_id());
    const QString staging = target + QStringLiteral(".tmp") + pid;
    core::Expected<void> unpacked = make_staging(staging, place.elevated);
    if (unpacked)
        unpacked = copy_files(source_root, manifest, staging);
    if (!unpacked) {
        remove_folder(staging);
        return unpacked.error();
    }
    // A folder that fails the check is moved aside, never emptied in place, so
    // a copy that still reads it sees either all old or all new files. What
    // cannot be moved (files held open, a folder another account owns) stays,
    // and this run uses its own complete staging folder instead.
    const QString aside = target + QStringLiteral(".old") + pid;
    if (QFileInfo::exists(target) && !QDir().rename(target, aside))
        return staging;
    if (!QDir().rename(staging, target))
        return staging;
    remove_folder(aside);
    return target;
}

std::string embedded_version()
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
    return plain ? version : "0.0.0";
}

core::Expected<std::optional<std::string>> unpack_embedded_data()
{
    QFile manifest_file(kManifest);
    if (!manifest_file.open(QIODevice::ReadOnly))
        return std::optional<std::string>();
    auto manifest = parse_data_manifest(manifest_file.readAll());
    if (!manifest)
        return fail(QStringLiteral("the program's list of data files is unreadable"));
    // An elevated run executes these scripts with the service keys: its copy
    // lives where only administrators can change it.
    UnpackPlace place;
    place.elevated = platform::is_elevated();
    place.base = QDir::fromNativeSeparators(
        QString::fromStdString(place.elevated ? core::program_data_dir() : platform::temp_dir()));
    auto dir = unpack_data(kRoot, *manifest, QString::fromStdString(embedded_version()), place);
    if (!dir)
        return dir.error();
    return std::optional<std::string>(QDir::toNativeSeparators(*dir).toStdString());
}

}  // namespace voradoriva::app
