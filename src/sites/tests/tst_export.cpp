// Word-list export read back by openpyxl: columns, order, types, file names,
// the refusals, and that the current site and the data stay as they were.

#include "store/SiteRegister.h"
#include "sites/tests/SitesFixture.h"

#include "sites/WordListExport.h"
#include "store/SqlText.h"
#include "workbook/tests/OpenpyxlDump.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace lirra;
using namespace lirra::sites;
using lirra::testing::SitesFixture;

namespace {

// Inserts one row, with the phrase stored in Notes as well and YXNum fixed at 99999; a failed
// insert ends the whole run through qFatal.
void addEntry(SitesFixture& f, const QString& site, qint64 id, qint64 recNo, const QString& phrase,
              const QString& ph, const QString& zx, int isRec)
{
    auto r = f.core->data().exec(
        QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, zx, IsRec, YXNum) VALUES (?, ?, ?, ?, ?, ?, ?, 99999)")
            .arg(store::quoteIdent(site)),
        {id, recNo, phrase, phrase, ph, zx, isRec});
    if (!r)
        qFatal("%s", r.error().c_str());
}

// File names in the folder, hidden ones included, sorted by name, so that any leftover file shows
// up in a comparison.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Finds the header cell of rows[0] whose "s" value equals name and gathers that column from each
// later row; if more than one header cell matches, the last one is used.
QJsonArray column(const QJsonArray& rows, const QString& name)
{
    const QJsonArray header = rows.at(0).toArray();
    int c = -1;
    for (int i = 0; i < header.size(); ++i)
        if (header.at(i).toObject().value(QStringLiteral("s")).toString() == name)
            c = i;
    QJsonArray out;
    for (int r = 1; r < rows.size(); ++r)
        out << rows.at(r).toArray().at(c);
    return out;
}

