// The survey table document: where each entry lands (read back from the
// written document), the cells several entries share, the notes of entries
// that cannot be placed, and which Middle Chinese values are stored or kept.

#include "sites/tests/SitesFixture.h"

#include "docx/DocxReader.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/SyllableTable.h"
#include "refdata/RhymeGroups.h"
#include "sites/SurveyPlacement.h"
#include "sites/SurveyTable.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"

#include <QtTest>

using namespace lirra;
using namespace lirra::sites;
using lirra::testing::SitesFixture;

namespace {

const QString kSite = QStringLiteral("甲村");

void addEntry(SitesFixture& f, const QString& site, qint64 id, const QString& phrase, const QString& ph,
              const QStringList& mid = {})
{
    QVariantList v{id, phrase, phrase, ph};
    for (int i = 0; i < 6; ++i)
        v << (mid.isEmpty() ? QVariant() : QVariant(mid.at(i)));
    auto r = f.core->data().exec(
        QStringLiteral("INSERT INTO %1 (ID, Phrase, Notes, PH, MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(store::quoteIdent(site)),
        v);
    if (!r)
        qFatal("%s", r.error().c_str());
}

void segment(SitesFixture& f, const QString& site)
{
    phonology::CheckCutSYD cut(f.core->data(), site);
    QVERIFY(cut.prepare());
    QVERIFY(cut.segmentSite());
}

QStringList midOf(SitesFixture& f, const QString& table, qint64 id)
{
    auto q = f.core->data().query(
        QStringLiteral("SELECT MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng FROM %1 WHERE ID = ?")
            .arg(store::quoteIdent(table)),
        {id});
    QStringList out;
    if (q && q->next())
        for (int i = 0; i < 6; ++i)
            out << q->value(i).toString();
    return out;
}

refdata::MidValues values(const QStringList& v)
{
    return {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5)};
}

} // namespace

