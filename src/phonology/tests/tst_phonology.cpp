// Transcription analysis: the phonetic tables, the splitting of syllables,
// the segmentation of a transcription and the site runs over a database.

#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/PhoneticTables.h"
#include "phonology/Segmentation.h"
#include "phonology/Splitting.h"
#include "phonology/SyllableTable.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::phonology;
using lirra::store::quoteIdent;
using lirra::store::TDataModuleAllUse;

namespace {

QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// "pre|basic|post" or "glide|main|after|tail".
QString joinParts(std::initializer_list<const QString*> parts)
{
    // Joins with '|' so empty parts stay visible. For example, an empty PreIni, BasicIni "t" and
    // empty PostIni give "|t|", and GlideBefore "i", MainVowel "a", no GlideAfter and TailVowel
    // "u" give "i|a||u".
    QStringList l;
    for (const QString* p : parts)
        l << *p;
    return l.join(QLatin1Char('|'));
}

// One row for the word table. Only id and ph vary in most tests; the other columns get fixed
// defaults so copied columns such as MidIni can be checked against "帮".
struct Entry {
    int id;
    QString ph;
    // A QVariant rather than an int so a test can store NULL, as the restricted run does with
    // QVariant().
    QVariant yxNum = 1;
    QString phrase = QStringLiteral("字");
    QString notes = QStringLiteral("义");
    QString midIni = QStringLiteral("帮");
};

} // namespace

// Each slot builds its own database through makeSite, so no slot depends on rows left by another.
class PhonologyTest : public QObject {
    Q_OBJECT

private:
    // Holds every database file the slots create. QTemporaryDir removes it, with its contents,
    // when the test object is destroyed.
    QTemporaryDir dir_;

    // A survey database with one site holding `entries`, opened in `dm`.
    void makeSite(TDataModuleAllUse& dm, const QString& site, const QList<Entry>& entries)
    {
        // The counter outlives each call, so successive sites get survey1.db, survey2.db and so
        // on, and no slot reopens a file an earlier slot filled.
        static int n = 0;
        const QString file = dir_.filePath(QStringLiteral("survey%1.db").arg(++n));
        // QVERIFY inside a void helper returns only from makeSite on failure; the calling slot
        // keeps running, but the test is already marked failed.
        QVERIFY(lirra::store::createShippedDatabase(file, {}));
        QVERIFY(dm.open(file));
        QVERIFY(dm.createWordTable(site));
        for (const Entry& e : entries)
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, YXNum, MidIni, MidYun) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(quoteIdent(site)),
                            {e.id, e.id, e.phrase, e.notes, e.ph, e.yxNum, e.midIni, QStringLiteral("东")}));
    }

    // Returns every column of every result row as QVariants, keeping NULLs distinguishable from
    // empty strings. It uses qFatal, which aborts the whole run, because QVERIFY can only be used
    // in a function returning void.
    static QList<QVariantList> rows(TDataModuleAllUse& dm, const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantList> out;
        auto q = dm.query(sql, values);
        if (!q)
            qFatal("%s", q.error().c_str());
        while (q->next()) {
            QVariantList r;
            // The column count is read from the current record on each row; all rows of one query
            // share it.
            for (int i = 0; i < q->record().count(); ++i)
                r << q->value(i);
            out << r;
        }
        return out;
    }

    // The scalar result is dereferenced without checking, so the row must exist. A NULL ptList
    // comes back as a null QVariant, which lets tests tell "no tone sequence" from an empty one.
    static QVariant wordPtList(TDataModuleAllUse& dm, const QString& site, int id)
    {
        return *dm.scalar(QStringLiteral("SELECT ptList FROM %1 WHERE ID = ?").arg(quoteIdent(site)), {id});
    }

