// Shared routines: recording paths, character sets, syllable counting and the
// IPA normalisation table.

#include "base/comm/NormalizeIPA.h"
#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::comm;

// Qt Test class: each private slot is a test, and a slot ending in _data supplies the rows that
// its namesake reads with QFETCH.
class CommTest : public QObject {
    Q_OBJECT

private slots:
    void bucketEdges_data()
    {
        QTest::addColumn<qint64>("entry");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("legacy");
        // Entry 0 is where the rules differ: bucket 01 under the current rule, bucket 00 under the
        // legacy ceil(n / 100).
        QTest::newRow("0") << qint64(0) << "data/abc/abc01/00000天.wav" << "data/abc/abc00/00000天.wav";
        QTest::newRow("99") << qint64(99) << "data/abc/abc01/00099天.wav" << "data/abc/abc01/00099天.wav";
        // 100 is the first entry of bucket 02 under the current rule but the last entry of bucket
        // 01 under the legacy one.
        QTest::newRow("100") << qint64(100) << "data/abc/abc02/00100天.wav" << "data/abc/abc01/00100天.wav";
        QTest::newRow("101") << qint64(101) << "data/abc/abc02/00101天.wav" << "data/abc/abc02/00101天.wav";
        QTest::newRow("123") << qint64(123) << "data/abc/abc02/00123天.wav" << "data/abc/abc02/00123天.wav";
        // 9999 / 100 + 1 and (9999 + 99) / 100 both give 100, so the bucket grows to three digits.
        QTest::newRow("9999") << qint64(9999) << "data/abc/abc100/09999天.wav" << "data/abc/abc100/09999天.wav";
        // The entry keeps all six digits, and both rules give bucket 1235 (123456 / 100 + 1 and
        // 123555 / 100).
        QTest::newRow("123456") << qint64(123456) << "data/abc/abc1235/123456天.wav" << "data/abc/abc1235/123456天.wav";
    }
    void bucketEdges()
    {
        QFETCH(qint64, entry);
        QFETCH(QString, current);
        QFETCH(QString, legacy);
        const QString gloss = QStringLiteral("天");
        QCOMPARE(*relativeRecordingPath(QStringLiteral("abc"), gloss, entry, BucketRule::Current), current);
        QCOMPARE(*relativeRecordingPath(QStringLiteral("abc"), gloss, entry, BucketRule::Legacy), legacy);
        // Checks that the program folder is prefixed exactly as given, with no separator added.
        QCOMPARE(*MakeRecName(QStringLiteral("/p/"), QStringLiteral("abc"), gloss, entry), QStringLiteral("/p/") + current);
    }

