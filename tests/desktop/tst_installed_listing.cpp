// What a software centre and `man` find once the program is installed: the AppStream metadata,
// valid and in step with the desktop entry and the program, and the manual page, rendered
// without a warning and naming what the program really accepts and keeps.
#include "app/command_line.h"
#include "app/settings_store.h"
#include "support/installed_copy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString entryPath = QStringLiteral("share/applications/brisvane.desktop");
const QString manualPagePath = QStringLiteral("share/man/man1/brisvane.1");

// The parts of the metadata that must agree with the rest of the installation.
struct Metadata {
    QString id;
    QString launchable;
    QStringList mediaTypes;
    QString newestRelease;
};

Metadata readMetadata(const QString &path)
{
    QFile file(path);
    Metadata metadata;
    if (!file.open(QIODevice::ReadOnly)) {
        return metadata;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == u"id" && metadata.id.isEmpty()) {
            metadata.id = xml.readElementText();
        } else if (name == u"launchable" &&
                   xml.attributes().value(QStringLiteral("type")) == u"desktop-id") {
            metadata.launchable = xml.readElementText();
        } else if (name == u"mediatype") {
            metadata.mediaTypes.append(xml.readElementText());
        } else if (name == u"release" && metadata.newestRelease.isEmpty()) {
            // Releases are listed newest first.
            metadata.newestRelease = xml.attributes().value(QStringLiteral("version")).toString();
        }
    }
    return metadata;
}

// The lines of a validator's report that are errors ("E:") or warnings ("W:").
QStringList errorsAndWarnings(const QByteArray &report)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(report).split(u'\n')) {
        if (line.startsWith(QStringLiteral("E:")) || line.startsWith(QStringLiteral("W:"))) {
            found.append(line);
        }
    }
    return found;
}

// The text of a section of a page as `man` shows it: the lines below its heading, up to the
// next heading.
QString sectionOf(const QString &page, const QString &heading)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : page.split(u'\n')) {
        const bool isHeading = !line.isEmpty() && !line.front().isSpace();
        if (isHeading) {
            inside = line == heading;
        } else if (inside) {
            lines.append(line);
        }
    }
    return lines.join(u'\n');
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class InstalledListingTest : public QObject {
    Q_OBJECT

private:
    InstalledCopy installed_;
    QString metadataPath_;
    Metadata metadata_;
    // The manual page as `man` shows it, in plain text.
    QString manualPage_;

private Q_SLOTS:
    void initTestCase()
    {
        const QString problem = installed_.install();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QStringList found = QDir(installed_.filePath(QStringLiteral("share/metainfo")))
                                      .entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
        QCOMPARE(found.size(), 1);
        metadataPath_ = installed_.filePath(QStringLiteral("share/metainfo/") + found.first());
        metadata_ = readMetadata(metadataPath_);

        // The same page whatever the terminal and language of the run: plain UTF-8 text.
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("MANWIDTH", "80");
        qputenv("MANROFFSEQ", "");
        const ToolRun shown = RunTool(QStringLiteral("man"),
                                      {QStringLiteral("-l"), installed_.filePath(manualPagePath)});
        QVERIFY2(shown.succeeded, shown.said().constData());
        manualPage_ = QString::fromUtf8(shown.output);
    }

    void metadataValidates()
    {
        const ToolRun validate = RunTool(QStringLiteral("appstreamcli"),
                                         {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          QStringLiteral("--pedantic"), metadataPath_});
        QVERIFY2(validate.succeeded, validate.said().constData());
        QVERIFY2(errorsAndWarnings(validate.output).isEmpty(), validate.said().constData());
    }

    // A software centre finds the metadata by its file name.
    void metadataIsNamedAfterItsId()
    {
        QVERIFY(!metadata_.id.isEmpty());
        QCOMPARE(QFileInfo(metadataPath_).fileName(),
                 metadata_.id + QStringLiteral(".metainfo.xml"));
    }

    void launchableIsTheInstalledEntry()
    {
        QCOMPARE(metadata_.launchable, QFileInfo(entryPath).fileName());
        QVERIFY(QFile::exists(installed_.filePath(entryPath)));
    }

    // A software centre offers the player for a file type by the metadata; the desktop opens
    // that type with it by the entry.
    void mediaTypesAreTheEntrysTypes()
    {
        const QStringList entryTypes =
            DesktopEntryValue(installed_.filePath(entryPath), QStringLiteral("MimeType"))
                .split(u';', Qt::SkipEmptyParts);
        QVERIFY(!entryTypes.isEmpty());
        QCOMPARE(sorted(metadata_.mediaTypes), sorted(entryTypes));
    }

    void newestReleaseIsTheProgramsVersion()
    {
        const QString version = CommandLineVersion().trimmed().section(u' ', -1);
        QVERIFY(!version.isEmpty());
        QCOMPARE(metadata_.newestRelease, version);
    }

    void manualPageRendersWithoutWarnings()
    {
        const ToolRun render =
            RunTool(QStringLiteral("man"),
                    {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                     QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"),
                     installed_.filePath(manualPagePath)});
        QVERIFY2(render.succeeded, render.errors.constData());
        QVERIFY2(render.errors.isEmpty(), render.errors.constData());
    }

    // Every option of the program's own help, as the help writes it.
    void manualPageNamesEveryOption()
    {
        static const QRegularExpression optionLine(QStringLiteral("^\\s+(-.*?)\\s{2,}"));
        static const QRegularExpression option(QStringLiteral("--?[a-z][a-z-]*"));
        QStringList options;
        for (const QString &line : CommandLineHelp().split(u'\n')) {
            if (const auto match = optionLine.match(line); match.hasMatch()) {
                for (const auto &name : option.globalMatch(match.captured(1))) {
                    options.append(name.captured());
                }
            }
        }
        QVERIFY(options.contains(QStringLiteral("--help")));
        QVERIFY(options.contains(QStringLiteral("--version")));
        const QString optionsSection = sectionOf(manualPage_, QStringLiteral("OPTIONS"));
        for (const QString &name : options) {
            QVERIFY2(optionsSection.contains(name), qPrintable(name));
        }
    }

    // The settings and the list where the store really keeps them, below the configuration
    // folder.
    void manualPageNamesTheStoresFiles()
    {
        QTemporaryDir configHome;
        QVERIFY(configHome.isValid());
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        const SettingsStore store;
        if (wasSet) {
            qputenv("XDG_CONFIG_HOME", previous);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
        const QDir home(configHome.path());
        for (const QString &file : {store.fileName(), store.listFileName()}) {
            const QString named = QStringLiteral("$XDG_CONFIG_HOME/") + home.relativeFilePath(file);
            QVERIFY2(manualPage_.contains(named), qPrintable(named));
        }
    }
};

QTEST_GUILESS_MAIN(InstalledListingTest)
#include "tst_installed_listing.moc"