class SurveyTableTest : public QObject {
    Q_OBJECT

private slots:
    // Middle Chinese values (looked up from the character, or as the entry
    // holds them) -> document table, row, column; 0 when not placed.
    void placesByTheCategory_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("mid");   // MidIni, KaiHe, Yun, She, Diao, Deng; empty: look the item up
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("note");
        QTest::newRow("阿: 一開歌平, 影") << "阿" << QStringList() << 2 << 37 << 2 << "";
        // An exact key beats the 三/四 fallback that would match 二開麻平 of table 03 first.
        QTest::newRow("遮: 三開麻平, 章") << "遮" << QStringList() << 5 << 25 << 2 << "";
        QTest::newRow("靴: 三合戈平, slot 4 of 02") << "靴" << QStringList() << 3 << 35 << 5 << "";
        QTest::newRow("京: 三開庚平, table 72") << "京" << QStringList() << 73 << 31 << 2 << "";
        QTest::newRow("風: 三合東平, 非 in the row of 幫") << "風" << QStringList() << 80 << 4 << 2 << "";
        QTest::newRow("地: 三開脂去 falls back to c") << "地" << QStringList() << 18 << 10 << 4 << "";
        QTest::newRow("皮: 三b is c") << "皮" << QStringList() << 17 << 6 << 2 << "";
        QTest::newRow("一: 三a is c") << "一" << QStringList() << 57 << 37 << 5 << "";
        // 合口 of 真/質 sits under 諄/術 (table 59); 筠 is 三 (c), 率 is 生 (the row of 審).
        QTest::newRow("筠: 真合 is 諄") << "筠" << QStringList{"云", "合", "真", "臻", "平", "三"} << 60 << 38 << 2 << "";
        QTest::newRow("率: 質合 is 術") << "率" << QStringList{"生", "合", "質", "臻", "入", "三"} << 60 << 24 << 5 << "";
        QTest::newRow("simplified division, initial and rhyme")
            << "鱼" << QStringList{"见", "合", "鱼", "遇", "平", "3"} << 8 << 31 << 2 << "";
        QTest::newRow("俟 has no row") << "俟" << QStringList{"俟", "開", "之", "止", "上", "三"} << 0 << 0 << 0
                                      << "：俟母開口三等之韵上声";
        // indexOf("") is 0: an empty initial must not land in the row of 幫.
        QTest::newRow("empty initial") << "阿" << QStringList{"", "開", "歌", "果", "平", "一"} << 0 << 0 << 0
                                       << "：母開口一等歌韵平声";
        QTest::newRow("unknown initial") << "阿" << QStringList{"X", "開", "歌", "果", "平", "一"} << 0 << 0 << 0
                                         << "：X母開口一等歌韵平声";
        QTest::newRow("no such slot") << "阿" << QStringList{"影", "開", "東", "通", "上", "一"} << 0 << 0 << 0
                                      << "：影母開口一等東韵上声";
    }
    void placesByTheCategory()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, mid);
        QFETCH(int, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, note);
        const auto v = mid.isEmpty() ? refdata::MiddleChineseFillValues(item) : std::optional(values(mid));
        QVERIFY(v);
        const SurveyPlacement p = placeSurveyEntry(*v);
        QCOMPARE(p.documentTable, table);
        QCOMPARE(p.row, row);
        QCOMPARE(p.column, column);
        QCOMPARE(p.note, note);
    }

    void theTablesAreComplete()
    {
        QCOMPARE(surveyColumnInitials().size(), 36);
        QCOMPARE(surveyRowLabel(8), QStringLiteral("泥（娘）"));
        QCOMPARE(surveyRowLabel(1), QStringLiteral("幫（非）"));
        QCOMPARE(surveyRowLabel(35), QStringLiteral("喻（云）"));
        QCOMPARE(surveySlots().front().descriptor(), QStringLiteral("一開歌平4.1-01"));
        QCOMPARE(surveySlots().back().descriptor(), QStringLiteral("三合燭入4.4-80"));
        QCOMPARE(surveySlots().size(), size_t(284));
        // Every initial of the reference table but 俟 has a row.
        for (const auto& r : refdata::middleChineseRows())
            if (r.initial != QStringLiteral("俟"))
                QVERIFY2(surveyInitialRow(r.initial) > 0, qPrintable(r.initial));
    }

    // A small site written and read back: cells, the blank between entries of
    // one cell, the heading rows, the particulars, the notes, the stored values.
    void aSiteIsWrittenAndReadBack()
    {
        SitesFixture f;
        f.create(kSite);
        addEntry(f, kSite, 1, QStringLiteral("阿"), QStringLiteral("a55"));
        addEntry(f, kSite, 7, QStringLiteral("哥"), QStringLiteral("ko55"));
        addEntry(f, kSite, 8, QStringLiteral(" 歌 "), QStringLiteral(" ko55 "));
        // Corrected by hand to its second reading: placed by it and kept.
        const QStringList hang{"匣", "開", "唐", "宕", "平", "一"};
        addEntry(f, kSite, 4, QStringLiteral("行"), QStringLiteral("haŋ31"), hang);
        addEntry(f, kSite, 9, QStringLiteral("東西"), QStringLiteral("toŋ55 si55"));
        // Outside the BMP: one character, looked up (影 開 皆 平 二).
        addEntry(f, kSite, 10, QStringLiteral("𢰇"), QStringLiteral("ai55"));
        addEntry(f, kSite, 11, QStringLiteral("俟"), QStringLiteral("si31"), {"俟", "開", "之", "止", "上", "三"});
        addEntry(f, kSite, 12, QStringLiteral("x"), QStringLiteral("ka55"));
        // Partly filled: looked up and all six stored.
        addEntry(f, kSite, 13, QStringLiteral("雞"), QStringLiteral("kai55"), {"見", "", "", "", "", ""});
        // Text XML must escape or cannot hold: the document still parses.
        addEntry(f, kSite, 14, QStringLiteral("餓"), QStringLiteral("ŋɔ&<\"'>33"));
        const QString hostile = QStringLiteral("\"甲\" <村> & 'x'") + QChar(0x01) + QStringLiteral("𠀀");
        QVERIFY(store::SiteRegister(f.core->data()).update(kSite, {{QStringLiteral("Notes"), hostile}}));
        segment(f, kSite);

        const QString file = f.home() + surveyTableFileName(kSite);
        QCOMPARE(file, f.home() + QStringLiteral("data/甲村的 调查对照字表.docx"));
        QList<int> progress;
        auto r = writeSurveyTable(f.core->data(), kSite, file, [&](int p, const QString&) { progress << p; });
        QVERIFY2(r, r ? "" : r.error().c_str());
        QCOMPARE(r->placed, 7);
        QCOMPARE(r->unplaced, (QStringList{QStringLiteral("9東西词汇无音韵地位"),
                                           QStringLiteral("11俟：俟母開口三等之韵上声"),
                                           QStringLiteral("12x：该字未找到音韵地位")}));
        QCOMPARE(progress.last(), 100);

        auto doc = docx::readDocument(file);
        QVERIFY2(doc, doc ? "" : doc.error().c_str());
        QCOMPARE(doc->tables.size(), 81);
        QCOMPARE(doc->tables.at(0).rows.at(0), (QStringList{QStringLiteral("语言点"), kSite}));
        QCOMPARE(doc->tables.at(0).rows.at(1), (QStringList{QStringLiteral("发音人"), QStringLiteral("张三")}));
        QCOMPARE(doc->tables.at(0).rows.last(),
                 (QStringList{QStringLiteral("备注"), QStringLiteral("\"甲\" <村> & 'x'𠀀")}));   // the control character dropped
        auto cell = [&](int t, int row, int col) { return doc->tables.at(t - 1).rows.at(row - 1).at(col - 1); };
        for (int t = 2; t <= 81; ++t) {
            QCOMPARE(doc->tables.at(t - 1).rows.size(), 39);
            QCOMPARE(doc->tables.at(t - 1).headingRows, 3);
        }
        QCOMPARE(cell(2, 37, 2), QStringLiteral("1阿a55"));
        QCOMPARE(cell(2, 31, 2), QStringLiteral("7哥ko55 8歌ko55"));
        QCOMPARE(cell(62, 36, 2), QStringLiteral("4行haŋ31"));
        QCOMPARE(cell(11, 37, 2), QStringLiteral("10𢰇ai55"));
        QCOMPARE(cell(13, 31, 4), QStringLiteral("13雞kai55"));   // 四開齊平, slot 3 of table 12
        QCOMPARE(cell(2, 34, 4), QStringLiteral("14餓ŋɔ&<\"'>33"));
        QCOMPARE(cell(2, 1, 1), QStringLiteral("01"));
        QCOMPARE(cell(2, 2, 2), QStringLiteral("開一歌"));
        QCOMPARE(cell(2, 3, 2), QStringLiteral("平"));
        QCOMPARE(cell(17, 2, 2), QStringLiteral("開三支"));
        QCOMPARE(cell(2, 11, 1), QStringLiteral("泥（娘）"));

        QStringList texts;
        for (const auto& p : doc->paragraphs)
            if (!p.text.isEmpty())
                texts << p.text;
        QCOMPARE(texts.mid(texts.indexOf(kSurveyUnplacedHeading)),
                 QStringList{kSurveyUnplacedHeading} + r->unplaced);

        const QString sy = phonology::syllableTableName(kSite);
        const QStringList a{"影", "開", "歌", "果", "平", "一"};
        const QStringList ji{"見", "開", "齊", "蟹", "平", "四"};
        QCOMPARE(midOf(f, kSite, 1), a);
        QCOMPARE(midOf(f, sy, 1), a);
        QCOMPARE(midOf(f, kSite, 4), hang);
        QCOMPARE(midOf(f, kSite, 13), ji);
        QCOMPARE(midOf(f, sy, 13), ji);
        QCOMPARE(midOf(f, kSite, 9), QStringList(6, QString()));   // a word is never looked up

        // Two runs: the same document.
        const QByteArray first = *docx::readPart(file, QStringLiteral("word/document.xml"));
        QVERIFY(writeSurveyTable(f.core->data(), kSite, file));
        QCOMPARE(*docx::readPart(file, QStringLiteral("word/document.xml")), first);
    }

    void aSiteWithoutSyllableTableWritesNothing()
    {
        SitesFixture f;
        f.create(kSite);
        addEntry(f, kSite, 1, QStringLiteral("阿"), QStringLiteral("a55"));
        const QString file = f.home() + surveyTableFileName(kSite);
        auto r = writeSurveyTable(f.core->data(), kSite, file);
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), kSite + QStringLiteral("还没切分声、韵、调，请先把它设为当前语言点并切分。"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(midOf(f, kSite, 1), QStringList(6, QString()));
    }
};

QTEST_MAIN(SurveyTableTest)
#include "tst_survey_table.moc"
