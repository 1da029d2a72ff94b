// Every icon name the UI marks with mi() must resolve to a glyph of the font
// of its style; a typo would otherwise show an empty box.
#include "ui/material/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace voradoriva::ui;
using material::IconStyle;

class TstIcons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    void every_marked_name_resolves_in_its_style()
    {
        // mi("name") or mi("name", IconStyle::X); anything else inside mi( is
        // a name the scan cannot check, which is a fault of its own.
        static const QRegularExpression call(QString::fromLatin1(R"(\bmi\(([^()]*)\))"));
        static const QRegularExpression literal(QString::fromLatin1(
            R"re(^\s*"([a-z0-9_]+)"\s*(?:,\s*(?:material::)?IconStyle::(Filled|Outlined|Round)\s*)?$)re"));
        const QMap<QString, IconStyle> styles{
            {QStringLiteral("Filled"), IconStyle::Filled},
            {QStringLiteral("Outlined"), IconStyle::Outlined},
            {QStringLiteral("Round"), IconStyle::Round},
        };

        QStringList problems;
        int checked = 0;
        QDirIterator it(QStringLiteral(VR_SOURCE_DIR "/src/ui"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = call.globalMatch(text);
            while (matches.hasNext()) {
                const auto m = matches.next();
                const QString args = m.captured(1);
                if (args.isEmpty() || args.startsWith(QLatin1String("const char* name")))
                    continue;  // mentions in comments, the declarations in icons.h
                const auto lit = literal.match(args);
                const QString where = QDir(QStringLiteral(VR_SOURCE_DIR)).relativeFilePath(path);
                if (!lit.hasMatch()) {
                    problems << QStringLiteral("%1: mi(%2) is not a literal name").arg(where, args);
                    continue;
                }
                const QString style_name = lit.captured(2).isEmpty() ? QStringLiteral("Filled") : lit.captured(2);
                ++checked;
                if (!material::icon_exists(lit.captured(1), styles.value(style_name)))
                    problems << QStringLiteral("%1: \"%2\" has no glyph in the %3 font")
                                    .arg(where, lit.captured(1), style_name.toLower());
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY2(checked > 0, "the scan found no mi() names at all");
    }

    // The check itself must be able to fail: unknown names, and names that
    // one style lacks.
    void unknown_names_do_not_resolve()
    {
        QVERIFY(material::icon_exists(QStringLiteral("info_outline"), IconStyle::Round));
        QVERIFY(!material::icon_exists(QStringLiteral("info_outline"), IconStyle::Outlined));
        QVERIFY(!material::icon_exists(QStringLiteral("no_such_icon")));
        QVERIFY(material::icon_glyph(QStringLiteral("no_such_icon")).isEmpty());
    }

    // The outlined and round fonts put a few icons on other code points than
    // the filled one, so each style needs its own table.
    void styles_use_their_own_code_points()
    {
        const QString filled = material::icon_glyph(QStringLiteral("radio_button_checked"));
        const QString outlined = material::icon_glyph(QStringLiteral("radio_button_checked"), IconStyle::Outlined);
        QVERIFY(!filled.isEmpty());
        QVERIFY(!outlined.isEmpty());
        QVERIFY(filled != outlined);
        QVERIFY(material::icon_exists(QStringLiteral("radio_button_checked"), IconStyle::Outlined));
    }
};

QTEST_MAIN(TstIcons)
#include "tst_icons.moc"