private slots:
    void tablesHoldTheirPublishedShape()
    {
        // An empty list means the table check found nothing to report.
        QCOMPARE(validatePhoneticTables(), QStringList());
        const auto& t = PhoneticTables::instance();
        QCOMPARE(t.manner(QChar(u'g')), int(kMannerUnknown));        // only gw, gj… have an ASCII g
        QCOMPARE(t.manner(QChar(u'\u0261')), int(kMannerStop));
        QCOMPARE(t.manner(QChar(u'v')), int(kMannerFricative));      // the first of the two v rows
        QVERIFY(t.isUnitInitial(QChar(u'T'), QChar(u'S')));           // unit initials ignore case
        // The same initial yields 11 from initialSortNo and 13 from initialSortNoLast, so the two
        // functions settle on different matching rows.
        QCOMPARE(initialSortNo(u"m\u0325\u02B0"), 11);
        QCOMPARE(initialSortNoLast(u"m\u0325\u02B0"), 13);
        // The empty initial has a sort number of its own (1), while an unmatched string gets
        // kSortNoUnknown instead of failing.
        QCOMPARE(initialSortNo(u""), 1);
        QCOMPARE(initialSortNo(u"xyz"), kSortNoUnknown);
    }

    // Each row gives a syllable and its expected parts. The test also checks that ini + fn + pt
    // rebuilds the syllable exactly, so every row must partition its input with nothing dropped or
    // repeated.
    void splitSyllable_data()
    {
        QTest::addColumn<QString>("syllable");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("initial");   // PreIni|BasicIni|PostIni
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QString>("final");     // GlideBefore|MainVowel|GlideAfter|TailVowel
        QTest::addColumn<QString>("pt");
        auto row = [](const char* name, const char16_t* s, const char16_t* ini, const char16_t* initial,
                      const char16_t* fn, const char16_t* fin, const char16_t* pt) {
            QTest::newRow(name) << u(s) << u(ini) << u(initial) << u(fn) << u(fin) << u(pt);
        };
        // aspiration and affricates
        row("aspirated unit", u"p\u02B0a\u2075\u2075", u"p\u02B0", u"|p\u02B0|", u"a", u"|a||", u"\u2075\u2075");
        // For tsʰuan⁵¹, tsʰ is one basic initial, and the final uan splits as u (glide before), a
        // (main vowel), no glide after and n (tail), leaving ⁵¹ as the tone.
        row("aspirated affricate", u"ts\u02B0uan\u2075\u00B9", u"ts\u02B0", u"|ts\u02B0|", u"uan", u"u|a||n", u"\u2075\u00B9");
        row("affricate", u"t\u0255i55", u"t\u0255", u"|t\u0255|", u"i", u"|i||", u"55");
        row("voiced affricate", u"d\u0292a33", u"d\u0292", u"|d\u0292|", u"a", u"|a||", u"33");
        row("breathy", u"b\u02B1a11", u"b\u02B1", u"|b\u02B1|", u"a", u"|a||", u"11");
        // pre-nasalised and pre-glottalised
        row("pre-nasalised", u"\u207Fda33", u"\u207Fd", u"\u207F|d|", u"a", u"|a||", u"33");
        row("pre-nasalised affricate", u"\u207Fd\u0291i33", u"\u207Fd\u0291", u"\u207F|d\u0291|", u"i", u"|i||", u"33");
        row("pre-glottalised", u"\u0294ba55", u"\u0294b", u"\u0294|b|", u"a", u"|a||", u"55");
        row("pre-glottalised affricate", u"\u0294tsa55", u"\u0294ts", u"\u0294|ts|", u"a", u"|a||", u"55");
        row("pre-aspirated", u"\u02B0ka55", u"\u02B0k", u"\u02B0|k|", u"a", u"|a||", u"55");
        // clusters
        row("fricative before stop", u"spa", u"sp", u"s|p|", u"a", u"|a||", u"");
        row("stop before liquid", u"kla", u"kl", u"|k|l", u"a", u"|a||", u"");
        row("two stops", u"pta", u"pt", u"p|t|", u"a", u"|a||", u"");
        row("labiodental release", u"pfu", u"pf", u"|p|f", u"u", u"|u||", u"");
        row("ASCII g is basic", u"gla", u"gl", u"|g|l", u"a", u"|a||", u"");
        // ts is merged as one basic unit first, so l and k land in PostIni instead of splitting
        // the affricate.
        row("merge into first component", u"tsla", u"tsl", u"|ts|l", u"a", u"|a||", u"");
        row("merged affricate before stop", u"tska", u"tsk", u"|ts|k", u"a", u"|a||", u"");
        // secondary articulation
        row("labialised", u"k\u02B7a55", u"k\u02B7", u"|k\u02B7|", u"a", u"|a||", u"55");
        row("labialised aspirate", u"k\u02B7\u02B0a55", u"k\u02B7\u02B0", u"|k\u02B7\u02B0|", u"a", u"|a||", u"55");
        row("palatalised aspirate", u"p\u02B0\u02B2a", u"p\u02B0\u02B2", u"|p\u02B0\u02B2|", u"a", u"|a||", u"");
        // syllabic consonants and fricative vowels
        row("syllabic m", u"m\u0329\u2075\u2075", u"", u"||", u"m\u0329", u"|m\u0329||", u"\u2075\u2075");
        row("syllabic ng", u"\u014B\u030D24", u"", u"||", u"\u014B\u030D", u"|\u014B\u030D||", u"24");
        // h before a syllabic m is an initial, unlike the bare syllabic rows above.
        row("h before syllabic m", u"hm\u0329\u2075\u2075", u"h", u"|h|", u"m\u0329", u"|m\u0329||", u"\u2075\u2075");
        row("voiceless syllabic n", u"n\u0325\u0329", u"", u"||", u"n\u0325\u0329", u"|n\u0325\u0329||", u"");
        row("syllabic fricative", u"sz\u0329\u2075\u2075", u"s", u"|s|", u"z\u0329", u"|z\u0329||", u"\u2075\u2075");
        row("apical vowel", u"ts\u027F55", u"ts", u"|ts|", u"\u027F", u"|\u027F||", u"55");
        row("retroflex apical", u"\u0282\u028553", u"\u0282", u"|\u0282|", u"\u0285", u"|\u0285||", u"53");
        // glides and codas
        row("glide before and after", u"tiau35", u"t", u"|t|", u"iau", u"i|a||u", u"35");
        row("uei", u"kuei55", u"k", u"|k|", u"uei", u"u|e||i", u"55");
        // With a coda present, i after the main vowel is GlideAfter and ŋ is the tail. Compare
        // tiau35, where u after a is the tail.
        row("glide after before coda", u"paiŋ33", u"p", u"|p|", u"aiŋ", u"|a|i|ŋ", u"33");
        row("iang", u"liaŋ21", u"l", u"|l|", u"iaŋ", u"i|a||ŋ", u"21");
        // A non-syllabic i̯ after the main vowel goes to the tail, keeping its mark. Before the
        // main vowel (next row) it is a glide before.
        row("non-syllabic tail", u"pai\u032F55", u"p", u"|p|", u"ai\u032F", u"|a||i\u032F", u"55");
        row("non-syllabic glide", u"ki\u032Fa55", u"k", u"|k|", u"i\u032Fa", u"i\u032F|a||", u"55");
        row("long vowel", u"p\u0259\u02D031", u"p", u"|p|", u"\u0259\u02D0", u"|\u0259\u02D0||", u"31");
        row("stop coda", u"ti\u025Bt5", u"t", u"|t|", u"i\u025Bt", u"i|\u025B||t", u"5");
        row("glottal coda", u"i\u0294\u00B3", u"", u"||", u"i\u0294", u"|i||\u0294", u"\u00B3");
        row("front rounded glide", u"y\u025Bn", u"", u"||", u"y\u025Bn", u"y|\u025B||n", u"");
        row("nasalised", u"ta\u0303\u00B3", u"t", u"|t|", u"a\u0303", u"|a\u0303||", u"\u00B3");
        // tones
        row("superscript tone", u"ma\u00B2\u00B9\u2074", u"m", u"|m|", u"a", u"|a||", u"\u00B2\u00B9\u2074");
        // Trailing blanks, including the ideographic space, are kept as part of the tone rather
        // than dropped.
        row("trailing blank stays with the tone", u"ta\u2075\u2075 ", u"t", u"|t|", u"a", u"|a||", u"\u2075\u2075 ");
        row("ideographic space tone", u"ta55\u3000", u"t", u"|t|", u"a", u"|a||", u"55\u3000");
        row("combining low line", u"ta\u0332", u"t", u"|t|", u"a", u"|a||", u"\u0332");
        // a character outside the basic plane is never cut in half
        row("astral letter before a cluster", u"\U0001D400la", u"\U0001D400l", u"|\U0001D400|l", u"a",
            u"|a||", u"");
        row("astral letter after a stop", u"p\U0001D400a", u"p\U0001D400", u"p|\U0001D400|", u"a", u"|a||", u"");
        row("astral coda", u"pa\U0001D400", u"p", u"|p|", u"a\U0001D400", u"|a||\U0001D400", u"");
    }
    void splitSyllable()
    {
        QFETCH(QString, syllable);
        QFETCH(QString, ini);
        QFETCH(QString, initial);
        QFETCH(QString, fn);
        QFETCH(QString, final);
        QFETCH(QString, pt);
        const auto r = SplitSyllable(syllable);
        // The ternary calls error() only when the result failed, because on success there is no
        // error to read.
        QVERIFY2(r.ok(), r.ok() ? "" : r.error().c_str());
        QCOMPARE(r->ini, ini);
        QCOMPARE(joinParts({&r->initial.PreIni, &r->initial.BasicIni, &r->initial.PostIni}), initial);
        QCOMPARE(r->fn, fn);
        QCOMPARE(joinParts({&r->final.GlideBefore, &r->final.MainVowel, &r->final.GlideAfter, &r->final.TailVowel}), final);
        QCOMPARE(r->pt, pt);
        QCOMPARE(r->ini + r->fn + r->pt, syllable);
        // The three initial parts must also rebuild ini exactly, just as the four final parts must
        // rebuild fn.
        QCOMPARE(r->initial.PreIni + r->initial.BasicIni + r->initial.PostIni, ini);
    }

    void syllableWithoutVowelIsRefused()
    {
        // A syllable whose only letter is ŋ gives no final; the refusal message quotes the whole
        // syllable, tone included.
        const auto r = SplitSyllable(u"\u014B\u2075\u2075");
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), u(u"请检查此记音，该音节 \u014B\u2075\u2075 没有韵母！"));
    }

    // SplitFinal is called directly with finals that a whole-syllable split would not hand it, to
    // pin its edge cases.
    void finalsOutsideSegmentation_data()
    {
        QTest::addColumn<QString>("fn");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("final");
        QTest::newRow("one vowel letter") << "a" << true << "|a||";
        QTest::newRow("one consonant has no nucleus") << u(u"\u014B") << false << "";
        QTest::newRow("only non-syllabic vowels") << u(u"i\u032Fa\u032Fu\u032F") << true
                                                  << u(u"i\u032F|a\u032F||u\u032F");
        QTest::newRow("one non-syllabic vowel") << u(u"i\u032F") << true << u(u"|i\u032F||");
        // Two non-syllabic marks on a single vowel still succeed, but every part of the final
        // comes out empty.
        QTest::newRow("vowel count below zero") << u(u"a\u032F\u032F") << true << "|||";
        QTest::newRow("syllabic vowel before a coda") << u(u"a\u0329n") << true << u(u"|a\u0329||n");
        // A mark that precedes any vowel is kept as a glide before, so no character is lost.
        QTest::newRow("stray mark first") << u(u"\u032Fa") << true << u(u"\u032F|a||");
        QTest::newRow("stray mark alone") << u(u"\u02D0") << false << "";
    }
    void finalsOutsideSegmentation()
    {
        QFETCH(QString, fn);
        QFETCH(bool, ok);
        QFETCH(QString, final);
        // EntryRef carries the entry number and transcription that the failure message quotes: 7
        // and "paŋ55" here.
        const auto r = SplitFinal(fn, EntryRef{7, QStringLiteral("pa\u014B55")});
        QCOMPARE(r.ok(), ok);
        if (!ok) {
            // The message names the entry being split, not whatever row is current.
            QCOMPARE(QString::fromStdString(r.error()),
                     u(u" 第 7 个词条的记音 \" pa\u014B55 \"中根本没有韵母，无法切分，即将跳过该词条，请及时修改！"));
            return;
        }
        QCOMPARE(joinParts({&r->GlideBefore, &r->MainVowel, &r->GlideAfter, &r->TailVowel}), final);
    }

    // ptList joins each syllable's tone with '-'. The vowelless column counts syllables that have
    // no final.
    void segmentTranscription_data()
    {
        QTest::addColumn<QString>("ph");
        QTest::addColumn<QStringList>("syllables");
        QTest::addColumn<QStringList>("initials");
        QTest::addColumn<QString>("ptList");
        QTest::addColumn<int>("vowelless");
        // A blank stays on the syllable before it, in both the syllable and its tone, giving "⁵⁵
        // -³³". Tabs and line breaks, by contrast, separate syllables and are dropped (rows
        // below).
        QTest::newRow("blank between syllables")
            << u(u"ta\u2075\u2075 pa\u00B3\u00B3") << QStringList{u(u"ta\u2075\u2075 "), u(u"pa\u00B3\u00B3")}
            << QStringList{"t", "p"} << u(u"\u2075\u2075 -\u00B3\u00B3") << 0;
        QTest::newRow("no tone") << "pa" << QStringList{"pa"} << QStringList{"p"} << "" << 0;
        QTest::newRow("line break after the last tone") << "pa55\r\n" << QStringList{"pa55"} << QStringList{"p"} << "55" << 0;
        QTest::newRow("tab after the last tone") << "pa55\t" << QStringList{"pa55"} << QStringList{"p"} << "55" << 0;
        QTest::newRow("tab between syllables") << "pa55\tta33" << QStringList{"pa55", "ta33"}
                                               << QStringList{"p", "t"} << "55-33" << 0;
        QTest::newRow("line break between syllables") << "pa55\r\nkua33" << QStringList{"pa55", "kua33"}
                                                      << QStringList{"p", "k"} << "55-33" << 0;
        // A leading blank becomes a syllable of its own, with an empty initial and tone " ", and
        // counts as vowelless.
        QTest::newRow("leading blank is a syllable") << " pa55" << QStringList{" ", "pa55"}
                                                     << QStringList{"", "p"} << " -55" << 1;
        QTest::newRow("vowelless last") << u(u"ta55\u014B55") << QStringList{"ta55", u(u"\u014B55")}
                                        << QStringList{"t", u(u"\u014B")} << "55-55" << 1;
        QTest::newRow("vowelless first") << u(u"\u014B55ta55") << QStringList{u(u"\u014B55"), "ta55"}
                                         << QStringList{u(u"\u014B"), "t"} << "55-55" << 1;
        // A lone "0" yields one syllable with tone "0" and no initial, and it counts as vowelless.
        QTest::newRow("digit zero alone") << "0" << QStringList{"0"} << QStringList{""} << "0" << 1;
        // The middle syllable m̩⁵⁵ has an empty initial, so the initials list holds "" in second
        // place.
        QTest::newRow("three syllables") << u(u"t\u0255\u02B0i\u025B\u2075\u00B3m\u0329\u2075\u2075kua\u0294\u2075")
                                         << QStringList{u(u"t\u0255\u02B0i\u025B\u2075\u00B3"), u(u"m\u0329\u2075\u2075"), u(u"kua\u0294\u2075")}
                                         << QStringList{u(u"t\u0255\u02B0"), "", "k"}
                                         << u(u"\u2075\u00B3-\u2075\u2075-\u2075") << 0;
    }
    void segmentTranscription()
    {
        QFETCH(QString, ph);
        QFETCH(QStringList, syllables);
        QFETCH(QStringList, initials);
        QFETCH(QString, ptList);
        QFETCH(int, vowelless);
        const TranscriptionSegmentation t = SegmentTranscription(ph);
        QStringList gotSyllables, gotInitials;
        for (const SyllableRow& r : t.rows) {
            gotSyllables << r.syllable;
            gotInitials << r.ini;
            // syid numbers the syllables from 1 in the order they appear.
            QCOMPARE(r.syid, int(gotSyllables.size()));
            QCOMPARE(r.inifn, r.ini + r.fn);
            QCOMPARE(r.MainGlideA, r.MainVowel + r.GlideAfter);
            // TailGlideB puts the tail first, joined to the glide before with "+". For example,
            // tiau35 has GlideBefore "i" and tail "u", so it gives "u+i".
            QCOMPARE(r.TailGlideB, r.tailVowel + "+" + r.GlideBefore);
            QCOMPARE(r.GlideBefore + r.MainVowel + r.GlideAfter + r.tailVowel, r.fn);
        }
        QCOMPARE(gotSyllables, syllables);
        QCOMPARE(gotInitials, initials);
        QCOMPARE(t.ptList, ptList);
        // Even with no tone at all, ptList is an empty string, not a null one, so it is stored as
        // '' instead of NULL.
        QVERIFY(!t.ptList.isNull());
        QCOMPARE(t.vowelless, vowelless);
    }

    // outcome is the EntrySegmentation kind; listed says whether the entry lands on the error
    // list; rows is how many syllable rows it yields.
    void entryOutcomes_data()
    {
        QTest::addColumn<QString>("ph");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("rows");
        // An empty or blank-only transcription still yields one row and is not listed.
        QTest::newRow("empty") << "" << int(EntrySegmentation::Blank) << false << 1;
        QTest::newRow("blanks only") << " \t " << int(EntrySegmentation::Blank) << false << 1;
        QTest::newRow("Chinese") << u(u"你好") << int(EntrySegmentation::Chinese) << true << 1;
        // U+4E00 and U+9FA5 are the first and last characters of the basic CJK Unified Ideographs
        // block; both ends must be detected.
        QTest::newRow("Chinese at the block's start") << u(u"a55\u4E00") << int(EntrySegmentation::Chinese) << true << 1;
        QTest::newRow("Chinese at the block's end") << u(u"a55\u9FA5") << int(EntrySegmentation::Chinese) << true << 1;
        // Segmented and listed at once: a vowelless syllable is still split, but the entry is
        // flagged.
        QTest::newRow("vowelless syllable") << u(u"\u014B55") << int(EntrySegmentation::Segmented) << true << 1;
        // The pt column holds five characters (see the insert check in the table test), so the
        // seven-character tone here and the six-character 123456 below are too wide.
        QTest::newRow("tone wider than its column, first syllable")
            << "pa5555555" << int(EntrySegmentation::TooWide) << true << 1;
        QTest::newRow("tone wider than its column, second syllable")
            << "ta33pa123456" << int(EntrySegmentation::TooWide) << true << 1;
        // Seventeen "55" tones joined by sixteen dashes make 50 characters, which fit. Eighteen
        // make 53, which do not.
        QTest::newRow("tone sequence fits the word table") << QString("pa55").repeated(17)
                                                           << int(EntrySegmentation::Segmented) << false << 17;
        QTest::newRow("tone sequence wider than the word table") << QString("pa55").repeated(18)
                                                                 << int(EntrySegmentation::TooWide) << true << 18;
    }
    void entryOutcomes()
    {
        QFETCH(QString, ph);
        QFETCH(int, outcome);
        QFETCH(bool, listed);
        QFETCH(int, rows);
        const EntrySegmentation e = segmentEntry(ph);
        QCOMPARE(int(e.outcome), outcome);
        QCOMPARE(e.listed, listed);
        QCOMPARE(int(e.rows.size()), rows);
        // ptList is null exactly when the entry was not Segmented.
        QCOMPARE(e.ptList.isNull(), outcome != EntrySegmentation::Segmented);
    }

    void syllableTableHasItsColumnsIndexesAndWidths()
    {
        TDataModuleAllUse dm;
        makeSite(dm, QStringLiteral("广州"), {});
        QVERIFY(dm.createWordTable(QStringLiteral("佛山")));
        // Both sites live in one database, so each site's index names must be unique to that site.
        for (const char* site : {"广州", "佛山"}) {   // index names must not collide between sites
            CheckCutSYD cut(dm, QString::fromUtf8(site));
            QVERIFY(cut.prepare());
            // prepare points the module's syllable table at "sy" plus the site name.
            QCOMPARE(dm.syllableTable(), QStringLiteral("sy") + QString::fromUtf8(site));
        }
        const QString sy = QStringLiteral("sy广州");
        for (const SyllableColumn& c : syllableTableColumns())
            QVERIFY2(dm.fieldPresent(sy, QString::fromLatin1(c.name).toUpper()), c.name);
        for (const QString& index : syllableTableIndexes())
            QVERIFY2(dm.indexPresent(sy, index), qPrintable(index));
        // Exactly one object named sy广州_ID exists, so the indexes carry the table's own name.
        QVERIFY(dm.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                          {QStringLiteral("sy广州_ID")})->toInt() == 1);
        // Any other writer is held to the widths as well.
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO sy广州 (ID, pt) VALUES (1, '12345')")));
        QVERIFY(!dm.exec(QStringLiteral("INSERT INTO sy广州 (ID, pt) VALUES (1, '123456')")));
        // syRecNo numbers the rows by itself.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT syRecNo FROM sy广州"))->toInt(), 1);
    }

    void newWordListReplacesTheSyllableTable()
    {
        TDataModuleAllUse dm;
        makeSite(dm, QStringLiteral("abc"), {{1, QStringLiteral("pa55")}});
        CheckCutSYD cut(dm, QStringLiteral("abc"));
        QVERIFY(cut.prepare());
        QVERIFY(cut.segmentSite());
        // prepare(false) keeps the rows already segmented, prepare(true) empties the table, and
        // the ph index survives the emptying.
        QVERIFY(cut.prepare(false));
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM syabc"))->toInt(), 1);
        QVERIFY(cut.prepare(true));
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM syabc"))->toInt(), 0);
        QVERIFY(dm.indexPresent(QStringLiteral("syabc"), QStringLiteral("ph")));
    }

    void fullRunWritesRowsTonesAndErrors()
    {
        TDataModuleAllUse dm;
        const QString site = QStringLiteral("abc");
        makeSite(dm, site, {{1, u(u"p\u02B0a\u2075\u2075")},
                            {2, u(u"ta\u2075\u2075 pa\u00B3\u00B3")},
                            {3, u(u"\u014B\u2075\u2075")},
                            {4, QString()},
                            {5, u(u"你好")},
                            {6, QStringLiteral("pa55555555")},
                            {7, QStringLiteral("pa")}});
        // Entries 4, 5 and 6 get a stale ptList first, so the run must be seen clearing it to
        // NULL.
        QVERIFY(dm.exec(QStringLiteral("UPDATE abc SET ptList = 'stale' WHERE ID IN (4, 5, 6)")));
        CheckCutSYD cut(dm, site);
        QVERIFY(cut.prepare());
        QList<int> progress;
        // The options hold a restricted-run flag and a progress callback; the callback's
        // percentages are collected so the last can be checked as 100.
        auto run = cut.segmentSite({false, [&](int p) { progress << p; }});
        QVERIFY2(run.ok(), run.ok() ? "" : run.error().c_str());
        QCOMPARE(run->entries, 7);
        // Entry 3 is listed as vowelless, 5 as Chinese and 6 as too wide. The empty entry 4 and
        // the toneless entry 7 are not listed.
        QCOMPARE(run->errors, (QList<qint64>{3, 5, 6}));
        QCOMPARE(cut.errors().joined(), QStringLiteral("3, 5, 6"));
        QCOMPARE(progress.last(), 100);

        const auto all = rows(dm, QStringLiteral("SELECT ID, syid, syllable, ini, fn, pt, inifn, BasicIni, MainVowel, "
                                                 "ptList, sel, MidIni, MidYun, ph FROM syabc ORDER BY syRecNo"));
        // Entry 2 gives two rows and each other entry one, including 5 and 6, whose rows hold only
        // copied columns. That makes eight rows, with entry 2 at indexes 1 and 2 and entry 7 at
        // index 7.
        QCOMPARE(all.size(), 8);
        QCOMPARE(run->rows, 8);
        // pʰa⁵⁵: one row, unit initial, tone sequence ⁵⁵.
        QCOMPARE(all[0], (QVariantList{1, 1, u(u"p\u02B0a\u2075\u2075"), u(u"p\u02B0"), "a", u(u"\u2075\u2075"),
                                       u(u"p\u02B0a"), u(u"p\u02B0"), "a", u(u"\u2075\u2075"), 0, u(u"帮"),
                                       u(u"东"), u(u"p\u02B0a\u2075\u2075")}));
        QCOMPARE(all[1][2].toString(), u(u"ta\u2075\u2075 "));
        QCOMPARE(all[2][1].toInt(), 2);
        // Each syllable row of an entry carries the whole entry's tone sequence, not just its own
        // tone.
        QCOMPARE(all[2][9].toString(), u(u"\u2075\u2075 -\u00B3\u00B3"));
        // ŋ⁵⁵: stored with the initial ŋ and an empty final.
        QCOMPARE(all[3][3].toString(), u(u"\u014B"));
        QCOMPARE(all[3][4], QVariant(QStringLiteral("")));
        // An empty transcription: one row, syid 1; a Chinese one: copied columns only.
        QCOMPARE(all[4][0].toInt(), 4);
        QCOMPARE(all[4][1].toInt(), 1);
        QCOMPARE(all[5][0].toInt(), 5);
        QVERIFY(all[5][1].isNull() && all[5][3].isNull());
        QCOMPARE(all[5][11].toString(), u(u"帮"));
        // A tone wider than its column lists the entry; it keeps a row of its copied columns.
        QCOMPARE(all[6][0].toInt(), 6);
        QVERIFY(all[6][5].isNull());
        // No tone at all: an empty sequence, not a missing one.
        QCOMPARE(all[7][9], QVariant(QStringLiteral("")));
        QCOMPARE(wordPtList(dm, site, 7), QVariant(QStringLiteral("")));

        QCOMPARE(wordPtList(dm, site, 1).toString(), u(u"\u2075\u2075"));
        QCOMPARE(wordPtList(dm, site, 2).toString(), u(u"\u2075\u2075 -\u00B3\u00B3"));
        for (int id : {4, 5, 6})   // not segmented: no tone sequence, not the stale one
            QVERIFY(wordPtList(dm, site, id).isNull());

        // A second run gives the same table, not a doubled one, with its indexes.
        QVERIFY(cut.segmentSite());
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM syabc"))->toInt(), 8);
        for (const QString& index : syllableTableIndexes())
            QVERIFY2(dm.indexPresent(QStringLiteral("syabc"), index), qPrintable(index));
    }

    void restrictedRunSkipsNonRepresentativeEntries()
    {
        TDataModuleAllUse dm;
        makeSite(dm, QStringLiteral("abc"), {{1, QStringLiteral("pa55"), 152}, {2, QStringLiteral("ta55"), 153},
                                             {3, QStringLiteral("ka55"), QVariant()}});
        CheckCutSYD cut(dm, QStringLiteral("abc"));
        // A restricted run without an earlier prepare: the entry with YXNum 152 and the one with
        // NULL are kept, the one with 153 is skipped, and MidIni and MidYun are not copied for
        // kept rows.
        auto run = cut.segmentSite({true, {}});
        QVERIFY(run);
        QCOMPARE(run->entries, 2);
        const auto all = rows(dm, QStringLiteral("SELECT ID, MidIni, MidYun FROM syabc ORDER BY syRecNo"));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0][0].toInt(), 1);
        QVERIFY(all[0][1].isNull() && all[0][2].isNull());
        QCOMPARE(all[1][0].toInt(), 3);
    }

    void rerunReplacesTheListedEntriesRows()
    {
        TDataModuleAllUse dm;
        const QString site = QStringLiteral("abc");
        makeSite(dm, site, {{1, QStringLiteral("pa55")}, {2, u(u"ta55\u014B55")}, {3, u(u"你")},
                            {4, QStringLiteral("ka55")}, {5, u(u"m\u014B33")}});
        CheckCutSYD cut(dm, site);
        QVERIFY(cut.segmentSite());
        // Entry 2 is listed for its vowelless ŋ55, entry 3 as Chinese, and entry 5 for mŋ33.
        QCOMPARE(cut.errors().ids(), (QList<qint64>{2, 3, 5}));

        // Correct the second listed entry, as the window's edit does; leave 5 wrong.
        auto listed = cut.listedEntries();
        QVERIFY(listed);
        QCOMPARE(listed->size(), 3);
        // The stored value loses its trailing line break (PH for entry 3 reads "ni21" below).
        QVERIFY(cut.storeTranscription(listed->at(1).rowid, QStringLiteral("ni21\r\n")));
        QVERIFY(cut.storeTranscription(listed->at(0).rowid, QStringLiteral("ta55\u0259\u014B55")));

        // Only the three listed entries are segmented again. Entry 5 is still wrong, so it stays
        // listed.
        auto rerun = cut.resegmentListed();
        QVERIFY(rerun);
        QCOMPARE(rerun->entries, 3);
        QCOMPARE(cut.errors().ids(), (QList<qint64>{5}));
        // No (ID, syid) pair appears twice, so the re-run deletes a listed entry's old rows before
        // writing new ones.
        const auto dupes = rows(dm, QStringLiteral("SELECT ID, syid, count(*) FROM syabc GROUP BY ID, syid "
                                                   "HAVING count(*) > 1"));
        QCOMPARE(dupes.size(), 0);
        const auto entry2 = rows(dm, QStringLiteral("SELECT syid, syllable, ptList, MidIni FROM syabc WHERE ID = 2 "
                                                    "ORDER BY syRecNo"));
        QCOMPARE(entry2.size(), 2);
        QCOMPARE(entry2[1][1].toString(), QStringLiteral("\u0259\u014B55"));
        QCOMPARE(entry2[1][2].toString(), QStringLiteral("55-55"));
        // Copied columns such as MidIni are filled again on the re-run.
        QCOMPARE(entry2[0][3].toString(), u(u"帮"));
        QCOMPARE(wordPtList(dm, site, 2).toString(), QStringLiteral("55-55"));
        QCOMPARE(wordPtList(dm, site, 3).toString(), QStringLiteral("21"));
        QCOMPARE(dm.scalar(QStringLiteral("SELECT PH FROM abc WHERE ID = 3"))->toString(), QStringLiteral("ni21"));
        // Entries that were not listed keep their rows.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM syabc WHERE ID IN (1, 4)"))->toInt(), 2);
    }

    void failedRunLeavesTheDataAsItWas()
    {
        TDataModuleAllUse dm;
        makeSite(dm, QStringLiteral("abc"), {{1, QStringLiteral("pa55")}, {2, QStringLiteral("ta55")},
                                             {3, QStringLiteral("ka55")}});
        CheckCutSYD cut(dm, QStringLiteral("abc"));
        QVERIFY(cut.segmentSite());
        QVERIFY(dm.exec(QStringLiteral("UPDATE abc SET PH = 'ki33' WHERE ID = 1")));
        QVERIFY(dm.exec(QStringLiteral("UPDATE abc SET PH = 'ku33' WHERE ID = 3")));
        // A database failure in the middle of the run (not a value that does not fit).
        QVERIFY(dm.exec(QStringLiteral("CREATE TRIGGER boom AFTER UPDATE OF ptList ON abc WHEN new.ID = 3 "
                                       "BEGIN SELECT abs(-9223372036854775807 - 1); END")));
        auto run = cut.segmentSite();
        QVERIFY(!run);
        // After the failure, the syllable table still holds the first run's syllables, not ki33 or
        // ku33, and entry 1 keeps its old ptList. The whole run is undone together.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT group_concat(syllable, ',') FROM (SELECT syllable FROM syabc ORDER BY syRecNo)"))->toString(),
                 QStringLiteral("pa55,ta55,ka55"));
        QCOMPARE(wordPtList(dm, QStringLiteral("abc"), 1).toString(), QStringLiteral("55"));
        // The index count is still eight, so any index dropped during the run is restored by the
        // rollback.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                          "AND tbl_name = 'syabc'"))->toInt(), 8);
    }

    void listedRecordingPrefersTheFullGloss()
    {
        QTemporaryDir home;
        // The folder is passed with a trailing slash.
        const QString folder = home.path() + QLatin1Char('/');
        const ListedEntry entry{1, 7, QStringLiteral("字"), QStringLiteral("一二三四五六七八"), QStringLiteral("pa55")};
        // With no recording on disk, the path is empty.
        QCOMPARE(findListedRecording(folder, QStringLiteral("abc"), entry).path, QString());
        auto touch = [&](const QString& gloss) {
            const QString path = *lirra::comm::MakeRecName(folder, QStringLiteral("abc"), gloss, 7);
            // The recording path may name subfolders, so they are created before the empty file is
            // written.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            return path;
        };
        // A file under the gloss cut to its first six characters is found, and is reported as not
        // under the full gloss.
        const QString cut = touch(QStringLiteral("一二三四五六"));
        ListedRecording r = findListedRecording(folder, QStringLiteral("abc"), entry);
        QCOMPARE(r.path, cut);
        QVERIFY(!r.underFullGloss);
        // Once a file under the full gloss also exists, it is preferred over the shortened one.
        const QString full = touch(entry.notes);
        r = findListedRecording(folder, QStringLiteral("abc"), entry);
        QCOMPARE(r.path, full);
        QVERIFY(r.underFullGloss);
    }

    void replaceChangesOnlyListedEntries()
    {
        TDataModuleAllUse dm;
        const QString site = QStringLiteral("abc");
        makeSite(dm, site, {{1, u(u"\u02A6a55")}, {2, u(u"\u014B55")}, {3, u(u"\u02A6\u014B33")},
                            {4, u(u"p\u02A6i55")}});
        CheckCutSYD cut(dm, site);
        QVERIFY(cut.segmentSite());
        // setErrors replaces the list, so only entries 2 and 3 can be changed below.
        cut.setErrors({2, 3});
        // An empty search text changes nothing and reports zero entries.
        auto changedNothing = cut.replaceInListed(QString(), QStringLiteral("x"));
        QVERIFY(changedNothing);
        QCOMPARE(*changedNothing, 0);
        QCOMPARE(dm.scalar(QStringLiteral("SELECT PH FROM abc WHERE ID = 2"))->toString(), u(u"\u014B55"));

        auto changed = cut.replaceInListed(u(u"\u02A6"), QStringLiteral("ts"));
        QVERIFY(changed);
        // Of the listed entries, only entry 3 contains ʦ, so the count is 1; entries 1 and 4 also
        // contain it but are not listed.
        QCOMPARE(*changed, 1);
        const auto ph = rows(dm, QStringLiteral("SELECT PH FROM abc ORDER BY rowid"));
        QCOMPARE(ph[0][0].toString(), u(u"\u02A6a55"));     // not listed
        QCOMPARE(ph[2][0].toString(), u(u"ts\u014B33"));
        QCOMPARE(ph[3][0].toString(), u(u"p\u02A6i55"));    // not listed
        // Nothing is re-segmented until the re-run.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT syllable FROM syabc WHERE ID = 3"))->toString(), u(u"\u02A6\u014B33"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(PhonologyTest)
#include "tst_phonology.moc"
