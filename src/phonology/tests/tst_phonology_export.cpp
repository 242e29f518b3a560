// The sound-system tables written as .xlsx and read back cell by cell with
// the workbook reader, on the correction fixture site.

#include "phonology/Correction.h"
#include "phonology/PhonologyExport.h"
#include "phonology/tests/CorrectionFixture.h"
#include "store/Unit_DataModelAllUse.h"
#include "workbook/Workbook.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace lirra::phonology;
using namespace lirra::phonology::testing;
using namespace Qt::StringLiterals;
using lirra::store::TDataModuleAllUse;

namespace {

// Opens the workbook and fetches one sheet by name. Either failure ends the whole run through
// qFatal with the reader's own error text, instead of failing a single check.
workbook::Sheet readBack(const QString& file, const QString& sheetName)
{
    auto book = workbook::Workbook::open(file);
    if (!book)
        qFatal("%s", book.error().c_str());
    auto sheet = book->sheet(sheetName);
    if (!sheet)
        qFatal("%s", sheet.error().c_str());
    return *sheet;
}

// The row of an element, "" when none.
QStringList rowOf(const workbook::Sheet& sheet, const QString& element)
{
    // Only column 0 is compared, and the first matching row wins. For a row with no cells,
    // row.value(0) yields an empty string rather than reading out of range, so the function
    // returns an empty list when nothing matches.
    for (const QStringList& row : sheet.rows)
        if (row.value(0) == element)
            return row;
    return {};
}

} // namespace

// Each test builds its own database through open(), so no test sees the correction made by
// another.
class PhonologyExportTest : public QObject {
    Q_OBJECT

private:
    // dir_ holds every database and workbook of one run. files_ numbers the databases, so the
    // first open() makes e1.db, the next e2.db, and so on.
    QTemporaryDir dir_;
    int files_ = 0;

