// The command line: options, paths in order, "--", and names that are not valid UTF-8.
#include "app/command_line.h"
#include "support/program_run.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Request = CommandLine::Request;
Q_DECLARE_METATYPE(Request)

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("leftOut");

        QTest::newRow("nothing") << QList<QByteArray>{} << Request::Run << QStringList{} << 0;
        QTest::newRow("files and a folder in order")
            << QList<QByteArray>{"b.flac", "/music/Live", "a b.flac"} << Request::Run
            << QStringList{"b.flac", "/music/Live", "a b.flac"} << 0;
        QTest::newRow("help wins over paths")
            << QList<QByteArray>{"a.flac", "--help"} << Request::ShowHelp << QStringList{} << 0;
        QTest::newRow("-h") << QList<QByteArray>{"-h"} << Request::ShowHelp << QStringList{} << 0;
        QTest::newRow("version") << QList<QByteArray>{"--version"} << Request::ShowVersion
                                 << QStringList{} << 0;
        QTest::newRow("unknown option")
            << QList<QByteArray>{"--shuffle"} << Request::Refuse << QStringList{} << 0;
        QTest::newRow("after --, a name that starts with -")
            << QList<QByteArray>{"--", "-live.flac", "--help"} << Request::Run
            << QStringList{"-live.flac", "--help"} << 0;
        QTest::newRow("a lone - is a name")
            << QList<QByteArray>{"-"} << Request::Run << QStringList{"-"} << 0;
        QTest::newRow("not valid UTF-8: left out, the rest kept")
            << QList<QByteArray>{"caf\xe9.flac", "Caf\xc3\xa9.flac", ""} << Request::Run
            << QStringList{QStringLiteral("Caf\u00e9.flac")} << 1;
    }

    void parses()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(Request, request);
        QFETCH(QStringList, paths);
        QFETCH(int, leftOut);
        const CommandLine line =
            ParseCommandLine(std::vector<QByteArray>(arguments.cbegin(), arguments.cend()));
        QCOMPARE(line.request, request);
        QCOMPARE(line.paths, paths);
        QCOMPARE(line.namesLeftOut, leftOut);
        QCOMPARE(line.problem.isEmpty(), request != Request::Refuse);
    }

    void helpAndVersionTexts()
    {
        QVERIFY(CommandLineHelp().startsWith(QStringLiteral("Usage: brisvane ")));
        QVERIFY(CommandLineHelp().contains(QStringLiteral("--version")));
        QVERIFY(CommandLineVersion().startsWith(QStringLiteral("brisvane (Brisvane Software) 1.")));
    }

    // Paths handed to a running player mean what they meant in the folder they were typed in.
    void absolutePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("absolute"); // below the working folder, "/" for none
        QTest::newRow("a name") << "a.flac"
                                << "/work/a.flac";
        QTest::newRow("a folder and a name") << "Live/b.flac"
                                             << "/work/Live/b.flac";
        QTest::newRow("dots folded") << "./Live/../c.flac"
                                     << "/work/c.flac";
        QTest::newRow("absolute stays") << "/music/d.flac"
                                        << "/music/d.flac";
        QTest::newRow("doubled separators folded") << "/music//e.flac"
                                                   << "/music/e.flac";
    }

    void absolutePaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, absolute);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work")));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("work"))));
        const QStringList made = AbsolutePaths({given});
        QDir::setCurrent(before);
        const QString expected =
            absolute.startsWith(QStringLiteral("/work/")) ? dir.path() + absolute : absolute;
        QCOMPARE(made, QStringList{expected});
    }

    // The real program, as the user types it: help and version need no display and leave no
    // settings behind; an unknown option is refused with status 2.
    void theProgramAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::newRow("--help, no display")
            << QStringList{"--help"} << false << 0 << "Usage: brisvane "
            << "";
        QTest::newRow("--version, no display")
            << QStringList{"--version"} << false << 0 << "brisvane (Brisvane Software) 1."
            << "";
        QTest::newRow("unknown option") << QStringList{"--shuffle"} << true << 2 << ""
                                        << "brisvane: unknown option: --shuffle";
    }

    void theProgramAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        QTemporaryDir config;
        ProgramRun run(config.path());
        run.arguments = arguments;
        run.captureErrors = true;
        if (!withDisplay) {
            run.platform = QStringLiteral("xcb");
            run.environment.insert(QStringLiteral("DISPLAY"), QString());
        }
        QProcess program;
        StartProgram(program, run);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        // Where nothing is expected, nothing is printed. (Standard error may carry the toolkit's
        // own warnings before the program's line.)
        QVERIFY2(output.isEmpty() ? printed.isEmpty() : printed.startsWith(output),
                 qPrintable(printed));
        QVERIFY2(errors.isEmpty()
                     ? said.isEmpty()
                     : said.contains(QLatin1Char('\n') + errors) || said.startsWith(errors),
                 qPrintable(said));
        QCOMPARE(QDir(config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
