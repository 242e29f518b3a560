// The Access reader on a real Jet 4 file, and on damaged copies of it: these
// must come back as "unreadable", never as a crash or a hang of the program.

#include "sites/MdbDatabase.h"
#include "sites/OldDatabase.h"
#include "sites/SiteConversion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace lirra::sites;

namespace {

// The fixture, unpacked into `dir` (under `folder` when given).
QString fruitMdb(const QTemporaryDir& dir, const QString& folder = QString())
{
    if (!folder.isEmpty())
        QDir(dir.path()).mkpath(folder);
    const QString path = dir.filePath(folder.isEmpty() ? QStringLiteral("fruit.mdb") : folder + QStringLiteral("/fruit.mdb"));
    QProcess gunzip;
    gunzip.setStandardOutputFile(path);
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(LIRRA_SITES_FIXTURES "/fruit.mdb.gz")});
    if (!gunzip.waitForFinished(60000) || gunzip.exitCode() != 0)
        qFatal("gunzip");
    return path;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("write");
    return f.fileName();
}

} // namespace

class MdbTest : public QObject {
    Q_OBJECT

private slots:
    void readsARealAccessFile()
    {
        QTemporaryDir dir;
        // The format is told by the content: a folder named like a first-release file does not matter.
        auto db = openOldDatabase(fruitMdb(dir, QStringLiteral("a.abs.d")));
        QVERIFY2(db, db ? "" : db.error().c_str());
        QCOMPARE((*db)->kind(), OldDatabase::Kind::Access);
        const QStringList tables = (*db)->tables();
        QCOMPARE(tables.size(), 5);
        QVERIFY(tables.contains(QStringLiteral("Muffin/Bread")));
        auto fruit = (*db)->table(QStringLiteral("fruit"));   // found without regard to case
        QVERIFY(fruit);
        QCOMPARE(fruit->name, QStringLiteral("Fruit"));
        QCOMPARE(fruit->rows.size(), 37);
        QCOMPARE(fruit->columns.size(), 11);
        const QVariantList& first = fruit->rows.first();
        QCOMPARE(first.at(0).toString(), QStringLiteral("Apple"));
        QVariantList numbers;
        for (int c = 1; c < 11; ++c)
            numbers << first.at(c).toLongLong();
        QCOMPARE(numbers, (QVariantList{2, 0, 0, 12, 2, 15, 0, 0, 0, 0}));
        // Empty cells stay NULL, not 0.
        bool sawNull = false;
        for (const QVariantList& row : fruit->rows)
            for (const QVariant& v : row)
                sawNull = sawNull || v.isNull();
        QVERIFY(sawNull);
        // It has no site register, so there is nothing to convert.
        QCOMPARE(QString::fromStdString(listOldSites(**db).error()), convert_text::kNoRegistry);
    }

    void damagedFilesAreUnreadable_data()
    {
        QTest::addColumn<int>("keep");   // bytes of the real file kept; 0: random bytes under a Jet header
        for (int keep : {2048, 4096 * 3, 4096 * 20, 4096 * 100, 0})
            QTest::newRow(qPrintable(QString::number(keep))) << keep;
    }
    void damagedFilesAreUnreadable()
    {
        QFETCH(int, keep);
        QTemporaryDir dir;
        QFile real(fruitMdb(dir));
        QVERIFY(real.open(QIODevice::ReadOnly));
        QByteArray bytes = real.readAll();
        if (keep > 0) {
            bytes.truncate(keep);
        } else {
            QRandomGenerator rng(20261214);
            for (qsizetype i = 0x100; i < bytes.size(); ++i)
                bytes[i] = char(rng.bounded(256));
        }
        const QString path = write(dir, QStringLiteral("broken.mdb"), bytes);
        auto db = openOldDatabase(path);
        if (db) {
            // libmdb may accept a damaged file and find nothing in it; what it
            // finds must then be harmless.
            QVERIFY(!listOldSites(**db));
            return;
        }
        QCOMPARE(QString::fromStdString(db.error()), old_text::unreadable(QStringLiteral("broken.mdb")));
    }

    void aHangingReadIsCutOff()
    {
        // A time limit of nothing stands for a reader that never returns.
        QTemporaryDir dir;
        auto r = readMdbDatabase(fruitMdb(dir), MdbLimits{0, 1 << 30});
        QVERIFY(!r);
        auto big = readMdbDatabase(fruitMdb(dir), MdbLimits{60000, 16});
        QVERIFY(!big);
    }
};

int runMdbTests(int argc, char** argv)
{
    MdbTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mdb.moc"
