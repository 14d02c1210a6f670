// The command line: options, paths in order, "--", and names that are not valid UTF-8.
#include "app/command_line.h"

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
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
