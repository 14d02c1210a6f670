// The sample record, its scrambler and "Load Sample/Example Files".
#include "app/main_helpers.h"
#include "app/settings_store.h"
#include "core/app_error.h"
#include "playlist/samples.h"
#include "playlist/scrambler.h"
#include "support/flac_fixture.h"
#include "support/form_harness.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString word = QStringLiteral("lanterns");

struct SampleProgram {
    FormHarness harness;
    QString samples = harness.programFolder() + QStringLiteral("/Samples");

    void addSample(const QString &name)
    {
        QDir().mkpath(samples);
        QVERIFY(flac_fixture::makeFlac(samples + QLatin1Char('/') + name, {200}));
    }

    [[nodiscard]] QString path(const QString &name) const
    {
        return samples + QLatin1Char('/') + name;
    }

    [[nodiscard]] QStringList listed() { return harness.form().ListView1->Texts(); }
};

QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

} // namespace

class SamplesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scramblesKnownVectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");
        QTest::newRow("empty") << QString() << QString();
        // 97+108, 98+97, 99+110.
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("\u00cd\u00c3\u00d1");
        // The word starts again at the ninth character: 97 plus l, a, n, t, e, r, n, s, l.
        QTest::newRow("word repeats") << QStringLiteral("aaaaaaaaa")
                                      << QStringLiteral("\u00cd\u00c2\u00cf\u00d5\u00c6\u00d3\u00cf"
                                                        "\u00d4\u00cd");
        // é is C3 A9: 195+108 = 303 wraps to 48 ("0"); 169+97 = 266 wraps to 11.
        QTest::newRow("UTF-8 bytes wrap") << QStringLiteral("\u00e9") << QStringLiteral("0\u000b");
        // ß is C3 9F: 159+97 = 256 wraps to 1, the lowest code.
        QTest::newRow("exactly 256") << QStringLiteral("\u00df") << QStringLiteral("0\u0001");
    }

    void scramblesKnownVectors()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(text, word), scrambled);
        QCOMPARE(UnscrambleText(scrambled, word), text);
    }

    void roundTripGivesTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QString ascii;
        for (char16_t c = 1; c < 128; ++c) {
            ascii.append(QChar(c));
        }
        QTest::newRow("every ASCII character") << ascii;
        QTest::newRow("record") << QStringLiteral("/opt/brisvane/Samples/a.flac|/opt/b.flac");
        QTest::newRow("accents and scripts")
            << QStringLiteral("/m/Größe/café/音楽/\U0001F3B5.flac");
        QTest::newRow("long") << QString(32767, QLatin1Char('z'));
    }

    void roundTripGivesTheTextBack()
    {
        QFETCH(QString, text);
        QCOMPARE(UnscrambleText(ScrambleText(text, word), word), text);
    }

    void scrambledTextUsesCodesOneTo255AndLetsEventsRun()
    {
        int turns = 0;
        const QString scrambled =
            ScrambleText(QStringLiteral("/Samples/\u00e9t\u00e9.flac"), word, [&] { ++turns; });
        QCOMPARE(turns, QStringLiteral("/Samples/\u00e9t\u00e9.flac").toUtf8().size());
        for (const QChar c : scrambled) {
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        }
    }

    void textBeyondTheCounterCannotBeScrambled()
    {
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 (void)ScrambleText(QString(32768, QLatin1Char('z')), word));
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 (void)UnscrambleText(QString(32768, QLatin1Char('z')), word));
    }

    void recordListsTheSampleFilesScrambled()
    {
        SampleProgram program;
        program.addSample(QStringLiteral("one.flac"));
        program.addSample(QStringLiteral("two.flac"));
        QVERIFY(QFile::copy(program.path(QStringLiteral("one.flac")),
                            program.path(QStringLiteral("notes.txt"))));
        RecordSampleFiles(*program.harness.settings, program.harness.programFolder());

        const QString stored = program.harness.reopenSettings()->read(QStringLiteral("Snapshot"));
        QVERIFY(!stored.isEmpty());
        const QString record = UnscrambleText(stored, word);
        QVERIFY(!record.endsWith(QLatin1Char('|')));
        QCOMPARE(sorted(record.split(QLatin1Char('|'))),
                 sorted({program.path(QStringLiteral("notes.txt")),
                         program.path(QStringLiteral("one.flac")),
                         program.path(QStringLiteral("two.flac"))}));
    }

    void recordOfAMissingSampleFolderIsEmpty()
    {
        SampleProgram program;
        RecordSampleFiles(*program.harness.settings, program.harness.programFolder());
        QVERIFY(program.harness.reopenSettings()->contains(QStringLiteral("Snapshot")));
        QCOMPARE(program.harness.reopenSettings()->read(QStringLiteral("Snapshot")), QString());
    }

    void sampleNamedInBytesThatAreNotUtf8IsLeftOut()
    {
        SampleProgram program;
        program.addSample(QStringLiteral("good.flac"));
        const int fd = ::open((QFile::encodeName(program.samples) + "/bad\xff.flac").constData(),
                              O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QCOMPARE(SampleRecord(program.harness.programFolder()),
                 program.path(QStringLiteral("good.flac")));
        ::unlink((QFile::encodeName(program.samples) + "/bad\xff.flac").constData());
    }

    void buttonAddsTheSamplesOnceAndAsksEachTime()
    {
        SampleProgram program;
        program.addSample(QStringLiteral("one.flac"));
        program.addSample(QStringLiteral("two.flac"));
        RecordSampleFiles(*program.harness.settings, program.harness.programFolder());
        Form1 &form = program.harness.form();
        program.harness.messages.answers.enqueue(MessageAnswer::No);
        program.harness.messages.answers.enqueue(MessageAnswer::Yes);

        form.PushButton3_Click();
        QCOMPARE(sorted(program.listed()), sorted({program.path(QStringLiteral("one.flac")),
                                                   program.path(QStringLiteral("two.flac"))}));
        QVERIFY(program.harness.opener.opened.isEmpty());

        form.PushButton3_Click();
        QCOMPARE(program.listed().size(), 2);
        QCOMPARE(program.harness.messages.shown.size(), 2);
        for (const MessageRequest &box : std::as_const(program.harness.messages.shown)) {
            QCOMPARE(box.text,
                     QStringLiteral("Would you like this software to open the folder where "
                                    "these sample files are stored (so that you can view "
                                    "them before working with them)?"));
            QCOMPARE(box.buttons, MessageButtons::YesNo);
            QCOMPARE(box.icon, MessageIcon::None);
        }
        QCOMPARE(program.harness.opener.opened,
                 QList<QUrl>{QUrl::fromLocalFile(program.samples + QLatin1Char('/'))});
    }

    void onlyRecordedSamplesThatStillExistAreAdded()
    {
        SampleProgram program;
        program.addSample(QStringLiteral("one.flac"));
        program.addSample(QStringLiteral("two.flac"));
        RecordSampleFiles(*program.harness.settings, program.harness.programFolder());
        QVERIFY(QFile::remove(program.path(QStringLiteral("one.flac"))));
        program.addSample(QStringLiteral("later.flac"));
        Form1 &form = program.harness.form();
        // The same path text is not added again; another spelling of it is.
        form.playlist().Add(program.path(QStringLiteral("two.flac")));
        program.harness.messages.answers.enqueue(MessageAnswer::No);
        form.PushButton3_Click();
        QCOMPARE(program.listed(), QStringList{program.path(QStringLiteral("two.flac"))});

        SampleProgram second;
        second.addSample(QStringLiteral("x.flac"));
        RecordSampleFiles(*second.harness.settings, second.harness.programFolder());
        second.harness.form().playlist().Add(second.samples + QStringLiteral("//x.flac"));
        second.harness.messages.answers.enqueue(MessageAnswer::No);
        second.harness.form().PushButton3_Click();
        QCOMPARE(second.listed(), (QStringList{second.samples + QStringLiteral("//x.flac"),
                                               second.path(QStringLiteral("x.flac"))}));
    }

    void withoutARecordNothingIsAddedAndTheQuestionIsStillAsked()
    {
        SampleProgram program;
        program.addSample(QStringLiteral("one.flac"));
        program.harness.messages.answers.enqueue(MessageAnswer::Yes);
        program.harness.form().PushButton3_Click();
        QVERIFY(program.listed().isEmpty());
        QCOMPARE(program.harness.messages.shown.size(), 1);
        QCOMPARE(program.harness.opener.opened.size(), 1);
    }
};

QTEST_MAIN(SamplesTest)
#include "tst_samples.moc"