    void hostileNamesAreRefused_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("gloss");
        // Slashes are refused outright rather than resolved, so ".." inside a gloss never reaches
        // a path.
        QTest::newRow("gloss climbs out") << "abc" << "x/../../y";
        QTest::newRow("gloss backslash") << "abc" << "a\\b";
        // NUL falls under the control-character test, which refuses every unit below U+0020.
        QTest::newRow("gloss NUL") << "abc" << QString(QChar(0)) + "x";
        QTest::newRow("gloss line feed") << "abc" << "a\nb";
        QTest::newRow("site dot dot") << ".." << "天";
        QTest::newRow("site dot") << "." << "天";
        QTest::newRow("site separator") << "a/b" << "天";
        QTest::newRow("site empty") << "" << "天";
        // 5 digits + 84 × 3 bytes + 4 bytes of ".wav" = 261 bytes, six over the limit.
        QTest::newRow("file name over 255 bytes") << "abc" << QString(84, QChar(0x5929));
        // 90 × 3 = 270 bytes, more than the 252 a site name may have.
        QTest::newRow("site over 255 bytes") << QString(90, QChar(0x5929)) << "天";
    }
    void hostileNamesAreRefused()
    {
        QFETCH(QString, site);
        QFETCH(QString, gloss);
        auto r = MakeRecName(QStringLiteral("/p/"), site, gloss, 1);
        QVERIFY(!r);
        QVERIFY(!r.error().empty());
        // For a long gloss the second candidate uses only its first 6 units, which can pass the
        // checks even when the full gloss fails, as the 84-character gloss does.
        QVERIFY(recordingCandidates(QStringLiteral("/p/"), site, gloss, 1).isEmpty()
                || gloss.size() > 6);   // the 6-character cut of a long gloss may be valid
    }

    void longestGlossThatFitsIsAccepted()
    {
        // 5 digits + 82 × 3 bytes + ".wav" = 255 bytes.
        QVERIFY(MakeRecName(QStringLiteral("/p/"), QStringLiteral("abc"), QString(82, QChar(0x5929)), 1));
    }

    void readersFallBackInOrder()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QLatin1Char('/');
        // With seven characters the cut gloss differs from the full one, and entry 100 is in
        // bucket 02 now but 01 under the legacy rule, so all three candidates are distinct paths.
        const QString gloss = QStringLiteral("太阳出来了啊呀");   // 7 characters
        auto touch = [&](const QString& path) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        QCOMPARE(findRecording(home, QStringLiteral("abc"), gloss, 100), QString());
        const QString legacy = *MakeOldRecName(home, QStringLiteral("abc"), gloss, 100);
        // Only the legacy file exists here: the three-candidate reader finds it and the
        // two-candidate reader does not.
        touch(legacy);
        QCOMPARE(findRecording(home, QStringLiteral("abc"), gloss, 100), legacy);
        QCOMPARE(findRecording(home, QStringLiteral("abc"), gloss, 100, RecordingReader::FirstTwo), QString());
        const QString cut = *MakeRecName(home, QStringLiteral("abc"), shortGloss(gloss), 100);
        touch(cut);
        // Each newly created file comes earlier in the candidate order, so it wins over the files
        // already present.
        QCOMPARE(findRecording(home, QStringLiteral("abc"), gloss, 100), cut);
        const QString full = *MakeRecName(home, QStringLiteral("abc"), gloss, 100);
        touch(full);
        QCOMPARE(findRecording(home, QStringLiteral("abc"), gloss, 100), full);
    }

    void shortGlossKeepsSurrogatePairsWhole()
    {
        const QString g = QStringLiteral("abcde") + QString::fromUcs4(U"\U00020000") + QStringLiteral("x");
        // The sixth unit is the first half of the surrogate pair, so the cut stops at 5 units.
        QCOMPARE(shortGloss(g), QStringLiteral("abcde"));
        QCOMPARE(shortGloss(QStringLiteral("天")), QStringLiteral("天"));
    }

    void badFileCharIsTheFirstInSetOrder()
    {
        QChar bad;
        QVERIFY(FindBadFileChar(QStringLiteral("天空"), &bad));
        QVERIFY(!FindBadFileChar(QStringLiteral("a:b*c"), &bad));
        QCOMPARE(bad, QLatin1Char('*'));   // "*" comes before ":" in the set
        QVERIFY(!FindBadFileChar(QStringLiteral("a\"b"), &bad));
        QCOMPARE(bad, QLatin1Char('"'));
        // Tab, CR and LF are removed even from the middle of the gloss.
        QCOMPARE(cleanGloss(QStringLiteral("a\tb\r\nc")), QStringLiteral("abc"));
        // What may name a file: no control character anywhere, no blank at either end.
        QCOMPARE(cleanGloss(QStringLiteral(" \t天\x01 空\r\n ")), QStringLiteral("天 空"));
        // U+3000 is above U+0020, so it is neither removed nor trimmed.
        QCOMPARE(cleanGloss(QStringLiteral("天\u3000")), QStringLiteral("天\u3000"));
    }

    void blanksAndTrim()
    {
        QVERIFY(IsBlankText(QString()));
        QVERIFY(IsBlankText(QStringLiteral(" \t\r\n")));
        QVERIFY(!IsBlankText(QStringLiteral("\u3000")));   // a tone mark, not a blank
        // Only units up to U+0020 are trimmed, so the trailing U+3000 survives while the space
        // after it goes.
        QCOMPARE(trimBlanks(QStringLiteral("  pa55\u3000 ")), QStringLiteral("pa55\u3000"));
    }

    void countSubStr_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Removing "ab" from "aabb" leaves "ab", which is then removed too.
        QTest::newRow("nested") << "ab" << "aabb" << 2;
        QTest::newRow("plain") << "a" << "banana" << 3;
        QTest::newRow("none") << "x" << "abc" << 0;
        QTest::newRow("empty sub") << "" << "abc" << 0;
    }
    void countSubStr()
    {
        QFETCH(QString, sub);
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(CountSubStr(sub, text), count);
    }

    void syllables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("run together") << "pa31ta55" << "pa31" << 2;
        // The blank after "31" is itself a tone mark, so it stays with the first syllable.
        QTest::newRow("blank kept with tones") << "pa31 ta55" << "pa31 " << 2;
        QTest::newRow("no tone") << "pa" << "pa" << 1;
        QTest::newRow("empty") << "" << "0" << 0;
        QTest::newRow("only blanks") << "  \u3000" << "0" << 0;
        QTest::newRow("superscript tones") << "pa³¹ta⁵⁵" << "pa³¹" << 2;
        // The digit 0 is a tone mark, so "0" is a syllable on its own and the toneless "ta" is the
        // second. The count still works because the loop stops on an empty remainder, not on the
        // "0" sentinel.
        QTest::newRow("leading zero") << "0ta" << "0" << 2;
        // The lone blank is returned as the first piece but is not counted.
        QTest::newRow("leading blank") << " pa31" << " " << 1;
        QTest::newRow("ideographic space") << "pa55\u3000ta" << "pa55\u3000" << 2;
    }
    void syllables()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(int, count);
        QCOMPARE(FirstSyllable(text), first);
        QCOMPARE(CountSyllables(text), count);
    }

    void toneMarksAreTheTwentyThree()
    {
        int n = 0;
        // Scans every code unit below U+FFFF; the total pins the set to 10 superscript digits, 10
        // plain digits and 3 other characters.
        for (char16_t c = 0; c < 0xFFFF; ++c)
            n += IsToneMarkChar(QChar(c)) ? 1 : 0;
        QCOMPARE(n, 23);
    }

    void normalization_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("aspiration") << "ph" << "pʰ";
        QTest::newRow("ligature") << "ʦ" << "ts";
        QTest::newRow("superscript tone") << "⁵⁵" << "55";
        QTest::newRow("cyrillic a") << "\u0430" << "a";
        // Pair 48 (ɡh to ɡʰ) runs before pair 79 (g to ɡ), so a ɡ made from g is never seen by the
        // aspiration pair.
        QTest::newRow("g then h: order matters") << "gh" << "ɡh";
        QTest::newRow("ɡh is aspirated") << "ɡh" << "ɡʰ";
        QTest::newRow("whole syllable") << "pha⁵⁵" << "pʰa55";
        QTest::newRow("syllabic nasal") << "ŋ\u0329" << "ŋ\u030D";
        QTest::newRow("empty set nasal") << "\u2205m\u0329" << "mm\u0329";
        QTest::newRow("slashed O") << "\u00D8" << "\u2205";
        QTest::newRow("untouched") << "tɕʰi55" << "tɕʰi55";
    }
    void normalization()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(NormalizeIPA(in), out);
    }

    void normalizationTableIsInOrder()
    {
        const auto& p = normalizationPairs();
        QCOMPARE(p.front().first, QStringLiteral("\u02A6"));
        // Indices are 0-based, so index 47 holds the 48th pair.
        QCOMPARE(p[47].first, QStringLiteral("ɡh"));   // pair 48
        QCOMPARE(p[78].first, QStringLiteral("g"));    // pair 79
        QCOMPARE(p.back().second, QStringLiteral("w"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CommTest)
#include "tst_comm.moc"
