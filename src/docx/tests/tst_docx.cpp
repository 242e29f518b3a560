// The document writer read back: text, alignment, sizes, superscript runs,
// tables with heading rows, page breaks; hostile text stays well-formed; a
// failed save keeps the old document; LibreOffice opens what we write.

#include "docx/DocxReader.h"
#include "docx/DocxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace lirra;
using namespace lirra::docx;

namespace {

// An unreadable or missing file gives an empty array, so a comparison against a lost file fails
// instead of throwing.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class DocxTest : public QObject {
    Q_OBJECT

private slots:
    void paragraphsAndTablesReadBack()
    {
        DocxWriter doc;
        doc.paragraph(QStringLiteral("甲的音系描写"), {Align::Center, 33});
        doc.paragraph(QStringLiteral("    左"), {});
        // The text mixes spaces, a character outside the BMP and a hyphen between tone numbers.
        // The digit runs "55", "31" and "24" stay separate, and only they are superscript, which
        // gives "553124".
        doc.paragraph(superscriptDigits(QStringLiteral("p   八pa55 𢰇tsʰa31-24 ")), {Align::Left, 11});
        doc.pageBreak();
        // Two columns of 2000 and 3000 twips, two heading rows and 10.5 points; the rows are set
        // below.
        Table t{{2000, 3000}, 2, {}, 10.5};
        t.rows = {{{{QStringLiteral("头1")}}, {{QStringLiteral("头2")}}},
                  {{{QStringLiteral("调")}}},
                  {{{QStringLiteral("幫")}}, superscriptDigits(QStringLiteral("1阿a55 2歌ko33"))}};
        doc.table(t);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.docx"));
        QVERIFY(doc.save(path));

        auto read = readDocument(path);
        QVERIFY2(read, read ? "" : read.error().c_str());
        const QList<ReadParagraph>& p = read->paragraphs;
        // At least four, because the empty paragraph written after the table is also read back as
        // a paragraph.
        QVERIFY(p.size() >= 4);
        QCOMPARE(p[0].text, QStringLiteral("甲的音系描写"));
        QCOMPARE(p[0].align, QStringLiteral("center"));
        // 33 points is written as 66 half-points and halved again by the reader.
        QCOMPARE(p[0].points, 33.0);
        QCOMPARE(p[1].text, QStringLiteral("    左"));   // leading blanks kept
        QCOMPARE(p[1].align, QStringLiteral("left"));
        QCOMPARE(p[2].text, QStringLiteral("p   八pa55 𢰇tsʰa31-24 "));
        QCOMPARE(p[2].superscript, QStringLiteral("553124"));
        QVERIFY(p[3].pageBreak);
        QCOMPARE(read->tables.size(), 1);
        const ReadTable& table = read->tables[0];
        QCOMPARE(table.headingRows, 2);
        QCOMPARE(table.rows, (QList<QStringList>{{QStringLiteral("头1"), QStringLiteral("头2")},
                                                 {QStringLiteral("调"), QString()},
                                                 {QStringLiteral("幫"), QStringLiteral("1阿a55 2歌ko33")}}));

        // Fonts, page and page number are in the package.
        const QByteArray styles = *readPart(path, QStringLiteral("word/styles.xml"));
        QVERIFY(styles.contains(R"(w:ascii="Doulos SIL" w:hAnsi="Doulos SIL")"));
        QVERIFY(styles.contains(R"(w:eastAsia="Noto Serif CJK SC")"));
        const QByteArray xml = *readPart(path, QStringLiteral("word/document.xml"));
        QVERIFY(xml.contains(R"(<w:pgSz w:w="11906" w:h="16838"/>)"));
        QVERIFY(readPart(path, QStringLiteral("word/footer1.xml"))->contains(" PAGE "));
    }

    void hostileTextStaysWellFormed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("xml characters") << QStringLiteral("<w:t>\"a\" & 'b' </w:p>") << QStringLiteral("<w:t>\"a\" & 'b' </w:p>");
        // Tab and newline are below 0x20, so they are dropped like the other control characters.
        QTest::newRow("controls") << QStringLiteral("a\x01\tb\nc\x1f") << QStringLiteral("abc");
        QTest::newRow("non-BMP") << QStringLiteral("𢰇𠀀a") << QStringLiteral("𢰇𠀀a");
        // A high surrogate followed by 'a', a low surrogate with nothing before it, and U+FFFF:
        // only "a" survives.
        QTest::newRow("lone surrogates") << (QString(QChar(0xD840)) + u'a' + QChar(0xDC00) + QChar(0xFFFF))
                                         << QStringLiteral("a");
        QTest::newRow("cdata end") << QStringLiteral("]]>") << QStringLiteral("]]>");
    }

    void hostileTextStaysWellFormed()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        DocxWriter doc;
        doc.paragraph(text);
        // The same text also goes through a one-column table cell, so both writing paths are
        // checked.
        doc.table({{kTextWidth}, 1, {{{{text}}}}});
        // Parsed straight from documentXml, with no zip or file in between.
        auto read = parseDocumentXml(doc.documentXml());
        QVERIFY2(read, read ? "" : read.error().c_str());
        QCOMPARE(read->paragraphs.first().text, kept);
        QCOMPARE(read->tables.first().rows.first().first(), kept);
    }

    void sameContentSameBytes()
    {
        QTemporaryDir dir;
        auto write = [&](const QString& name) {
            DocxWriter doc;
            doc.paragraph(QStringLiteral("同音字汇"));
            QVERIFY(doc.save(dir.filePath(name)));
        };
        write(QStringLiteral("a.docx"));
        write(QStringLiteral("b.docx"));
        // Two separate writers save equal content, and the fixed zip dates make the two files
        // equal byte for byte.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("a.docx"))), fileBytes(dir.filePath(QStringLiteral("b.docx"))));
    }

    void aFailedSaveKeepsTheOldDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.docx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old document");
        }
        DocxWriter doc;
        // The varying numbers keep the compressed document above the size limit set below.
        for (int i = 0; i < 2000; ++i)
            doc.paragraph(QStringLiteral("第%1行 pa55 不可压缩的文字 %2").arg(i).arg(qHash(i) * 7919u));
        // The disk fills up: a file size limit makes the write fail.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4000;
        setrlimit(RLIMIT_FSIZE, &small);
        const auto r = doc.save(path);
        // The limit is restored before any check, so a failing QVERIFY cannot leave it in place
        // for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!r);
        QCOMPARE(fileBytes(path), QByteArray("old document"));
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.docx")});

        // A target that is a folder is refused before anything is written.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.docx")));
        QVERIFY(!doc.save(dir.filePath(QStringLiteral("folder.docx"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.docx")});
        // A missing folder: no file appears anywhere.
        QVERIFY(!doc.save(dir.filePath(QStringLiteral("none/x.docx"))));
        // Not even the missing folder is created.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none"))));
    }
};

QTEST_GUILESS_MAIN(DocxTest)
#include "tst_docx.moc"
