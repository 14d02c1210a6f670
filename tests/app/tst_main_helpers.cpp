#include "app/main_helpers.h"
#include "app/program_folder.h"
#include "core/app_error.h"
#include "desktop/list_view.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class MainHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collapseBackslashes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("collapsed");

        QTest::newRow("doubled inside, tripled later") << "/home//Music///x"
                                                       << "/home/Music//x";
        QTest::newRow("relative start, pairs folded once") << "Music//a////b"
                                                           << "Music/a//b";
        QTest::newRow("three leading become one") << "///server//share"
                                                  << "/server/share";
        QTest::newRow("one leading stays one") << "/a//b"
                                               << "/a/b";
        QTest::newRow("two leading become one") << "//a"
                                                << "/a";
        QTest::newRow("only separators") << "////"
                                         << "/";
        QTest::newRow("trailing pair") << "/music//"
                                       << "/music/";
        QTest::newRow("nothing to fold") << "/music/a.flac"
                                         << "/music/a.flac";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("backslashes are ordinary characters here") << "a\\\\b"
                                                                  << "a\\\\b";
    }

    void collapseBackslashes()
    {
        QFETCH(QString, path);
        QFETCH(QString, collapsed);
        QCOMPARE(CollapseBackslashes(path), collapsed);
    }

    void appTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");

        QTest::newRow("display name") << "Brisvane Software"
                                      << "Brisvane";
        QTest::newRow("three words") << "Brisvane Music Software"
                                     << "Brisvane Music";
        QTest::newRow("cut again while over 40") << "Brisvane Software for the whole family at home"
                                                 << "Brisvane Software for the whole family";
        QTest::newRow("leading space leaves nothing") << " Brisvane"
                                                      << "";
    }

    void appTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(AppTitleFrom(name), title);
    }

    void appTitleWithoutSpaceFails()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, SetAppTitle(QStringLiteral("Brisvane")));
    }

    void randomUpTo_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("result");

        QTest::newRow("n = 1, r = 0") << 1 << 0.0 << 1.0;
        QTest::newRow("n = 1, r just under 1") << 1 << 0.9999999999 << 1.0;
        QTest::newRow("n = 0") << 0 << 0.75 << 1.0;
        QTest::newRow("n = 10, low") << 10 << 0.0 << 1.0;
        QTest::newRow("n = 10, high") << 10 << 0.99 << 10.0;
        QTest::newRow("n = 40000") << 40000 << 0.5 << 20001.0;
    }

    void randomUpTo()
    {
        QFETCH(int, n);
        QFETCH(double, r);
        QFETCH(double, result);
        FakeClockRandom random;
        random.uniforms.enqueue(r);
        QCOMPARE(RandomUpTo(random, n), result);
    }

    void randomUpToOneIsAlwaysOne()
    {
        FakeClockRandom random; // its own generator once the script is empty
        for (int i = 0; i < 1000; ++i) {
            QCOMPARE(RandomUpTo(random, 1), 1.0);
        }
    }

    void seedRandomOpensHomePageOnSeven_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<bool>("opens");
        QTest::newRow("draws 7") << 0.065 << true;
        QTest::newRow("draws 6") << 0.055 << false;
        QTest::newRow("draws 8") << 0.07 << false;
        QTest::newRow("draws 1") << 0.0 << false;
    }

    void seedRandomOpensHomePageOnSeven()
    {
        QFETCH(double, r);
        QFETCH(bool, opens);
        FakeClockRandom random;
        random.now = 3723.5F;
        random.uniforms.enqueue(r);
        FakeUrlOpener opener;
        SeedRandom(random, opener);
        QCOMPARE(random.seeds, QList<float>{3723.5F});
        QCOMPARE(opener.opened.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(opener.opened.first(), QUrl(homePageAddress));
        }
    }

    void pathExistsAndIsFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.flac"));
        QFile touch(file);
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.close();
        const QString link = dir.filePath(QStringLiteral("folder-link"));
        QVERIFY(QFile::link(dir.path(), link));

        QVERIFY(PathExists(file));
        QVERIFY(PathExists(dir.path()));
        QVERIFY(!PathExists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!PathExists(QString()));

        QCOMPARE(IsFolder(dir.path()), std::optional<bool>(true));
        QCOMPARE(IsFolder(link), std::optional<bool>(true));
        QCOMPARE(IsFolder(file), std::optional<bool>(false));
        QCOMPARE(IsFolder(dir.filePath(QStringLiteral("missing"))), std::optional<bool>());
        QCOMPARE(IsFolder(file + QStringLiteral("/below-a-file")), std::optional<bool>());
    }

    void isInList()
    {
        QStringList list;
        QVERIFY(!IsInList(list, QString()));
        list.append(QStringLiteral("/m/A.flac"));
        list.append(QStringLiteral("/m/b.flac"));
        QVERIFY(IsInList(list, QStringLiteral("/m/b.flac")));
        QVERIFY(!IsInList(list, QStringLiteral("/m/a.flac")));
        QVERIFY(!IsInList(list, QStringLiteral("/m/b.flac ")));
    }

    void strictNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("one") << "1" << 1.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("surrounding spaces") << " 1 " << 1.0;
        QTest::newRow("fraction") << "1.0" << 1.0;
        QTest::newRow("negative") << "-1" << -1.0;
        QTest::newRow("exponent") << "1e0" << 1.0;
        QTest::newRow("fraction alone") << ".5" << 0.5;
        QTest::newRow("point without fraction") << "1." << 1.0;
        QTest::newRow("signed exponent") << "+.5e+1" << 5.0;
    }

    void strictNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(StrictNumber(text), value);
    }

    void strictNumberRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "yes";
        QTest::newRow("trailing letters") << "1x";
        QTest::newRow("two numbers") << "1 2";
        QTest::newRow("list") << "1, 0";
        QTest::newRow("infinity") << "inf";
        QTest::newRow("point alone") << ".";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("exponent without digits") << "1e";
        QTest::newRow("exponent alone") << "e5";
    }

    void strictNumberRefuses()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(AppError, (void)StrictNumber(text));
    }

    void leadingNumberRounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "50" << 50;
        QTest::newRow("digits then letters") << "75abc" << 75;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading spaces") << "  30" << 30;
        QTest::newRow("half to even, down") << "62.5" << 62;
        QTest::newRow("half to even, up") << "63.5" << 64;
        QTest::newRow("above half") << "62.51" << 63;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("out of slider range is kept") << "250" << 250;
        QTest::newRow("exponent without digits is not one") << "5e" << 5;
        QTest::newRow("signed exponent without digits") << "7e-x" << 7;
        QTest::newRow("exponent") << "2.5e1 dB" << 25;
        QTest::newRow("point alone") << ". 5" << 0;
        QTest::newRow("digits other than 0-9 are no number") << QStringLiteral("\u0665\u0660") << 0;
    }

    void leadingNumberRounded()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(RoundHalfEvenToInt(LeadingNumber(text)), value);
    }

    void roundingOverflows()
    {
        QVERIFY_THROWS_EXCEPTION(AppError, (void)RoundHalfEvenToInt(LeadingNumber("3000000000")));
        QCOMPARE(RoundHalfEvenToInt(2147483647.0), 2147483647);
    }

    void programFolderPrefersTheExecutablesFolderWithData()
    {
        QTemporaryDir executable;
        QTemporaryDir installed;
        QCOMPARE(ChooseProgramFolder(executable.path(), installed.path()), installed.path());
        QCOMPARE(ChooseProgramFolder(executable.path(), installed.filePath("missing")),
                 executable.path());
        QCOMPARE(ChooseProgramFolder(executable.path(), QString()), executable.path());
        QVERIFY(QDir(executable.path()).mkdir(QStringLiteral("Samples")));
        QCOMPARE(ChooseProgramFolder(executable.path(), installed.path()), executable.path());
    }

    // An installation under any prefix finds its data beside its bin folder.
    void installedDataFolderFollowsTheExecutable()
    {
        QCOMPARE(InstalledDataFolder(QStringLiteral("/opt/player/bin")),
                 QStringLiteral("/opt/player/share/brisvane"));
        QCOMPARE(InstalledDataFolder(QStringLiteral("/home/u/.local/bin")),
                 QStringLiteral("/home/u/.local/share/brisvane"));
    }
};

QTEST_MAIN(MainHelpersTest)
#include "tst_main_helpers.moc"
