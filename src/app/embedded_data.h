#pragma once

#include "core/expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace voradoriva::app {

// Every file the package carries, with its size and SHA-256, as written at
// build time; `content_hash` is the hash of the whole list.
struct DataManifest {
    struct Entry {
        QString path;  // relative, with "/"
        qint64 size = 0;
        QByteArray sha256;  // raw bytes
    };
    QString content_hash;  // hex
    QList<Entry> files;
};

// Nothing for a malformed manifest (a path leaving the folder included).
std::optional<DataManifest> parse_data_manifest(const QByteArray& text);

// True when every listed file in `dir` has the listed size and SHA-256.
// Files the manifest does not list are not read.
bool matches_manifest(const QString& dir, const DataManifest& manifest);

struct UnpackPlace {
    QString base;           // the folder that holds the unpacked folders
    bool elevated = false;  // administrators-only folder, machine-wide lock
};

// Makes `<base>/VoradoRiva-<version>-<hash>` hold exactly the manifest's files
// from `source_root`: an existing folder is used when it matches (and, for an
// elevated run, only administrators can have changed it), else the files are
// unpacked beside it and swapped in. Returns the folder to use, or why none
// could be made.
core::Expected<QString> unpack_data(const QString& source_root, const DataManifest& manifest, const QString& version,
                                    const UnpackPlace& place);

// The packaged program carries its data files as resources. An elevated run
// unpacks them under the machine's program data folder, others into the
// user's temporary folder; the result is the resource folder. Nothing when
// the program carries no data (a development run); an error when it carries
// data that could not be unpacked.
core::Expected<std::optional<std::string>> unpack_embedded_data();

// The version record of the carried data, read without unpacking; empty when
// the program carries none.
std::string embedded_version();

}  // namespace voradoriva::app
