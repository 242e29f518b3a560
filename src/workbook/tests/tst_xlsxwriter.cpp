// The .xlsx writer, read back by openpyxl: typed cells, bold caption, sheet
// names Excel accepts, and no partial or stray file after a failure.

#include "workbook/XlsxWriter.h"
#include "workbook/tests/OpenpyxlDump.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace lirra;
using namespace lirra::workbook;
using lirra::testing::openpyxlDump;

namespace {

// Lists the plain files in a folder, hidden ones included, so a hidden temporary file left by the
// writer would show up in the comparisons below. QDir::Files also leaves out subfolders, which is
// why the "folder.xlsx" directory made later never appears in the list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class XlsxWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Each test that takes this data runs twice: false goes through create(), where cells are held
    // until finish(), and true goes through createStreaming().
    void cellsKeepTheirTypesAndTheCaptionIsBold_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("held until finish") << false;
        QTest::newRow("streamed") << true;
    }

    // Row 0 of the dump is the caption, so the two records are rows.at(1) and rows.at(2), and 3
    // rows are expected: one caption plus two records.
    void cellsKeepTheirTypesAndTheCaptionIsBold()
    {
        QFETCH(bool, streaming);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        const QStringList header = {QStringLiteral("ID"), QStringLiteral("PH"), QStringLiteral("IsRec"),
                                    QStringLiteral("zx"), QStringLiteral("x")};
        auto w = streaming ? XlsxWriter::createStreaming(target, QStringLiteral("Sheet 1"), header)
                           : XlsxWriter::create(target, QStringLiteral("Sheet 1"), header);
        QVERIFY(w);
        // The text "0123" must come back as {"s": "0123"}, a text cell, and not as the number 123.
        QVERIFY(w->addRow({qint64(12), QStringLiteral("pʰa⁵⁵ tɕʰi˨˩"), true, QStringLiteral("0123"), 2.5}));
        // A default XlsxCell holds std::monostate. openpyxl reads both it and the empty QString in
        // the last column as null.
        QVERIFY(w->addRow({qint64(-3), QStringLiteral("天𠀀"), false, XlsxCell{}, QString()}));
        QCOMPARE(w->rows(), 2);
        auto done = w->finish();
        QVERIFY2(done, done ? "" : done.error().c_str());
        QCOMPARE(*done, target);
        // After the rename only the target is left in the folder, with no temporary file beside
        // it.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("out.xlsx")});

        const QJsonObject book = openpyxlDump(target);
        const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
        QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Sheet 1"));
        // There are five captions, so five bold flags.
        QCOMPARE(sheet.value(QStringLiteral("bold")).toArray(), QJsonArray({true, true, true, true, true}));
        const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 3);
        const QJsonArray a = rows.at(1).toArray();
        QCOMPARE(a.at(0), QJsonValue(12));
        QCOMPARE(a.at(1).toObject().value(QStringLiteral("s")).toString(), QStringLiteral("pʰa⁵⁵ tɕʰi˨˩"));
        QCOMPARE(a.at(2), QJsonValue(true));
        QCOMPARE(a.at(3).toObject().value(QStringLiteral("s")).toString(), QStringLiteral("0123"));
        QCOMPARE(a.at(4), QJsonValue(2.5));
        const QJsonArray b = rows.at(2).toArray();
        QCOMPARE(b.at(0), QJsonValue(-3));
        QCOMPARE(b.at(1).toObject().value(QStringLiteral("s")).toString(), QStringLiteral("天𠀀"));
        QCOMPARE(b.at(2), QJsonValue(false));
        QVERIFY(b.at(3).isNull());
        QVERIFY(b.at(4).isNull());
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Forty copies of one BMP character take 3 UTF-8 bytes each, so a cut at 31 bytes would
        // keep 10 of them. The expected 31 shows that the cut counts characters.
        const QString han40 = QString(40, QChar(0x6C5F));
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("13 Chinese characters") << QString(13, QChar(0x6C5F)) << QString(13, QChar(0x6C5F));
        QTest::newRow("cut at 31 characters, not bytes") << han40 << han40.left(31);
        QTest::newRow("forbidden characters") << QStringLiteral("a[b]c:d*e?f/g\\h") << QStringLiteral("a_b_c_d_e_f_g_h");
        // 30 'a' plus a surrogate pair plus 'b' is 33 UTF-16 units. A cut at 31 would keep only
        // the high half of the pair, so the whole pair goes and 30 units remain.
        QTest::newRow("no half surrogate pair")
            << QString(30, QLatin1Char('a')) + QStringLiteral("𠀀b") << QString(30, QLatin1Char('a'));
        QTest::newRow("blank") << QString() << QStringLiteral("Sheet 1");
        QTest::newRow("apostrophe first") << QStringLiteral("'x") << QStringLiteral("Sheet 1");
    }
    // The name is given raw to create(), so this also checks that create() applies the same
    // cleaning as sheetNameFor.
    void sheetNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(XlsxWriter::sheetNameFor(name), expected);
        // And the workbook opens in another reader under that name.
        QTemporaryDir dir;
        auto w = XlsxWriter::create(dir.filePath(QStringLiteral("s.xlsx")), name, {QStringLiteral("a")});
        QVERIFY(w);
        QVERIFY(w->finish());
        const QJsonObject book = openpyxlDump(dir.filePath(QStringLiteral("s.xlsx")));
        QCOMPARE(book.value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
                 expected);
    }

    // Reuses the streaming column so both factories meet the same failures.
    void aFailedWriteLeavesTheOldFileAndNoStrayFile_data() { cellsKeepTheirTypesAndTheCaptionIsBold_data(); }

    void aFailedWriteLeavesTheOldFileAndNoStrayFile()
    {
        QFETCH(bool, streaming);
        // Both factories take the same arguments, so either one can be called through a single
        // function pointer.
        const auto create = streaming ? &XlsxWriter::createStreaming : &XlsxWriter::create;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("keep.xlsx"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // A text longer than a cell may hold is the library's error, met on addRow.
        auto w = create(target, QStringLiteral("Sheet 1"), {QStringLiteral("a")});
        QVERIFY(w);
        // 40,000 characters is more than Excel's 32,767 per cell.
        QVERIFY(!w->addRow({QString(40000, QLatin1Char('x'))}));
        QVERIFY(!w->addRow({qint64(1)}));   // the first error sticks
        auto done = w->finish();
        QVERIFY(!done);
        // The error of finish() names the target.
        QVERIFY(QString::fromStdString(done.error()).contains(target));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("keep.xlsx")});

        // A target that is a folder: the rename fails, the temporary file goes.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
        // Creation succeeds even though the target is a folder. Only the rename in finish() fails.
        auto f = create(dir.filePath(QStringLiteral("folder.xlsx")), QStringLiteral("Sheet 1"), {QStringLiteral("a")});
        QVERIFY(f);
        QVERIFY(!f->finish());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("keep.xlsx")});
    }

    // The writer refuses here in create() itself, before any row is written.
    void aReadOnlyFolderIsRefusedAtOnce()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        // Without write permission, no temporary file can be made in the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        auto w = XlsxWriter::create(dir.filePath(QStringLiteral("x.xlsx")), QStringLiteral("Sheet 1"), {QStringLiteral("a")});
        QVERIFY(!w);
        QVERIFY(QString::fromStdString(w.error()).startsWith(QStringLiteral("写入失败：")));
        // Write permission is given back before the folder is listed and removed.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(XlsxWriterTest)
#include "tst_xlsxwriter.moc"
