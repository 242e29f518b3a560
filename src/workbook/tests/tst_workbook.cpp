// Reading word lists from Excel workbooks: sheet lists, cell text, the table
// shape, and every kind of file that must be refused with a message instead of
// a crash. The workbooks are written in initTestCase by fixtures/make_workbooks.py.

#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace lirra::workbook;

namespace {
QStringList row(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out;
}
} // namespace

class WorkbookTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString at(const QString& name) const { return dir_.filePath(name); }

    // The error of opening the file and reading the sheet, or "" when both work.
    QString errorOf(const QString& file, const QString& sheet, const Limits& limits = {}) const
    {
        auto book = Workbook::open(at(file), limits);
        if (!book)
            return QString::fromStdString(book.error());
        auto s = book->sheet(sheet.isEmpty() ? book->sheetNames().value(0) : sheet);
        return s ? QString() : QString::fromStdString(s.error());
    }

    Sheet read(const QString& file, const QString& sheet) const
    {
        auto book = Workbook::open(at(file));
        if (!book)
            qFatal("%s: %s", qPrintable(file), book.error().c_str());
        auto s = book->sheet(sheet);
        if (!s)
            qFatal("%s/%s: %s", qPrintable(file), qPrintable(sheet), s.error().c_str());
        return *s;
    }

    // A figure of /proc/self/status in kB (VmHWM: the peak resident memory).
    static qint64 memoryKb(const char* field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(QByteArray(field) + ':'))
                return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QProcess python;
        python.start(QStringLiteral(LIRRA_PYTHON),
                     {QStringLiteral(LIRRA_WORKBOOK_FIXTURES "/make_workbooks.py"), dir_.path()});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QVERIFY(QFile::copy(at("words.xlsx"), at("xlsx-named.xls")));
        QVERIFY(QFile::copy(QStringLiteral(LIRRA_WORKBOOK_FIXTURES "/freexl-segfault.xls"), at("segfault.xls")));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("语料 目录")));
        QVERIFY(QFile::copy(at("words.xls"), at("语料 目录/字表.xls")));
        QCOMPARE(::mkfifo(QFile::encodeName(at("fifo.xlsx")).constData(), 0600), 0);
        QVERIFY(QFile::copy(at("words.xlsx"), at("语料 目录/字表.xlsx")));
    }

    void sheetsAreListedInWorkbookOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Workbook::Format>("format");
        const QStringList words = row({"Zeta", "词表", "Alpha", "空"});
        QTest::newRow("xls") << "words.xls" << words << Workbook::Format::Xls;
        QTest::newRow("xlsx") << "words.xlsx" << words << Workbook::Format::Xlsx;
        QTest::newRow("xlsx named .xls") << "xlsx-named.xls" << words << Workbook::Format::Xlsx;
        QTest::newRow("xls, Chinese path") << "语料 目录/字表.xls" << words << Workbook::Format::Xls;
        QTest::newRow("xlsx, Chinese path") << "语料 目录/字表.xlsx" << words << Workbook::Format::Xlsx;
        QTest::newRow("chart sheet left out") << "handmade.xlsx" << row({"列表", "Another"}) << Workbook::Format::Xlsx;
    }
    void sheetsAreListedInWorkbookOrder()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(Workbook::Format, format);
        auto book = Workbook::open(at(file));
        QVERIFY2(book, book ? "" : book.error().c_str());
        QCOMPARE(book->sheetNames(), names);
        QCOMPARE(book->format(), format);
    }

    // Numbers as written, text ids, blanks, quotes, tabs, line breaks and
    // characters beyond the BMP; F-names for blank headers; trailing formatted
    // but empty rows gone, the empty row inside the list kept.
    void wordListReadsAsTheUserTypedIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "words.xls";
        QTest::newRow("xlsx") << "words.xlsx";
    }
    void wordListReadsAsTheUserTypedIt()
    {
        QFETCH(QString, file);
        const Sheet s = read(file, QStringLiteral("词表"));
        QCOMPARE(s.name, QStringLiteral("词表"));
        QCOMPARE(s.header, row({"id", "字项", "F3", "义项", "PH", "F6"}));
        const QList<QStringList> rows{
            row({"12", "天", "", "天空", "tʰiɛn⁵⁵", "x"}),
            row({"a1", "say \"hi\"", "", "tab\there", "line1\nline2", ""}),
            row({"", "", "", "", "", ""}),
            row({"3.25", "𠀀", "", "non-BMP 𠀀𪚥", "", ""}),
            row({"-7", "123456789012", "0.3", "", "", ""}),
        };
        QCOMPARE(s.rows, rows);
    }

    void datesAndBooleansReadAsText()
    {
        const Sheet xls = read(QStringLiteral("words.xls"), QStringLiteral("alpha"));  // any case
        QCOMPARE(xls.name, QStringLiteral("Alpha"));
        QCOMPARE(xls.rows, QList<QStringList>{row({"2024/3/5", "2024/3/5 7:08:09"})});

        const Sheet xlsx = read(QStringLiteral("words.xlsx"), QStringLiteral("Alpha"));
        QCOMPARE(xlsx.header, row({"日期", "时间", "是否"}));
        const QList<QStringList> rows{row({"2024/3/5", "2024/3/5 7:08:09", "TRUE"}), row({"", "", "FALSE"})};
        QCOMPARE(xlsx.rows, rows);
    }

    // What openpyxl never writes: inline and rich text (phonetic guide left out),
    // escaped characters, cells and rows placed without references, error cells,
    // formula results, the 1904 date system with built-in and custom date
    // formats, a non-date custom format, an absolute part name.
    void handwrittenPackageReadsLikeExcel()
    {
        const Sheet s = read(QStringLiteral("handmade.xlsx"), QStringLiteral("列表"));
        QCOMPARE(s.header, row({"id", "字 项", "F3", "义项"}));
        const QList<QStringList> rows{
            row({"7", "甲乙", "", "cr\rlf"}),
            row({"", "", "", ""}),
            row({"", "TRUE", "FALSE", ""}),
            row({"1904/1/1", "1904/1/2", "1.5", "idx"}),
            row({"1e+20", "-0.000123", "1904/1/2 6:00:00", ""}),
        };
        QCOMPARE(s.rows, rows);

        // The header is the first row with anything in it.
        const Sheet other = read(QStringLiteral("handmade.xlsx"), QStringLiteral("Another"));
        QCOMPARE(other.header, row({"F1", "only", "F3"}));
        QCOMPARE(other.rows, QList<QStringList>{row({"", "", "1"})});
    }

    void badFilesAreRefusedWithTheirMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");
        const QString small = QStringLiteral("1 MB limit");  // read with a smaller limit
        QTest::newRow("missing file") << "nope.xls" << "" << "无法打开文件“nope.xls”";
        QTest::newRow("folder") << "." << "" << "无法打开文件";
        QTest::newRow("FIFO") << "fifo.xlsx" << "" << "无法打开文件“fifo.xlsx”";
        QTest::newRow("random bytes") << "random.xls" << "" << "文件“random.xls”不是 Excel 工作簿";
        QTest::newRow("text file named .xls") << "list.xls" << "" << "不是 Excel 工作簿";
        QTest::newRow("zip of something else") << "archive.xlsx" << "" << "不是 Excel 工作簿";
        QTest::newRow("encrypted xls") << "encrypted.xls" << "" << "工作簿“encrypted.xls”设有密码保护";
        QTest::newRow("encrypted xlsx") << "encrypted.xlsx" << "" << "设有密码保护";
        QTest::newRow("truncated xls") << "truncated.xls" << "" << "工作簿“truncated.xls”已损坏";
        QTest::newRow("truncated xlsx") << "truncated.xlsx" << "" << "已损坏";
        // A damaged list on which FreeXL dereferences a wild pointer: the reader
        // must survive it.
        QTest::newRow("xls that crashes FreeXL") << "segfault.xls" << "" << "工作簿“segfault.xls”已损坏";
        QTest::newRow("damaged sheet data") << "damaged.xlsx" << "词表" << "工作表“词表”已损坏";
        QTest::newRow("no sheets") << "nosheets.xlsx" << "" << "没有工作表";
        QTest::newRow("no such sheet") << "words.xlsx" << "Nope" << "没有名为“Nope”的工作表";
        QTest::newRow("empty sheet xls") << "words.xls" << "空" << "工作表“空”是空的";
        QTest::newRow("empty sheet xlsx") << "words.xlsx" << "空" << "工作表“空”是空的";
        QTest::newRow("header only xls") << "words.xls" << "Zeta" << "工作表“Zeta”只有标题行";
        QTest::newRow("header only xlsx") << "words.xlsx" << "Zeta" << "只有标题行";
        QTest::newRow("far corner xls") << "corner.xls" << "" << "工作表“s”过大（超过 5000000 个单元格）";
        QTest::newRow("far corner xlsx") << "corner.xlsx" << "" << "过大";
        QTest::newRow("beyond Excel's columns") << "beyond.xlsx" << "" << "过大";
        QTest::newRow("zip bomb") << "bomb.xlsx" << small << "数据过大（解压后超过 1 MB）";
        // minizip stops at the declared size, so the part then fails its CRC check.
        QTest::newRow("zip bomb hiding its size") << "bomb-hidden.xlsx" << "" << "工作表“s”已损坏";
    }
    void badFilesAreRefusedWithTheirMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        Limits limits;
        if (sheet == QStringLiteral("1 MB limit")) {
            limits.maxPartBytes = 1024 * 1024;
            sheet.clear();
            QCOMPARE(errorOf(file, sheet), QString());  // only the limit refuses it
        }
        const QString error = errorOf(file, sheet, limits);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // A refused sheet is refused before its table is built: a cell in the last
    // column must not cost a full row of 16,384 slots (400 rows of them took
    // 150 MB before they were refused).
    void wideSheetIsRefusedWithoutBuildingIt()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            QSKIP("the kernel does not let the peak memory be reset");
        clear.close();
        const qint64 before = memoryKb("VmHWM");
        const QString error = errorOf(QStringLiteral("wide.xlsx"), QString());
        QVERIFY2(error.contains(QStringLiteral("过大")), qPrintable(error));
        const qint64 grownKb = memoryKb("VmHWM") - before;
        QVERIFY2(grownKb < 30 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grownKb)));
    }

    void tenThousandRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "big.xls";
        QTest::newRow("xlsx, inline text") << "big.xlsx";
        QTest::newRow("xlsx, shared strings") << "big-shared.xlsx";
    }
    void tenThousandRows()
    {
        QFETCH(QString, file);
        const Sheet s = read(file, QStringLiteral("big"));
        QCOMPARE(s.header, row({"id", "字项", "义项", "PH", "MidIni", "MidYun", "备注", "zx"}));
        QCOMPARE(s.rows.size(), 10000);
        QCOMPARE(s.rows.first(), row({"1", "字1", "义项1", "pʰa11", "帮", "歌", "备注 1", "0.5"}));
        QCOMPARE(s.rows.last(), row({"10000", "字10000", "义项10000", "pʰa20", "帮", "歌", "备注 10000", "5000"}));
    }
};

QTEST_GUILESS_MAIN(WorkbookTest)
#include "tst_workbook.moc"
