// Unpacking the packaged data files: folder per content, checked at every
// start, re-unpacked on any difference, administrators-only when elevated.
#include "app/embedded_data.h"
#include "platform/file_security.h"
#include "support_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace voradoriva;
using app::DataManifest;

namespace {

// Creates the parent folders and replaces any old content. A failed QVERIFY leaves this helper
// only; the calling test runs on and is reported as failed.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker makes an absent file differ from an empty one, so a comparison with expected bytes
// fails visibly.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A source tree standing in for the resources, and its manifest.
struct Source {
    QTemporaryDir dir;
    // QMap iterates in key order, so equal files always give an equal manifest. The bytes are
    // taken as they are, \r\n included.
    QMap<QString, QByteArray> files{{"project.toml", "[project]\nversion = \"1.2.0\"\n"},
                                    {"scripts/bat/installSoftware.bat", "@echo off\r\nwinget install x\r\n"},
                                    {"scripts/ps1/setWallpaper.ps1", "Set-ItemProperty ...\r\n"}};

    // Writes a "content" line with the hash of the list, then one line per file with hash, size
    // and path. The batch file, 29 bytes long, becomes its 64 hex digits followed by " 29
    // scripts/bat/installSoftware.bat". A manifest that cannot be parsed comes back empty, which
    // the file count in the test below would show.
    DataManifest manifest() const
    {
        QByteArray list;
        for (auto it = files.begin(); it != files.end(); ++it)
            list += QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex() + ' ' +
                    QByteArray::number(it.value().size()) + ' ' + it.key().toUtf8() + '\n';
        const QByteArray hash = QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex();
        return app::parse_data_manifest("content " + hash + '\n' + list).value_or(DataManifest{});
    }
    // Can be called again after a change to files. It overwrites the listed files but does not
    // remove one that has been dropped from the map.
    void write_all() const
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            write(dir.path() + '/' + it.key(), it.value());
    }
};

}  // namespace

// Whether a protected folder reads back as protected here (Windows and the
// Linux stand-in: yes).
static bool protection_is_kept()
{
    QTemporaryDir base;
    const std::string probe = (base.path() + "/probe").toStdString();
    return platform::create_protected_directory(probe) && platform::has_protected_security(probe);
}

// The tests call unpack_data() twice on the same base folder, as two program starts would, and
// judge the second call by what it kept and what it replaced.
class TestEmbeddedData : public QObject {
    Q_OBJECT

private slots:
    // Four kinds of damage for both kinds of user, plus one row that exists for elevated runs
    // alone, because only their folder is created protected: nine rows in all.
    void damaged_folder_is_unpacked_again_data()
    {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("damage");
        for (bool elevated : {false, true}) {
            const char* who = elevated ? "elevated" : "user";
            QTest::addRow("%s: intact folder is reused", who) << elevated << "none";
            QTest::addRow("%s: script changed, same size", who) << elevated << "same-size";
            QTest::addRow("%s: file removed by a clean-up", who) << elevated << "removed";
            QTest::addRow("%s: file cut short", who) << elevated << "truncated";
        }
        QTest::addRow("elevated: folder others may write") << true << "loose";
    }

    void damaged_folder_is_unpacked_again()
    {
        QFETCH(bool, elevated);
        QFETCH(QString, damage);
        if (elevated && !protection_is_kept())
            QSKIP("Wine 8 keeps no security descriptor a program writes: it derives one from the mode bits");
        Source source;
        source.write_all();
        QTemporaryDir base;
        const app::UnpackPlace place{base.path(), elevated};
        const auto manifest = source.manifest();
        QCOMPARE(manifest.files.size(), qsizetype(3));

        auto first = app::unpack_data(source.dir.path(), manifest, "1.2.0", place);
        QVERIFY(first);
        // The name holds the version and the first 16 of the 64 hex digits of the content hash, so
        // the same version with other content gets another name.
        QCOMPARE(*first, base.path() + "/VoradoRiva-1.2.0-" + manifest.content_hash.left(16));
        if (elevated)
            QVERIFY(platform::has_protected_security(first->toStdString()));
        const QString bat = *first + "/scripts/bat/installSoftware.bat";
        // The manifest does not list this file. If it survives the second call the folder was
        // reused, and if it is gone the folder was replaced. The intact row also shows that an
        // extra file alone does not count as damage.
        write(*first + "/untracked.txt", "marks this very folder");

        // 29 bytes are replaced by 29 others, so a check of the size finds nothing and only the
        // hash reveals the change.
        if (damage == "same-size")
            write(bat, QByteArray(source.files["scripts/bat/installSoftware.bat"].size(), 'X'));
        else if (damage == "removed")
            QFile::remove(bat);
        else if (damage == "truncated")
            write(bat, "@echo");
        else if (damage == "loose")
            ::chmod(first->toUtf8().constData(), 0777);

        auto again = app::unpack_data(source.dir.path(), manifest, "1.2.0", place);
        QVERIFY(again);
        // The repaired data must appear under the same path, not in a second folder next to the
        // damaged one.
        QCOMPARE(*again, *first);
        QCOMPARE(read(bat), source.files["scripts/bat/installSoftware.bat"]);
        QCOMPARE(QFile::exists(*again + "/untracked.txt"), damage == "none");
        if (elevated)
            QVERIFY(platform::has_protected_security(again->toStdString()));
        // Nothing is left beside it: no staging folder, no folder moved aside.
        QCOMPARE(QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), qsizetype(1));
    }

    void rebuild_with_the_same_version_gets_its_own_folder()
    {
        Source source;
        source.write_all();
        QTemporaryDir base;
        const app::UnpackPlace place{base.path(), false};
        // manifest() is computed from files on each call, so this one describes the old content
        // and the call further down the new.
        auto old_build = app::unpack_data(source.dir.path(), source.manifest(), "1.2.0", place);
        source.files["scripts/ps1/setWallpaper.ps1"] = "Set-ItemProperty -Path changed\r\n";
        source.write_all();
        auto new_build = app::unpack_data(source.dir.path(), source.manifest(), "1.2.0", place);
        QVERIFY(old_build && new_build);
        QVERIFY(*old_build != *new_build);
        QCOMPARE(read(*new_build + "/scripts/ps1/setWallpaper.ps1"), source.files["scripts/ps1/setWallpaper.ps1"]);
        // The old build's folder may still be in use by a running copy.
        QVERIFY(QFileInfo::exists(*old_build + "/scripts/ps1/setWallpaper.ps1"));
    }

    void manifest_with_unsafe_entries_is_refused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("parent folder") << QByteArray("../evil.bat");
        QTest::newRow("absolute") << QByteArray("/etc/evil.bat");
        QTest::newRow("drive") << QByteArray("C:/evil.bat");
        QTest::newRow("backslash") << QByteArray("scripts\\..\\..\\evil.bat");
        QTest::newRow("empty part") << QByteArray("scripts//evil.bat");
    }

    void manifest_with_unsafe_entries_is_refused()
    {
        QFETCH(QByteArray, line);
        const QByteArray head = "content " + QByteArray(64, 'a') + '\n';
        const QByteArray entry = QByteArray(64, 'b') + " 3 ";
        // The same header and entry with a harmless path are accepted. That proves the refusal
        // below is due to the path and not to the rest of the line.
        QVERIFY(app::parse_data_manifest(head + entry + "scripts/ok.bat\n"));
        QVERIFY(!app::parse_data_manifest(head + entry + line + '\n'));
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedData)
#include "tst_embedded_data.moc"