    void open(TDataModuleAllUse& dm)
    {
        // The prefix increment means the first file is e1.db; the same counter is never reused
        // within one run.
        QVERIFY(makeCorrectionSite(dm, dir_.filePath(u"e%1.db"_s.arg(++files_))));
        // Entry 8 holds the final u twice: two rows of one word.
        QVERIFY(Correction(dm, kCorrectionSite).modifyWhole(8, u"ku55ku33"_s));
    }

private slots:
    // Each example renders as four characters (一pa；), so all three make 12. A limit of 11 drops
    // the third and appends the two-character mark: 8 + 2 = 10 fits. A limit of 9 leaves room for
    // only one example: 4 + 2 = 6. A limit of 3 leaves the mark alone.
    void exampleCell_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << 100 << u"一pa；二ta；三ka；"_s << false;
        QTest::newRow("exactly") << 12 << u"一pa；二ta；三ka；"_s << false;
        QTest::newRow("last one does not fit") << 11 << u"一pa；二ta；……"_s << true;
        QTest::newRow("room for the mark") << 9 << u"一pa；……"_s << true;
        QTest::newRow("nothing fits") << 3 << u"……"_s << true;
    }

    void exampleCell()
    {
        QFETCH(int, limit);
        QFETCH(QString, cell);
        QFETCH(bool, cut);
        // wasCut starts as the opposite of the expected value, so the final comparison passes only
        // if exampleCell actually writes the flag.
        bool wasCut = !cut;
        QCOMPARE(lirra::phonology::exampleCell({{u"一"_s, u"pa"_s}, {u"二"_s, u"ta"_s}, {u"三"_s, u"ka"_s}}, &wasCut,
                                               limit),
                 cell);
        QCOMPARE(wasCut, cut);
    }

    void examplesOfElements()
    {
        TDataModuleAllUse dm;
        open(dm);
        PhonologyExport ex(dm, kCorrectionSite);
        const QString file = dir_.filePath(u"ini.xlsx"_s);
        auto written = ex.exportTable(CheckKind::Initial, file);
        QVERIFY2(written, written.ok() ? "" : written.error().c_str());
        const workbook::Sheet ini = readBack(file, u"声母"_s);
        QCOMPARE(ini.header, (QStringList{u"声母"_s, u"例字"_s}));
        // The row count reported by the export must equal the rows read back, with the header
        // excluded.
        QCOMPARE(written->rows, int(ini.rows.size()));
        // Five distinct of six rows, by syllable number then entry.
        QCOMPARE(rowOf(ini, u"t"_s),
                 (QStringList{u"t"_s, u"义1ta55tʰi33；义4ta55ta55；义7ta55；义2nan55 ta33；义9kan33ta55pa31；"_s}));
        QCOMPARE(rowOf(ini, u"∅"_s), (QStringList{u"∅"_s, u"义3a55；"_s}));

        auto fn = ex.exportTable(CheckKind::Final, dir_.filePath(u"fn.xlsx"_s));
        QVERIFY(fn);
        // Fewer than five distinct: the rows themselves, the same word twice.
        QCOMPARE(rowOf(readBack(fn->path, u"韵母"_s), u"u"_s),
                 (QStringList{u"u"_s, u"义8ku55ku33；义8ku55ku33；"_s}));

        auto pt = ex.exportTable(CheckKind::Tone, dir_.filePath(u"pt.xlsx"_s));
        QVERIFY(pt);
        const workbook::Sheet tones = readBack(pt->path, u"声调"_s);
        // The two-syllable key "55-33" gathers entries 1, 2 and 8, each listed once.
        QCOMPARE(rowOf(tones, u"55-33"_s), (QStringList{u"55-33"_s, u"义1ta55tʰi33；义2nan55 ta33；义8ku55ku33；"_s}));

        auto syl = ex.exportTable(CheckKind::Syllable, dir_.filePath(u"syl.xlsx"_s));
        QVERIFY(syl);
        // Every entry of a syllable, keyed without its blank.
        QCOMPARE(rowOf(readBack(syl->path, u"音节"_s), u"ta55"_s),
                 (QStringList{u"ta55"_s, u"义1ta55tʰi33；义4ta55ta55；义7ta55；义4ta55ta55；义9kan33ta55pa31；"_s}));
    }

    void syllableTableAndIniFnTable()
    {
        TDataModuleAllUse dm;
        open(dm);
        PhonologyExport ex(dm, kCorrectionSite);
        auto rows = ex.exportTable(CheckKind::SyllableRow, dir_.filePath(u"row.xlsx"_s));
        QVERIFY(rows);
        const workbook::Sheet sheet = readBack(rows->path, u"切音表"_s);
        QCOMPARE(sheet.header.size(), 17);
        QCOMPARE(sheet.header.first(), u"ID"_s);
        QCOMPARE(sheet.header.last(), u"声韵"_s);
        // The sheet must have one row per record of the site's syllable table, named "sy" followed
        // by the site name.
        QCOMPARE(dumpTable(dm, u"sy"_s + kCorrectionSite, u"ID"_s, u"syRecNo"_s).size(), sheet.rows.size());
        QCOMPARE(sheet.rows.first().mid(0, 8),
                 (QStringList{u"1"_s, u"1"_s, u"字1"_s, u"义1"_s, u"ta55tʰi33"_s, u"ta55"_s, u"t"_s, u"a"_s}));

        auto grid = ex.exportTable(CheckKind::IniFn, dir_.filePath(u"grid.xlsx"_s));
        QVERIFY(grid);
        const workbook::Sheet table = readBack(grid->path, u"声韵"_s);
        QVERIFY(table.header.contains(u"∅"_s));
        const qsizetype t = table.header.indexOf(u"t"_s), k = table.header.indexOf(u"k"_s);
        QCOMPARE(rowOf(table, u"an"_s).value(t), QString());
        // Final an combines with k but not with t: a combination is marked "+" and an absent one
        // is left empty.
        QCOMPARE(rowOf(table, u"an"_s).value(k), u"+"_s);
    }

    void allSixInOrder()
    {
        TDataModuleAllUse dm;
        open(dm);
        QTemporaryDir out;
        QList<int> percents;
        QStringList texts;
        // The callback records every progress report, so both the order of percentages and the
        // wording can be compared.
        auto files = PhonologyExport(dm, kCorrectionSite).exportAll(out.path(), [&](int p, const QString& t) {
            percents << p;
            texts << t;
        });
        QVERIFY2(files, files.ok() ? "" : files.error().c_str());
        QStringList names;
        for (const ExportedFile& f : *files)
            names << QFileInfo(f.path).fileName();
        // Each file is named after the site, then the table, and the six come back in this fixed
        // order.
        QCOMPARE(names, (QStringList{u"村_声母表.xlsx"_s, u"村_韵母表.xlsx"_s, u"村_声韵配合表.xlsx"_s,
                                     u"村_声调表.xlsx"_s, u"村_音节表.xlsx"_s, u"村_切音表.xlsx"_s}));
        QCOMPARE(percents, (QList<int>{10, 20, 40, 60, 70, 80, 90}));
        // The second report, at 20, announces the first table; the leading spaces are part of the
        // compared text.
        QCOMPARE(texts.at(1), u"                  正在导出声母表，请稍候... ..."_s);
        // Exactly six files must exist in the folder, with nothing else written alongside them.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 6);
    }

    void failureIsNeverSuccess()
    {
        TDataModuleAllUse dm;
        open(dm);
        // A folder that is a file: nothing can be written under it, even as root.
        const QString blocker = dir_.filePath(u"blocker"_s);
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto all = PhonologyExport(dm, kCorrectionSite).exportAll(blocker);
        QVERIFY(!all);
        // The error is kMsgExportFailed followed by the path of the first table that could not be
        // written.
        QCOMPARE(QString::fromStdString(all.error()), kMsgExportFailed + QDir(blocker).filePath(u"村_声母表.xlsx"_s));
        const QString file = QDir(blocker).filePath(u"x.xlsx"_s);
        auto one = PhonologyExport(dm, kCorrectionSite).exportTable(CheckKind::Initial, file);
        QVERIFY(!one);
        // A single-table export fails with the same message prefix, followed by the path it was
        // given.
        QCOMPARE(QString::fromStdString(one.error()), kMsgExportFailed + file);
    }
};

QTEST_GUILESS_MAIN(PhonologyExportTest)
#include "tst_phonology_export.moc"
