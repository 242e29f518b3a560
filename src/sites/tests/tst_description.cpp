// The phonological description of fixture sites, read back from the document:
// which items are listed and in what order, the examples, the homophone table,
// hostile text, two sites in one run, and a failed write.

#include "docx/DocxReader.h"
#include "phonology/C_CheckCutSYD.h"
#include "sites/PhonologicalDescription.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace lirra;
using namespace lirra::sites;
using docx::ReadParagraph;

namespace {

// One word-list row for a fixture site; addSite stores the id as both ID and RecNo, the phrase in
// Phrase and ph in PH.
struct Entry {
    int id;
    QString phrase, ph;
};

// Zero initial, 12 entries of p and 3 of t, a blank and a Chinese
// transcription (not cut), a vowelless one, a two-syllable word.
QList<Entry> fixtureEntries()
{
    QList<Entry> e;
    // Twelve different characters, so that ids 1 to 12 each get their own one-character item
    // through mid(i, 1).
    const QString twelve = QStringLiteral("巴疤芭吧笆粑叭捌扒靶把坝");
    for (int i = 0; i < 12; ++i)
        e.append({i + 1, twelve.mid(i, 1), QStringLiteral("pa55")});
    // The ids jump from 12 to 20, so every row from here on sorts after all twelve p rows in RecNo
    // order.
    e.append({20, QStringLiteral("低"), QStringLiteral("ti33")});
    e.append({21, QStringLiteral("都"), QStringLiteral("tu55")});
    e.append({22, QStringLiteral("阿"), QStringLiteral("a55")});
    e.append({23, QStringLiteral("衣"), QStringLiteral("i33")});
    // Null transcription: the blank row, which must add nothing to any list.
    e.append({24, QStringLiteral("空"), QString()});
    // Chinese characters in place of a transcription: the row that is not cut.
    e.append({25, QStringLiteral("汉"), QStringLiteral("我们")});
    // Vowelless: neither its ts initial nor an empty final may show up in the lists.
    e.append({26, QStringLiteral("嗯"), QStringLiteral("ts55")});
    // Two syllables: the tones join as 55-33, and the second syllable ti lists 八低 under t and
    // under i as well.
    e.append({27, QStringLiteral("八低"), QStringLiteral("pa55 ti33")});
    return e;
}

// Keeps only the paragraph texts, in document order, so a whole document can be compared as one
// string list.
QStringList texts(const QList<ReadParagraph>& ps)
{
    QStringList out;
    for (const ReadParagraph& p : ps)
        out << p.text;
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// the expected content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every slot shares the single fixture fx, so the sites 甲, 乙 and 丙 built in initTestCase are seen
// by every test, and Qt runs the slots in declaration order.
class DescriptionTest : public QObject {
    Q_OBJECT

    testing::SitesFixture fx;

    // Creates the site, inserts each entry with RecNo equal to its ID, then cuts the site with
    // CheckCutSYD unless segment is false; prepare must succeed before segmentSite is called.
    void addSite(const QString& site, const QList<Entry>& entries, bool segment = true)
    {
        fx.create(site);
        for (const Entry& e : entries)
            QVERIFY(fx.core->data().exec(
                QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, PH) VALUES (?, ?, ?, ?)").arg(store::quoteIdent(site)),
                {e.id, e.id, e.phrase, e.ph.isNull() ? QVariant(QString()) : QVariant(e.ph)}));
        // 丙 is added with segment false so that writing its description is refused as not
        // segmented.
        if (segment) {
            phonology::CheckCutSYD cut(fx.core->data(), site);
            QVERIFY(cut.prepare());
            QVERIFY(cut.segmentSite());
        }
    }

private slots:
    void initTestCase()
    {
        // 乙 has a plain row and a row whose item holds markup characters, quotes, the control
        // character 0x01 and a character outside the Basic Multilingual Plane; 丙 keeps one uncut
        // row.
        addSite(QStringLiteral("甲"), fixtureEntries());
        addSite(QStringLiteral("乙"), {{1, QStringLiteral("猫"), QStringLiteral("mau35")},
                                       {2, QStringLiteral("<&\"x\x01'>𢰇"), QStringLiteral("nau35")}});
        addSite(QStringLiteral("丙"), {{1, QStringLiteral("天"), QStringLiteral("tʰin55")}}, false);
    }

    void listsSectionsAndHomophones()
    {
        // fx.home() is used as a prefix with no separator added between it and the file name.
        const QString path = fx.home() + QStringLiteral("甲.docx");
        // Collects every (percent, text) pair the progress callback receives, in call order.
        QList<std::pair<int, QString>> progress;
        auto r = writeDescription(fx.core->data(), QStringLiteral("甲"), path,
                                  [&](int p, const QString& t) { progress.append({p, t}); });
        QVERIFY2(r, r ? "" : r.error().c_str());
        // Uncut and vowelless rows are in no list (no ts, no empty final).
        QCOMPARE(r->initials, (QStringList{QStringLiteral("∅"), QStringLiteral("p"), QStringLiteral("t")}));
        QCOMPARE(r->finals, (QStringList{QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("u")}));
        // The two-syllable word adds its joined tone 55-33 after the single tones.
        QCOMPARE(r->tones, (QStringList{QStringLiteral("33"), QStringLiteral("55"), QStringLiteral("55-33")}));
        // Five progress calls in all: the first at 20 with the initials text, the last at 98 with
        // the done text.
        QCOMPARE(progress.size(), 5);
        QCOMPARE(progress.first(), (std::pair<int, QString>{20, kProgressInitials}));
        QCOMPARE(progress.last(), (std::pair<int, QString>{98, kProgressDescriptionDone}));

        // Reads the saved file back as paragraphs carrying text, alignment, point size and
        // superscript text.
        auto doc = docx::readDocument(path);
        QVERIFY2(doc, doc ? "" : doc.error().c_str());
        const QList<ReadParagraph>& p = doc->paragraphs;
        // In the examples each line holds at most five items, in RecNo order, each followed by a
        // space.
        const QStringList expected = {
            QStringLiteral("甲的音系描写"), QStringLiteral("第一部分 甲的语音系统"), QStringLiteral(" 一 声韵调分析"),
            QStringLiteral("（一）声母"),
            QStringLiteral("    甲共有3个声母，它们是："),
            QStringLiteral("∅   阿 衣 "),
            QStringLiteral("p   巴 疤 芭 吧 笆 "),   // twelve entries: the first five
            QStringLiteral("t   低 都 八低 "),       // three (syid 2 of 八低 comes after the first syllables)
            QStringLiteral("    甲共有3个韵母，它们是："),
            QStringLiteral("a   巴 疤 芭 吧 笆 "),
            QStringLiteral("i   低 衣 八低 "),
            QStringLiteral("u   都 "),
            QStringLiteral("    甲共有3个声调，它们是："),
            QStringLiteral("33低 衣 "),
            QStringLiteral("55巴 疤 芭 吧 笆 "),
            QStringLiteral("55-33八低 "),
            QStringLiteral("第二部分 甲的同音字汇"),
        };
        // Compares only the first 17 paragraphs, indices 0 to 16; index 17 is the explanatory
        // paragraph and the homophone table starts at 18.
        QCOMPARE(texts(p.mid(0, expected.size())), expected);
        QCOMPARE(p[0].align, QStringLiteral("center"));
        QCOMPARE(p[0].points, 33.0);
        QCOMPARE(p[3].points, 11.0);
        QCOMPARE(p[4].align, QStringLiteral("left"));
        // p[16] is the heading of part two, centred like the title at p[0].
        QCOMPARE(p[16].align, QStringLiteral("center"));
        QCOMPARE(p[13].superscript, QStringLiteral("33"));   // tone digits as superscript runs
        // Only the digits are superscript: for the line "55-33八低 " the runs give "5533", and the
        // hyphen stays ordinary text.
        QCOMPARE(p[15].superscript, QStringLiteral("5533"));
        // Only the start of the explanatory paragraph is checked.
        QVERIFY(p[17].text.startsWith(QStringLiteral("    本字汇根据甲方言的韵母、声母、声调的次序排练。")));
        // Grouped by final: the final on its own line, then one line per initial giving each tone
        // in brackets with all of its items, with no five-item limit, so all twelve p items
        // appear; a blank paragraph closes each final, and one more ends the table.
        const QStringList homophones = {
            QStringLiteral("a"),
            QStringLiteral("∅   [55]  阿 "),   // the zero initial keeps its syllables
            QStringLiteral("p   [55]  巴 疤 芭 吧 笆 粑 叭 捌 扒 靶 把 坝 [55-33]  八低 "),
            QString(),
            QStringLiteral("i"),
            QStringLiteral("∅   [33]  衣 "),
            QStringLiteral("t   [33]  低 [55-33]  八低 "),
            QString(),
            QStringLiteral("u"),
            QStringLiteral("t   [55]  都 "),
            QString(),
            QString(),
        };
        QCOMPARE(texts(p.mid(18)), homophones);
        // p[20] is the p line under a: the bracketed tones 55 and 55-33 give the superscript
        // digits 55, 55 and 33, joined as "555533".
        QCOMPARE(p[20].superscript, QStringLiteral("555533"));
    }

    // 甲 is written, then 乙, then 甲 again, all on the same connection, so anything one run left
    // behind would show up in the next.
    void twoSitesTwoRunsNoCarryOver()
    {
        const QString a1 = fx.home() + QStringLiteral("a1.docx"), b = fx.home() + QStringLiteral("b.docx"),
                      a2 = fx.home() + QStringLiteral("a2.docx");
        // a1 is written first and a2 last, with 乙 in between; their document parts are compared
        // below.
        QVERIFY(writeDescription(fx.core->data(), QStringLiteral("甲"), a1));
        auto other = writeDescription(fx.core->data(), QStringLiteral("乙"), b);
        QVERIFY(other);
        QCOMPARE(other->initials, (QStringList{QStringLiteral("m"), QStringLiteral("n")}));
        QVERIFY(writeDescription(fx.core->data(), QStringLiteral("甲"), a2));
        // The same data give the same document.
        QCOMPARE(*docx::readPart(a1, QStringLiteral("word/document.xml")),
                 *docx::readPart(a2, QStringLiteral("word/document.xml")));
        // Hostile text in an item: still well-formed, the control character dropped.
        auto doc = docx::readDocument(b);
        QVERIFY2(doc, doc ? "" : doc.error().c_str());
        const QStringList t = texts(doc->paragraphs);
        // The 0x01 is gone, but <, &, the quotes, > and the supplementary character come back as
        // plain text, and the file still parses.
        QVERIFY(t.contains(QStringLiteral("n   <&\"x'>𢰇 ")));
        // Nothing from 甲, neither its name nor its first item, appears anywhere in 乙's document.
        for (const QString& line : t)
            QVERIFY2(!line.contains(QStringLiteral("巴")) && !line.contains(QStringLiteral("甲")), qPrintable(line));
    }

    // The same target path is used for every refused or failed write, so each one can be checked
    // to leave its content alone.
    void refusalsAndFailedWrite()
    {
        // Fills the target with the three bytes "old" before any refused or failed write is
        // attempted.
        const QString path = fx.home() + QStringLiteral("keep.docx");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // 丙 was never cut, so the write is refused with the not-segmented message; 丁 is no site at
        // all.
        auto unsegmented = writeDescription(fx.core->data(), QStringLiteral("丙"), path);
        QVERIFY(!unsegmented);
        QCOMPARE(QString::fromStdString(unsegmented.error()), notSegmentedMessage(QStringLiteral("丙")));
        auto unknown = writeDescription(fx.core->data(), QStringLiteral("丁"), path);
        QVERIFY(!unknown);
        QCOMPARE(QString::fromStdString(unknown.error()), store::unknownSiteMessage(QStringLiteral("丁")));

        // The disk fills up while the document is written: the old one stays.
        PhonologicalDescription d(fx.core->data(), QStringLiteral("甲"));
        // build() followed by document() yields the writer without saving it, so save can run
        // under a file-size limit set only for that call.
        QVERIFY(d.build());
        const docx::DocxWriter doc = d.document();
        // Writing beyond RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process;
        // ignoring it turns the oversized write into a failed write call.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old limits are kept and restored straight after save, so later writes in the run are
        // not capped.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // The test expects the document not to fit within a 1000-byte cap, so the save must fail.
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        const auto full = doc.save(path);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!full);
        // The file still holds "old": the failed save did not replace or truncate the target.
        QCOMPARE(fileBytes(path), QByteArray("old"));
        // A target that cannot be written is named in the message.
        const QString folder = fx.home() + QStringLiteral("folder.docx");
        // A directory at the target path cannot be written as a file; the message quotes that
        // path.
        QVERIFY(QDir().mkpath(folder));
        auto refused = writeDescription(fx.core->data(), QStringLiteral("甲"), folder);
        QVERIFY(!refused);
        QCOMPARE(QString::fromStdString(refused.error()), QStringLiteral("无法保存文件“%1”。").arg(folder));
        // No file, hidden or not, whose name starts with ".keep" is left in the home folder after
        // the failed saves.
        QVERIFY(QDir(fx.home()).entryList({QStringLiteral(".keep*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

// Gives this test its own main, with no GUI application.
QTEST_GUILESS_MAIN(DescriptionTest)
#include "tst_description.moc"
