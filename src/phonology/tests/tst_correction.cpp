// Bulk correction on a site segmented by the real run (CorrectionFixture.h):
// each case compares both tables row by row with what they held before and
// with what a new segmentation makes of them.

#include "phonology/Correction.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Splitting.h"
#include "phonology/tests/CorrectionFixture.h"

#include "base/comm/Unit_Comm.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::phonology;
using namespace lirra::phonology::testing;
using namespace Qt::StringLiterals;
using lirra::store::quoteIdent;
using lirra::store::TDataModuleAllUse;

// Tests Correction's modifyElement, modifyWhole and undoLast, and the free function
// listRowAfterModify, against a fresh database file per case built by makeCorrectionSite. Each
// case dumps the word table and the "sy" table before and after a call, then compares refusals,
// rewritten transcriptions, skipped entries and untouched columns. Successful writes must also
// survive a new segmentation by CheckCutSYD unchanged. Undo cases rely on the journal that the
// same Correction calls write, so a correction must come before each undoLast. The metatype
// declarations let CheckKind and CorrectionScope serve as QTest data columns.
Q_DECLARE_METATYPE(CheckKind)
Q_DECLARE_METATYPE(CorrectionScope)

namespace {

// Every table name here is built from this name: the word table is kSite itself and the syllable
// table is "sy" followed by kSite.
const QString& kSite = kCorrectionSite;

// "1:1,2" → entry 1 syllable 1, entry 2.
QList<CorrectionTarget> targets(const QString& text)
{
    // Splits on commas and skips empty pieces, so an empty or null string gives no targets. Each
    // piece is split on ':'; the part before it is the entry ID and the part after it, if any, is
    // the syllable, otherwise 0. Example: "9:2" gives {9, 2} and "4" gives {4, 0}.
    QList<CorrectionTarget> out;
    for (const QString& t : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList p = t.split(u':');
        out.append({p[0].toLongLong(), p.size() > 1 ? p[1].toInt() : 0});
    }
    return out;
}

QMap<qint64, QString> transcriptions(TDataModuleAllUse& dm)
{
    // Maps each entry ID in the word table to its PH column. If the query fails, the loop never
    // runs and the map is empty, so a later QCOMPARE fails instead of the test crashing.
    QMap<qint64, QString> out;
    auto q = dm.query(u"SELECT ID, PH FROM %1"_s.arg(quoteIdent(kSite)));
    while (q && q->next())
        out.insert(q->value(0).toLongLong(), q->value(1).toString());
    return out;
}

// The columns of the syllable rows a correction never writes.
QStringList keptColumns(TDataModuleAllUse& dm)
{
    // Rows are ordered by syRecNo so that two dumps line up row by row. Only modifyElement
    // compares this list, because that call keeps the number of rows.
    return dumpTable(dm, u"sy"_s + kSite, u"syRecNo, ID, syid, phrase, Notes, MidIni, IsConfirm, beizhu, flags"_s,
                     u"syRecNo"_s);
}

CorrectionRequest request(CheckKind kind, const QString& from, const QString& to,
                          CorrectionScope scope = CorrectionScope::All)
{
    // targets, onlyRepresentative and dryRun keep the values a default-constructed
    // CorrectionRequest gives them.
    CorrectionRequest r;
    r.kind = kind;
    r.from = from;
    r.to = to;
    r.scope = scope;
    return r;
}

QString skippedText(const QList<SkippedEntry>& skipped)
{
    // Renders each skipped entry as "id:reason" in the order the result lists them, so expected
    // strings such as "7:out-of-step" must follow that order. No skips gives an empty string,
    // which compares equal to the null QString in the data rows.
    QStringList out;
    for (const SkippedEntry& s : skipped)
        out << u"%1:%2"_s.arg(s.id).arg(s.reason);
    return out.join(u',');
}

} // namespace

// Each test opens its own database file under dir_, so no case sees another case's writes, journal
// or triggers.
class CorrectionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Numbers the files c1.db, c2.db and so on, so every open in one run gets a new file.
    int files_ = 0;

    void open(TDataModuleAllUse& dm)
    {
        // A QVERIFY failure here returns only from this helper, and the QtTest failure is recorded
        // against the running test.
        QVERIFY(makeCorrectionSite(dm, dir_.filePath(u"c%1.db"_s.arg(++files_))));
    }

    static void exec(TDataModuleAllUse& dm, const QString& sql, const QVariantList& v = {})
    {
        auto r = dm.exec(sql, v);
        // error() is read only when the result failed; on success an empty message is passed.
        QVERIFY2(r, r.ok() ? "" : r.error().c_str());
    }

    // Re-segmenting the site gives back exactly what the correction wrote.
    static void checkResegmentation(TDataModuleAllUse& dm)
    {
        // Takes the segmentation as the correction wrote it, re-segments the site in place and
        // requires an identical dump. A correction must therefore write exactly the rows the
        // segmenter itself would produce.
        const QStringList written = dumpSegmentation(dm, u"7"_s);
        CheckCutSYD cut(dm, kSite);
        QVERIFY(cut.segmentSite());
        QCOMPARE(dumpSegmentation(dm, u"7"_s), written);
    }