// A string cell appears in the dump as an object {"s": text}; this builds one for comparison.
QJsonValue text(const QString& s)
{
    return QJsonObject{{QStringLiteral("s"), s}};
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void threeSitesAreWrittenAsTheyAreStored()
    {
        SitesFixture f;
        // 丙村 gets no entries, so its workbook has a header row and no data rows.
        for (const char* s : {"甲村", "乙村", "丙村"})
            f.create(QString::fromUtf8(s));
        addEntry(f, QStringLiteral("甲村"), 1, 1, QStringLiteral("天"), QStringLiteral("tʰiɛn⁵⁵"), QStringLiteral("0123"), 1);
        addEntry(f, QStringLiteral("甲村"), 3, 3, QStringLiteral("地"), QStringLiteral("ti˨˩"), QString(), 0);
        // Inserted last, recorded second: the workbook follows RecNo.
        addEntry(f, QStringLiteral("甲村"), 2, 2, QStringLiteral("山水"), QStringLiteral("ʂan sui"), QString(), 0);
        addEntry(f, QStringLiteral("乙村"), 7, 1, QStringLiteral("人"), QStringLiteral("ȵin"), QString(), 0);
        // The current site and 甲村's row count are noted so the export can be shown to change
        // neither.
        const QString current = f.core->state().CurrentSiteName;
        const int rowsBefore = f.count(QStringLiteral("SELECT count(*) FROM \"甲村\""));

        QTemporaryDir out;
        QStringList texts;
        auto r = exportWordLists(f.core->data(), {QStringLiteral("甲村"), QStringLiteral("乙村"), QStringLiteral("丙村")},
                                 out.path(), [&](const QString& t, int) { texts << t; });
        QVERIFY2(r, r ? "" : r.error().c_str());
        // One result per requested site in request order: at(2) is 丙村, with 0 rows.
        QCOMPARE(r->size(), 3);
        QCOMPARE(r->at(0).file, out.path() + QStringLiteral("/甲村.xlsx"));   // the folder has no "/" at its end
        QCOMPARE(r->at(0).rows, 3);
        QCOMPARE(r->at(2).rows, 0);
        // Listed by name with hidden files included, so a leftover temporary file would also make
        // this comparison fail.
        QCOMPARE(filesIn(out.path()), (QStringList{QStringLiteral("丙村.xlsx"), QStringLiteral("乙村.xlsx"),
                                                   QStringLiteral("甲村.xlsx")}));
        QCOMPARE(texts.first(), export_text::exporting(QStringLiteral("甲村")));
        QCOMPARE(f.core->state().CurrentSiteName, current);
        QCOMPARE(f.core->data().currentSite(), current);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"甲村\"")), rowsBefore);

        // openpyxlDump reads the workbook through openpyxl and yields its sheets with names, rows
        // and bold flags.
        const QJsonObject sheet =
            testing::openpyxlDump(r->at(0).file).value(QStringLiteral("sheets")).toArray().at(0).toObject();
        QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Sheet 1"));
        const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        // 24 header cells, every one of them bold.
        QCOMPARE(rows.at(0).toArray().size(), 24);
        QCOMPARE(sheet.value(QStringLiteral("bold")).toArray(), QJsonArray(QJsonArray::fromVariantList(QVariantList(24, true))));
        QCOMPARE(rows.at(0).toArray().at(0), text(QStringLiteral("ID")));
        // IDs come out as numbers in RecNo order, 1, 2, 3, although ID 3 was inserted before ID 2.
        QCOMPARE(column(rows, QStringLiteral("ID")), (QJsonArray{1, 2, 3}));
        QCOMPARE(column(rows, QStringLiteral("Phrase")),
                 (QJsonArray{text(QStringLiteral("天")), text(QStringLiteral("山水")), text(QStringLiteral("地"))}));
        QCOMPARE(column(rows, QStringLiteral("PH")).at(0), text(QStringLiteral("tʰiɛn⁵⁵")));
        QCOMPARE(column(rows, QStringLiteral("PH")).at(2), text(QStringLiteral("ti˨˩")));
        QCOMPARE(column(rows, QStringLiteral("zx")).at(0), text(QStringLiteral("0123")));
        // IsRec values 1 and 0 are written as booleans.
        QCOMPARE(column(rows, QStringLiteral("IsRec")), (QJsonArray{true, false, false}));
        // YXNum stays a number rather than text.
        QCOMPARE(column(rows, QStringLiteral("YXNum")).at(0), QJsonValue(99999));
    }

    // A null folder means refusals() uses its own temporary folder; each case expects one fixed
    // message.
    void refusals_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank folder") << QStringLiteral("  ") << QStringList{QStringLiteral("甲村")} << export_text::kNoFolder;
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/lirra") << QStringList{QStringLiteral("甲村")}
                                        << export_text::kFolderMissing;
        QTest::newRow("no site") << QString() << QStringList() << export_text::kNothingToExport;
        // A single unknown site refuses the whole run, even with a known site listed first.
        QTest::newRow("unknown site") << QString() << QStringList{QStringLiteral("甲村"), QStringLiteral("无此点")}
                                      << store::unknownSiteMessage(QStringLiteral("无此点"));
    }
    void refusals()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, sites);
        QFETCH(QString, message);
        SitesFixture f;
        f.create(QStringLiteral("甲村"));
        QTemporaryDir out;
        // The null folder of the site cases is replaced with the writable temporary folder, so
        // only the site list can cause the refusal.
        auto r = exportWordLists(f.core->data(), sites, folder.isNull() ? out.path() : folder);
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), message);
        // No refusal leaves any file in the temporary folder.
        QVERIFY(filesIn(out.path()).isEmpty());
    }

    void aFileThatCannotBeWrittenStopsTheRun()
    {
        SitesFixture f;
        f.create(QStringLiteral("甲村"));
        f.create(QStringLiteral("乙村"));
        f.create(QStringLiteral("丙村"));
        QTemporaryDir out;
        // A directory named like 乙村's workbook makes that one file impossible to write.
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("乙村.xlsx")));
        auto r = exportWordLists(f.core->data(), {QStringLiteral("甲村"), QStringLiteral("乙村"), QStringLiteral("丙村")},
                                 out.path());
        QVERIFY(!r);
        // The message names the full path of the workbook that failed.
        QCOMPARE(QString::fromStdString(r.error()), export_text::failed(out.path() + QStringLiteral("/乙村.xlsx")));
        // 甲村's workbook, written before the failure, stays, and 丙村 is never written because the
        // run stops at 乙村.
        QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("甲村.xlsx")});
    }
};

// Runs the export tests with the given arguments and returns qExec's result, which is zero when
// every test passes.
int runExportTests(int argc, char** argv)
{
    ExportTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_export.moc"