private slots:
    void modifyElement_data()
    {
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<CorrectionScope>("scope");
        QTest::addColumn<QString>("targets");
        QTest::addColumn<bool>("onlyRepresentative");
        // Each row either names a refusal, so nothing may change, or lists the entries rewritten
        // and the skips; every entry not listed keeps its PH.
        QTest::addColumn<QString>("refusal");   // empty: the change is written
        QTest::addColumn<QString>("changed");   // "ID=PH;…" of the entries rewritten
        QTest::addColumn<QString>("skipped");

        using K = CheckKind;
        using S = CorrectionScope;
        // tʰ is its own initial, so "t" matches only the first syllable of entry 1: "ta55tʰi33"
        // becomes "da55tʰi33".
        QTest::newRow("initial, current syllable only; tʰ of the next syllable stays")
            << K::Initial << u"t"_s << u"d"_s << S::Current << u"1:1"_s << false << QString()
            << u"1=da55tʰi33"_s << QString();
        // Across the whole site, entries 1, 2, 4 and 9 are rewritten and entry 7 is reported as
        // skipped instead of changed.
        QTest::newRow("initial, all: each syllable of ini t, the out-of-step entry left alone")
            << K::Initial << u"t"_s << u"d"_s << S::All << QString() << false << QString()
            << u"1=da55tʰi33;2=nan55 da33;4=da55da55;9=kan33da55pa31"_s << u"7:out-of-step"_s;
        // Only the initial n is replaced: entry 2 "nan55 ta33" becomes "lan55 ta33" and its coda n
        // stays.
        QTest::newRow("initial n to l keeps the coda n")
            << K::Initial << u"n"_s << u"l"_s << S::All << QString() << false << QString()
            << u"2=lan55 ta33"_s << QString();
        // An empty from matches syllables with no initial: entry 3 "a55" becomes "ŋa55".
        QTest::newRow("zero initial gets one")
            << K::Initial << u""_s << u"ŋ"_s << S::All << QString() << false << QString() << u"3=ŋa55"_s << QString();
        // With onlyRepresentative set, entries 5, 8 and 9 change, and entry 6, which also holds p,
        // is skipped as not representative.
        QTest::newRow("initial, only representative characters")
            << K::Initial << u"p"_s << u"b"_s << S::All << QString() << true << QString()
            << u"5=ba55 ka31;8=ba;9=kan33ta55ba31"_s << u"6:not-representative"_s;
        QTest::newRow("final of one entry, every syllable of it")
            << K::Final << u"a"_s << u"o"_s << S::All << u"4"_s << false << QString() << u"4=to55to55"_s << QString();
        QTest::newRow("initial+final")
            << K::IniFn << u"kan"_s << u"kʰaŋ"_s << S::All << QString() << false << QString()
            << u"9=kʰaŋ33ta55pa31"_s << QString();
        // "55-33" matches an entry's whole tone sequence; the blank between the syllables of entry
        // 2 survives the rewrite.
        QTest::newRow("tone sequence keeps the blank after a syllable")
            << K::Tone << u"55-33"_s << u"44-21"_s << S::All << QString() << false << QString()
            << u"1=ta44tʰi21;2=nan44 ta21"_s << QString();
        // A single tone matches single-syllable entries whose tone is 55, here entries 3 and 6;
        // entry 7 is skipped as out of step.
        QTest::newRow("single tone rewrites the rows too")
            << K::Tone << u"55"_s << u"44"_s << S::All << QString() << false << QString() << u"3=a44;6=pa44"_s
            << u"7:out-of-step"_s;
        QTest::newRow("tone, current entry")
            << K::Tone << u"55-33"_s << u"44-21"_s << S::Current << u"2"_s << false << QString()
            << u"2=nan44 ta21"_s << QString();
        // The key "ta55" is replaced in every entry that holds it, including both syllables of
        // entry 4.
        QTest::newRow("syllable by its key, every entry")
            << K::Syllable << u"ta55"_s << u"da55"_s << S::All << QString() << false << QString()
            << u"1=da55tʰi33;4=da55da55;9=kan33da55pa31"_s << u"7:out-of-step"_s;
        // Only row 1 of entry 5 is rewritten: "pa55" becomes "ba35", and the blank after it and
        // the tone 31 of "ka31" stay.
        QTest::newRow("syllable row keeps its trailing blank and the other tones")
            << K::SyllableRow << u"pa55"_s << u"ba35"_s << S::Current << u"5:1"_s << false << QString()
            << u"5=ba35 ka31"_s << QString();
        // Even with scope All, the row target 9:2 leaves only the middle syllable of entry 9
        // changed in the expected result.
        QTest::newRow("second of three syllables")
            << K::SyllableRow << u"ta55"_s << u"tʰa21"_s << S::All << u"9:2"_s << false << QString()
            << u"9=kan33tʰa21pa31"_s << QString();
        // Replacing a value with itself must succeed with no entries and no skips, and it still
        // goes through the resegmentation check.
        QTest::newRow("the same value changes nothing")
            << K::Initial << u"t"_s << u"t"_s << S::All << QString() << false << QString() << QString() << QString();
        // Row 5:1 starts with p, so asking for t there gives a not-found skip instead of a
        // refusal.
        QTest::newRow("a row that does not hold the element")
            << K::Initial << u"t"_s << u"d"_s << S::Current << u"5:1"_s << false << QString() << QString()
            << u"5:not-found"_s;

        // From here on each row is refused. The error text must match exactly, the preview must
        // fail too, and the site must stay byte for byte as it was.
        QTest::newRow("initial with a vowel")
            << K::Initial << u"t"_s << u"da"_s << S::All << QString() << false << kMsgInitialHasToneOrVowel
            << QString() << QString();
        QTest::newRow("initial with a tone mark")
            << K::Initial << u"t"_s << u"d5"_s << S::All << QString() << false << kMsgInitialHasToneOrVowel
            << QString() << QString();
        QTest::newRow("initial with a Chinese character")
            << K::Initial << u"t"_s << u"d字"_s << S::All << QString() << false
            << nonTranscriptionCharacterMessage(QChar(u'字')) << QString() << QString();
        QTest::newRow("final with a tone")
            << K::Final << u"a"_s << u"o3"_s << S::All << QString() << false << kMsgFinalHasTone << QString()
            << QString();
        QTest::newRow("initial+final with a tone")
            << K::IniFn << u"ta"_s << u"to3"_s << S::All << QString() << false << kMsgIniFnHasTone << QString()
            << QString();
        QTest::newRow("tone count differs")
            << K::Tone << u"55-33"_s << u"44"_s << S::All << QString() << false << kMsgToneCountDiffers << QString()
            << QString();
        QTest::newRow("tone with a letter")
            << K::Tone << u"55-33"_s << u"44-2a"_s << S::All << QString() << false << kMsgToneHasOther << QString()
            << QString();
        QTest::newRow("two syllables where one is wanted")
            << K::Syllable << u"ta55"_s << u"ta55pa33"_s << S::All << QString() << false << kMsgSingleSyllableOnly
            << QString() << QString();
        // The refusal names the value typed, not the transcription of an entry.
        QTest::newRow("final without nucleus")
            << K::Final << u"a"_s << u"ŋ"_s << S::Current << u"3:1"_s << false
            << cannotSplitMessage(CheckKind::Final, u"ŋ"_s) << QString() << QString();
        // The refusal quotes the typed syllable "ŋ55", which has no vowel to form a final.
        QTest::newRow("syllable without vowel")
            << K::Syllable << u"ta55"_s << u"ŋ55"_s << S::All << QString() << false
            << noFinalInSyllableMessage(u"ŋ55") << QString() << QString();
        // Splitting "wan" would not return the same final, so it is refused instead of being
        // written.
        QTest::newRow("final that would not come back (w is not a vowel)")
            << K::Final << u"an"_s << u"wan"_s << S::All << QString() << false
            << cannotSplitMessage(CheckKind::Final, u"wan"_s) << QString() << QString();
        // The ini column holds at most 20 characters, so 21 are refused with a message naming the
        // column and that limit.
        QTest::newRow("initial wider than its column")
            << K::Initial << u"t"_s << QString(21, u'd') << S::All << QString() << false
            << u"“ini”的值“%1”超过了 20 个字符，未作修改。"_s.arg(QString(21, u'd')) << QString() << QString();
        // The pt column holds at most 5 characters; "444444" has 6.
        QTest::newRow("tone wider than its column")
            << K::Tone << u"55"_s << u"444444"_s << S::All << QString() << false
            << u"“pt”的值“444444”超过了 5 个字符，未作修改。"_s << QString() << QString();
    }

    // Dry-runs the request, runs it for real, then checks the refusal or the written result, the
    // untouched columns and the resegmentation, in that order.
    void modifyElement()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(CorrectionScope, scope);
        QFETCH(QString, targets);
        QFETCH(bool, onlyRepresentative);
        QFETCH(QString, refusal);
        QFETCH(QString, changed);
        QFETCH(QString, skipped);

        TDataModuleAllUse dm;
        open(dm);
        const QStringList before = dumpSite(dm);
        const QStringList kept = keptColumns(dm);
        // Starts from every current transcription and overwrites only the listed ones.
        // section(u'=', 1) keeps everything after the first '=', so the expected PH may itself
        // contain '='.
        QMap<qint64, QString> expected = transcriptions(dm);
        for (const QString& c : changed.split(u';', Qt::SkipEmptyParts))
            expected[c.section(u'=', 0, 0).toLongLong()] = c.section(u'=', 1);

        // The aggregate follows the member order kind, from, to, scope, targets,
        // onlyRepresentative, dryRun. ::targets is needed because the local QString named targets
        // hides the free function.
        const CorrectionRequest req{kind, from, to, scope, ::targets(targets), onlyRepresentative, false};
        // The preview lists the same change and writes nothing.
        CorrectionRequest preview = req;
        preview.dryRun = true;
        auto dry = Correction(dm, kSite).modifyElement(preview);
        // The dump is taken before the real call, so any write made by the preview would show up
        // here.
        QCOMPARE(dumpSite(dm), before);

        auto r = Correction(dm, kSite).modifyElement(req);
        // On a refusal, the real call and the preview must both fail and leave the site exactly as
        // the earlier dump shows it.
        if (!refusal.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(QString::fromStdString(r.error()), refusal);
            QVERIFY(!dry);
            QCOMPARE(dumpSite(dm), before);
            return;
        }
        QVERIFY2(r, r.ok() ? "" : r.error().c_str());
        QVERIFY(dry);
        // The preview must report the same number of changed entries as the real run.
        QCOMPARE(dry->changed.size(), r->changed.size());
        QCOMPARE(transcriptions(dm), expected);
        QCOMPARE(skippedText(r->skipped), skipped);
        // entries counts the rewritten entries, so it must equal the number of "ID=PH" pairs in
        // the data row.
        QCOMPARE(r->entries, int(changed.split(u';', Qt::SkipEmptyParts).size()));
        for (const ChangedEntry& c : r->changed)
            QCOMPARE(c.ph, expected.value(c.id));
        QCOMPARE(keptColumns(dm), kept);
        checkResegmentation(dm);
    }

    // This request rewrites entries 1, 4 and 9. Every other entry, including the skipped entry 7,
    // must keep every column, rowid included, in both tables.
    void untouchedEntriesKeepEveryColumn()
    {
        TDataModuleAllUse dm;
        open(dm);
        const QString others = u"WHERE ID NOT IN (1, 4, 9)"_s;
        const QStringList word = dumpTable(dm, kSite, u"rowid, *"_s, u"rowid"_s, others);
        const QStringList sy = dumpTable(dm, u"sy"_s + kSite, u"*"_s, u"syRecNo"_s, others);
        QVERIFY(Correction(dm, kSite).modifyElement(request(CheckKind::Syllable, u"ta55"_s, u"da55"_s)));
        QCOMPARE(dumpTable(dm, kSite, u"rowid, *"_s, u"rowid"_s, others), word);
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, u"*"_s, u"syRecNo"_s, others), sy);
    }

    // Ticking row 4:2 and row 5:1 with Ticked scope changes only 4:2 ("ta55ta55" becomes
    // "ta55da55"). Row 5:1 starts with p and keeps its tick, so only the rows written lose it.
    void tickedScopeReachesTickedRowsAndUnticksThem()
    {
        TDataModuleAllUse dm;
        open(dm);
        const QString sy = quoteIdent(u"sy"_s + kSite);
        // Ticked: entry 4 syllable 2 and entry 5 syllable 1 (another initial).
        exec(dm, u"UPDATE %1 SET sel = 1 WHERE (ID = 4 AND syid = 2) OR (ID = 5 AND syid = 1)"_s.arg(sy));
        auto r = Correction(dm, kSite).modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s, CorrectionScope::Ticked));
        QVERIFY(r);
        QCOMPARE(transcriptions(dm).value(4), u"ta55da55"_s);
        QCOMPARE(transcriptions(dm).value(1), u"ta55tʰi33"_s);
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, u"ID, syid, sel"_s, u"ID, syid"_s, u"WHERE sel <> 0"_s),
                 QStringList{u"5|1|1"_s});
        // Every row of the entry carries its new transcription.
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, u"ph"_s, u"syid"_s, u"WHERE ID = 4"_s),
                 (QStringList{u"ta55da55"_s, u"ta55da55"_s}));
    }

    // The trigger aborts any update of entry 9 in the word table, after entries 1, 2 and 4 have
    // already been written in the same call. The whole site must still come back unchanged, and no
    // journal rows may remain.
    void failingStatementLeavesAllAsItWas()
    {
        TDataModuleAllUse dm;
        open(dm);
        // The last entry's update fails after the others were written.
        exec(dm, u"CREATE TRIGGER boom BEFORE UPDATE ON %1 WHEN new.ID = 9 BEGIN SELECT RAISE(ABORT, 'boom'); END"_s
                     .arg(quoteIdent(kSite)));
        const QStringList before = dumpSite(dm);
        auto r = Correction(dm, kSite).modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s));
        QVERIFY(!r);
        QVERIFY(QString::fromStdString(r.error()).contains(u"boom"_s));
        QCOMPARE(dumpSite(dm), before);
        // The table is dumped only if it exists, so either having no journal table or having an
        // empty one passes.
        QVERIFY(!dm.tablePresent(kUndoJournalTable) || dumpTable(dm, kUndoJournalTable, u"*"_s, u"1"_s).isEmpty());

        // modifyWhole on entry 9 runs into the same trigger and must also leave nothing behind.
        auto w = Correction(dm, kSite).modifyWhole(9, u"pa55"_s);
        QVERIFY(!w);
        QCOMPARE(dumpSite(dm), before);
    }

    void wholeChange_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("rows");     // "syid:syllable" of the entry afterwards
        QTest::addColumn<QString>("ptList");
        // counts are compared in the order updated, added, removed.
        QTest::addColumn<QList<int>>("counts");  // updated, added, removed

        // Entry 9 had three rows: two are updated in place and one is removed, and ptList becomes
        // "33-55".
        QTest::newRow("three syllables to two")
            << qint64(9) << u"kan33ta55"_s << QString() << u"1:kan33,2:ta55"_s << u"33-55"_s << QList<int>{2, 0, 1};
        QTest::newRow("one to two: a row added")
            << qint64(3) << u"a55pa33"_s << QString() << u"1:a55,2:pa33"_s << u"55-33"_s << QList<int>{1, 1, 0};
        // Text that is only blanks leaves one row with no syllable, after one update and two
        // removals.
        QTest::newRow("blank: one unfilled row")
            << qint64(9) << u"  "_s << QString() << u"1:∅null"_s << u"∅null"_s << QList<int>{1, 0, 2};
        // The leading blank is trimmed, "pa55 " keeps its trailing blank, and the toneless "ta"
        // leaves the second tone slot empty in "55 -".
        QTest::newRow("leading blank trimmed, toneless last syllable")
            << qint64(1) << u" pa55 ta"_s << QString() << u"1:pa55 ,2:ta"_s << u"55 -"_s << QList<int>{2, 0, 0};
        QTest::newRow("Chinese character")
            << qint64(1) << u"pa55字"_s << nonTranscriptionCharacterMessage(QChar(u'字')) << QString() << QString()
            << QList<int>{};
        QTest::newRow("syllable without final")
            << qint64(1) << u"pa55ŋ33"_s << noFinalInSyllableMessage(u"ŋ33") << QString() << QString()
            << QList<int>{};
        QTest::newRow("no such entry")
            << qint64(99) << u"pa55"_s << kMsgNoSuchEntry << QString() << QString() << QList<int>{};
    }

    void wholeChange()
    {
        QFETCH(qint64, id);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QString, rows);
        QFETCH(QString, ptList);
        QFETCH(QList<int>, counts);

        TDataModuleAllUse dm;
        open(dm);
        const QStringList before = dumpSite(dm);
        const QString others = u"WHERE ID <> %1"_s.arg(id);
        const QStringList otherRows = dumpTable(dm, u"sy"_s + kSite, u"*"_s, u"syRecNo"_s, others);
        // On a refusal the site must stay unchanged; otherwise the new rows, PH, ptList and all
        // other entries' rows are checked.
        auto r = Correction(dm, kSite).modifyWhole(id, text);
        if (!refusal.isEmpty()) {
            QVERIFY(!r);
            QCOMPARE(QString::fromStdString(r.error()), refusal);
            QCOMPARE(dumpSite(dm), before);
            return;
        }
        QVERIFY2(r, r.ok() ? "" : r.error().c_str());
        QCOMPARE((QList<int>{r->updated, r->added, r->removed}), counts);
        // Only the prefix is compared, because the elapsed time after it varies from run to run.
        QVERIFY(r->message.startsWith(u" 修改完毕！（用时： "_s));
        QStringList got;
        // Each line is taken by value so replace can turn the dump's '|' separator into the ':' of
        // the expected string.
        for (QString line : dumpTable(dm, u"sy"_s + kSite, u"syid, syllable"_s, u"syid"_s, u"WHERE ID = %1"_s.arg(id)))
            got << line.replace(u'|', u':');
        QCOMPARE(got.join(u','), rows);
        QCOMPARE(dumpTable(dm, kSite, u"PH, ptList"_s, u"ID"_s, u"WHERE ID = %1"_s.arg(id)),
                 QStringList{lirra::comm::trimBlanks(text) + u"|"_s + ptList});
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, u"*"_s, u"syRecNo"_s, others), otherRows);
        checkResegmentation(dm);
    }

    void addedRowCopiesTheEntry()
    {
        TDataModuleAllUse dm;
        open(dm);
        // An entry as adding one leaves it: a single row without syid.
        const QString sy = quoteIdent(u"sy"_s + kSite);
        // Entry 10 starts with an empty PH and a single sy row without syid, phrase and notes
        // only; MidIni is set on the word row alone.
        exec(dm, u"INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, MidIni) VALUES (10, 10, '字10', '义10', '', '端')"_s
                     .arg(quoteIdent(kSite)));
        exec(dm, u"INSERT INTO %1 (ID, phrase, Notes) VALUES (10, '字10', '义10')"_s.arg(sy));
        auto r = Correction(dm, kSite).modifyWhole(10, u"ta55ka33"_s);
        QVERIFY(r);
        // Both new rows copy phrase, Notes and MidIni from the entry, leave MidYun null, start
        // with IsConfirm and sel at 0, and carry the whole transcription in ph.
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, u"syid, syllable, phrase, Notes, MidIni, MidYun, IsConfirm, sel, ph"_s,
                           u"syid"_s, u"WHERE ID = 10"_s),
                 (QStringList{u"1|ta55|字10|义10|端|∅null|0|0|ta55ka33"_s, u"2|ka33|字10|义10|端|∅null|0|0|ta55ka33"_s}));
    }

    void undoRestoresEveryByte_data()
    {
        // which chooses the operation: 0 and 3 correct an element (3 stores awkward values first),
        // 1 makes entry 3 longer, and 2 shortens entry 9.
        QTest::addColumn<int>("which");
        QTest::newRow("element, all") << 0;
        QTest::newRow("whole change adding rows") << 1;
        QTest::newRow("whole change removing rows") << 2;
        QTest::newRow("element, rows holding quotes, controls, astral text and times") << 3;
    }

    void undoRestoresEveryByte()
    {
        QFETCH(int, which);
        TDataModuleAllUse dm;
        open(dm);
        if (which == 3) {
            // Every kind of stored value goes into the journal's images and back.
            exec(dm, u"UPDATE %1 SET beizhu = ?, flags = ?, syStart = 12.5, syEnd = 40 WHERE ID = 1"_s
                         .arg(quoteIdent(u"sy"_s + kSite)),
                 {u"\"引\"\\ \n\t\u0001\u007f𝄞"_s, u"'\u2028"_s});
            exec(dm, u"UPDATE %1 SET Notes = ? WHERE ID = 1"_s.arg(quoteIdent(u"sy"_s + kSite)), {u"{\"r\":1}"_s});
        }
        const QStringList before = dumpSite(dm);
        Correction c(dm, kSite);
        if (which == 0 || which == 3)
            QVERIFY(c.modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s)));
        else if (which == 1)
            QVERIFY(c.modifyWhole(3, u"a55pa33ka31"_s));
        else
            QVERIFY(c.modifyWhole(9, u"kan33"_s));
        // Confirms the correction changed something, so the equality after undo actually proves a
        // restore.
        QVERIFY(dumpSite(dm) != before);
        auto u = c.undoLast();
        QVERIFY2(u, u.ok() ? "" : u.error().c_str());
        QCOMPARE(dumpSite(dm), before);
        // Only one correction was journaled, so a second undo finds nothing to undo.
        auto again = c.undoLast();
        QVERIFY(!again);
        QCOMPARE(QString::fromStdString(again.error()), kMsgNothingToUndo);
    }

    void undoKeepsStorageClasses_data()
    {
        QTest::addColumn<bool>("earlierJournal");
        QTest::addColumn<QString>("time");   // SQL for a stored real
        // 1.0 / 3 gives a real with more digits than a 15-digit image could keep.
        QTest::newRow("journal as written now") << false << u"1.0 / 3"_s;
        // (its images are made here with SQLite's JSON, which keeps 15 digits)
        QTest::newRow("journal of an earlier build: rows as objects, the after image in full") << true << u"0.1"_s;
    }

    // Every value comes back with its storage class (a real time, a whole
    // number stored as real, an integer in a text column, text that reads as a
    // number), from both forms of the journal.
    void undoKeepsStorageClasses()
    {
        QFETCH(bool, earlierJournal);
        QFETCH(QString, time);
        TDataModuleAllUse dm;
        open(dm);
        const QString sy = quoteIdent(u"sy"_s + kSite);
        // Sets values of different storage classes on the rows of entries 1 and 2; time is spliced
        // in as SQL, so it is stored as the real the expression yields.
        exec(dm, u"UPDATE %1 SET syStart = %2, syEnd = 2.0, flags = 5, beizhu = '007', Notes = ? WHERE ID IN (1, 2)"_s
                     .arg(sy, time),
             {u"\"义\"\n\u0001𝄞"_s});
        QStringList columns;
        auto info = dm.query(u"SELECT name FROM pragma_table_info(?)"_s, {u"sy"_s + kSite});
        while (info && info->next())
            columns << info->value(0).toString();
        QStringList quoted, objectPairs;
        for (const QString& c : columns) {
            // quote() renders each value as an SQL literal, which tells 2.0 from 2 and '007' from
            // 7, so comparing dumps also compares storage classes.
            quoted << u"quote(%1)"_s.arg(quoteIdent(c));
            // A real is wrapped as {"r": value} so that the image still marks it as real; other
            // values go into the JSON object as they are.
            objectPairs << u"'%1', CASE typeof(%2) WHEN 'real' THEN json_object('r', %2) ELSE %2 END"_s.arg(c, quoteIdent(c));
        }
        const QString quotedRow = quoted.join(u" || '|' || "_s);
        const QStringList before = dumpTable(dm, u"sy"_s + kSite, quotedRow, u"syRecNo"_s);
        // An earlier build's image of an entry's rows: one object per row.
        const QString objects = u"(SELECT json_group_array(json_object(%1)) FROM (SELECT * FROM %2 WHERE ID = u.EntryID "
                                "ORDER BY syRecNo))"_s.arg(objectPairs.join(u", "_s), sy);
        // Keeps one before-image per entry, taken before the correction runs, for rewriting the
        // journal into its earlier form.
        exec(dm, u"CREATE TABLE oldBefore AS SELECT ID AS EntryID, NULL AS image FROM %1 GROUP BY ID"_s.arg(sy));
        exec(dm, u"UPDATE oldBefore AS u SET image = %1"_s.arg(objects));

        Correction c(dm, kSite);
        QVERIFY(c.modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s)));
        if (earlierJournal) {
            // Replaces the journal's images with the earlier form: the before-images saved above,
            // after-images built from the rows as they stand now, and no column list.
            exec(dm, u"UPDATE UndoRows AS u SET SyBefore = (SELECT image FROM oldBefore AS o WHERE o.EntryID = u.EntryID), "
                     "SyAfter = %1"_s.arg(objects));
            exec(dm, u"UPDATE UndoJournal SET SyColumns = NULL"_s);
        }
        QVERIFY(dumpTable(dm, u"sy"_s + kSite, quotedRow, u"syRecNo"_s) != before);
        auto u = c.undoLast();
        QVERIFY2(u, u.ok() ? "" : u.error().c_str());
        QCOMPARE(dumpTable(dm, u"sy"_s + kSite, quotedRow, u"syRecNo"_s), before);

        // A change since the correction refuses the undo in both forms.
        QVERIFY(c.modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s)));
        if (earlierJournal) {
            exec(dm, u"UPDATE UndoRows AS u SET SyAfter = %1"_s.arg(objects));
            exec(dm, u"UPDATE UndoJournal SET SyColumns = NULL"_s);
        }
        // This edit to entry 1 after the correction must make the undo refuse, naming entry 1.
        exec(dm, u"UPDATE %1 SET syEnd = 2.5 WHERE ID = 1"_s.arg(sy));
        auto refused = c.undoLast();
        QVERIFY(!refused);
        QCOMPARE(QString::fromStdString(refused.error()), u"无法撤销：词条 1 在这次修改之后又有改动。"_s);
    }

    void undoOfSeveralCorrectionsGoesBackOneAtATime()
    {
        TDataModuleAllUse dm;
        open(dm);
        Correction c(dm, kSite);
        const QStringList start = dumpSite(dm);
        QVERIFY(c.modifyElement(request(CheckKind::Initial, u"t"_s, u"d"_s)));
        const QStringList middle = dumpSite(dm);
        // The second correction is the one undone first: the result names its undo and the kind
        // "fn", and the site returns to the state after the first correction.
        auto second = c.modifyElement(request(CheckKind::Final, u"a"_s, u"o"_s));
        QVERIFY(second);
        auto u = c.undoLast();
        QVERIFY(u);
        QCOMPARE(u->undone, second->undo);
        QCOMPARE(u->kind, u"fn"_s);
        QCOMPARE(dumpSite(dm), middle);
        QVERIFY(c.undoLast());
        QCOMPARE(dumpSite(dm), start);
    }

    void undoRefusedWhenAnEntryChangedSince()
    {
        TDataModuleAllUse dm;
        open(dm);
        Correction c(dm, kSite);
        QVERIFY(c.modifyElement(request(CheckKind::Initial, u"n"_s, u"l"_s)));
        // Adds a trailing blank to entry 2's PH after the correction; the undo must refuse and
        // change nothing, so the site equals this later state.
        exec(dm, u"UPDATE %1 SET PH = 'lan55 ta33 ' WHERE ID = 2"_s.arg(quoteIdent(kSite)));
        const QStringList now = dumpSite(dm);
        auto u = c.undoLast();
        QVERIFY(!u);
        QVERIFY(QString::fromStdString(u.error()).startsWith(u"无法撤销："_s));
        QCOMPARE(dumpSite(dm), now);
    }

    void journalFollowsTheSite()
    {
        TDataModuleAllUse dm;
        open(dm);
        QVERIFY(Correction(dm, kSite).modifyElement(request(CheckKind::Initial, u"n"_s, u"l"_s)));
        // Renaming the journal to another site makes it unavailable to kSite; after renaming it
        // back, clearing it leaves nothing to undo.
        QVERIFY(renameUndoJournal(dm, kSite, u"新村"_s));
        QVERIFY(!Correction(dm, kSite).undoLast());
        QVERIFY(renameUndoJournal(dm, u"新村"_s, kSite));
        QVERIFY(clearUndoJournal(dm, kSite));
        auto u = Correction(dm, kSite).undoLast();
        QVERIFY(!u);
        QCOMPARE(QString::fromStdString(u.error()), kMsgNothingToUndo);

        // A new segmentation makes every row anew.
        QVERIFY(Correction(dm, kSite).modifyElement(request(CheckKind::Initial, u"l"_s, u"n"_s)));
        // After a new segmentation the earlier correction can no longer be undone.
        QVERIFY(CheckCutSYD(dm, kSite).segmentSite());
        QCOMPARE(QString::fromStdString(Correction(dm, kSite).undoLast().error()), kMsgNothingToUndo);
    }

    void valuesAreStoredAsTyped()
    {
        TDataModuleAllUse dm;
        open(dm);
        // A double quote has no meaning to a bound value.
        auto r = Correction(dm, kSite).modifyElement(request(CheckKind::Initial, u"n"_s, u"l\""_s));
        QVERIFY2(r, r.ok() ? "" : r.error().c_str());
        QCOMPARE(transcriptions(dm).value(2), u"l\"an55 ta33"_s);
    }

    void listRowAfterModify_data()
    {
        QTest::addColumn<int>("remembered");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        // Columns: remembered row, ticked count, list size, expected row. A list shrunk to 4 rows
        // gives its last row 3, and an empty list gives -1.
        QTest::newRow("current") << 3 << 0 << 10 << 3;
        QTest::newRow("ticked") << 6 << 3 << 10 << 4;
        QTest::newRow("list shrank") << 9 << 0 << 4 << 3;
        QTest::newRow("below the top") << 0 << 3 << 10 << 0;
        QTest::newRow("empty list") << 2 << 0 << 0 << -1;
    }

    void listRowAfterModify()
    {
        QFETCH(int, remembered);
        QFETCH(int, ticked);
        QFETCH(int, rows);
        QFETCH(int, row);
        // Checks only this pure function; no database is opened.
        QCOMPARE(lirra::phonology::listRowAfterModify(remembered, ticked, rows), row);
    }
};

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(CorrectionTest)
#include "tst_correction.moc"
