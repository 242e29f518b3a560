// Sites as a whole: names, creation, speaker data, deletion, renaming, new entries.

#include "phonology/C_CheckCutSYD.h"
#include "phonology/Correction.h"
#include "sites/tests/SitesFixture.h"

#include "base/comm/RecordingPaths.h"
#include "sites/AddEntry.h"
#include "sites/GisAreas.h"
#include "sites/SiteNames.h"
#include "store/SiteMapPoints.h"
#include "store/SqlText.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace lirra;
using namespace lirra::sites;
using lirra::testing::SitesFixture;

// Each slot builds its own SitesFixture, so no site, table or folder carries over from one test to
// another.
class SiteTest : public QObject {
    Q_OBJECT

private slots:
    // The error column holds a piece of the expected message, or is empty when the name must be
    // accepted; the fixture holds a site named abc.
    void siteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");   // empty: accepted
        QTest::newRow("plain") << "村3" << "";
        QTest::newRow("leading digit") << "3村" << site_text::kLeadingDigit;
        QTest::newRow("blank") << "  " << site_text::kNameBlank;
        // Refused because the fixture's "abc" differs only in case.
        QTest::newRow("duplicate, other case") << "ABC" << site_text::kNameExists;
        // "sy" followed by the existing site name abc is refused, with a message that mentions sy.
        QTest::newRow("twin of a site's syllable table") << "syabc" << "sy";
        QTest::newRow("reserved table") << "errlog" << "保留";
        QTest::newRow("sqlite internal") << "sqlite_master" << "保留";
        QTest::newRow("slash") << "a/b" << "不能包含";
        QTest::newRow("quote") << "a\"b" << "不能包含";
        // The empty error here does not mean accepted: siteNames() checks ".." separately and
        // requires a refusal.
        QTest::newRow("dot dot") << ".." << "";
        // Semicolons, a DROP statement and SQL keywords are all accepted as names.
        QTest::newRow("semicolon and keywords") << "x;DROP TABLE yuyandian" << "";
        QTest::newRow("SQL keyword") << "select" << "";
        // 300 characters is refused as too long.
        QTest::newRow("300 characters") << QString(300, QChar(0x6751)) << "太长";
        // Invisible characters refused like the C0 controls: a name must look like what it is.
        QTest::newRow("C0 control") << QStringLiteral("a\x01b") << "文件夹名";
        QTest::newRow("DEL") << QStringLiteral("a\x7f" "b") << "不可见";
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << "不可见";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "不可见";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "不可见";
        QTest::newRow("leading byte order mark") << QStringLiteral("\ufeff西关") << "不可见";
    }
    void siteNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        SitesFixture f;
        f.create(QStringLiteral("abc"));
        auto r = validateSiteName(f.core->data(), name);
        // ".." must be refused, whatever the message.
        if (name == QLatin1String(".."))
            QVERIFY(!r);   // never a folder name
        else if (error.isEmpty())
            QVERIFY2(r, r ? "" : r.error().c_str());
        else
            QVERIFY2(!r && QString::fromStdString(r.error()).contains(error), r ? "accepted" : r.error().c_str());
    }

    void newSiteNameIsNormalisedAndCreatedWhole()
    {
        SitesFixture f;
        // Leading and inner spaces and the hyphen all become underscores: " a-b c" gives "_a_b_c".
        QCOMPARE(normalizeNewSiteName(QStringLiteral(" a-b c")), QStringLiteral("_a_b_c"));
        const QString name = f.create(QStringLiteral(" a-b c"));
        QCOMPARE(name, QStringLiteral("_a_b_c"));
        QCOMPARE(f.core->state().CurrentSiteName, name);
        QVERIFY(f.core->state().SiteExists);
        // Creating the site also makes its folder under data/.
        QVERIFY(QFileInfo(f.home() + QStringLiteral("data/_a_b_c")).isDir());
        // The first site gets register ID 1.
        QCOMPARE(f.count(QStringLiteral("SELECT ID FROM yuyandian WHERE YYDName = ?"), {name}), 1);
        // The new register row has YXNum 0.
        QCOMPARE(f.count(QStringLiteral("SELECT YXNum FROM yuyandian")), 0);
        QCOMPARE(f.core->data().scalar(QStringLiteral("SELECT GISAreaID FROM yuyandian"))->toString(), QStringLiteral("440103"));
        // A name that needs no change comes back as given, and the second site gets register ID 2.
        QCOMPARE(*createSite(*f.core, SitesFixture::speaker(QStringLiteral("second"))), QStringLiteral("second"));
        QCOMPARE(f.count(QStringLiteral("SELECT ID FROM yuyandian WHERE YYDName = 'second'")), 2);
    }

    void newSiteFormChecksInOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("speaker") << "speaker" << site_text::kSpeakerBlank;
        QTest::newRow("job") << "job" << site_text::kJobBlank;
        QTest::newRow("tel") << "tel" << site_text::kTelBlank;
        QTest::newRow("county") << "county" << site_text::kLocationIncomplete;
    }
    // Each case blanks one field of otherwise valid data, expects that field's message and expects
    // no register row to be written.
    void newSiteFormChecksInOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        SitesFixture f;
        SpeakerData d = SitesFixture::speaker(QStringLiteral("x"));
        if (field == QLatin1String("speaker")) d.speaker.clear();
        // A job of a single space counts as blank.
        if (field == QLatin1String("job")) d.job = QStringLiteral(" ");
        if (field == QLatin1String("tel")) d.tel.clear();
        if (field == QLatin1String("county")) d.county.clear();
        auto r = createSite(*f.core, d);
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), message);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian")), 0);
    }

    void speakerDataRoundTrip()
    {
        SitesFixture f;
        f.create(QStringLiteral("abc"));
        // The fixture's speaker is 张三.
        SpeakerData d = *readSpeakerData(f.core->data(), QStringLiteral("abc"));
        QCOMPARE(d.speaker, QStringLiteral("张三"));
        d.speaker = QStringLiteral("李四");
        d.sex = QStringLiteral("女");
        // formatBirthday writes no leading zeros, 1955/3/7, while parseBirthday also reads the
        // zero-padded 1955-03-07.
        d.birthday = formatBirthday(QDate(1955, 3, 7));
        QVERIFY(updateSpeakerData(*f.core, QStringLiteral("abc"), d));
        const SpeakerData back = *readSpeakerData(f.core->data(), QStringLiteral("abc"));
        QCOMPARE(back.speaker, QStringLiteral("李四"));
        QCOMPARE(back.sex, QStringLiteral("女"));
        QCOMPARE(back.birthday, QStringLiteral("1955/3/7"));
        QCOMPARE(parseBirthday(QStringLiteral("1955-03-07")), QDate(1955, 3, 7));
    }

    void deleteRefusesTheCurrentSiteAndKeepsFolders()
    {
        SitesFixture f;
        f.create(QStringLiteral("old"));
        QVERIFY(f.core->data().exec(QStringLiteral("CREATE TABLE syold (ID INTEGER)")));
        f.create(QStringLiteral("cur"));
        // "cur" was created last, so it is the current site and cannot be deleted.
        auto r = deleteSite(*f.core, QStringLiteral("cur"));
        QCOMPARE(QString::fromStdString(r.error()), site_text::kDeleteCurrent);
        auto kept = deleteSite(*f.core, QStringLiteral("old"));
        QVERIFY(kept);
        // Deleting returns the site's folder in native separators; that folder stays on disk.
        QCOMPARE(*kept, QDir::toNativeSeparators(f.home() + QStringLiteral("data/old")));
        QVERIFY(!f.core->data().tablePresent(QStringLiteral("old")));
        // The site's sy table is dropped along with its word table.
        QVERIFY(!f.core->data().tablePresent(QStringLiteral("syold")));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian")), 1);
        QVERIFY(QFileInfo(f.home() + QStringLiteral("data/old")).isDir());
        // Creating a new word table named "old" succeeds, so the deleted table's index names were
        // released.
        QVERIFY(f.core->data().createWordTable(QStringLiteral("old")));   // its index names are free again
    }

    // A map point belongs to the site's number: it follows a rename, goes with
    // a delete, and a new site given the freed number starts without one.
    void mapPointsFollowTheSite()
    {
        SitesFixture f;
        for (const char* name : {"甲", "乙", "丙"})
            f.create(QString::fromUtf8(name));
        QVERIFY(f.core->switchSite(QStringLiteral("甲")));
        store::SiteMapPoints points(f.core->data());
        // With no point table yet, all() returns an empty list rather than an error.
        QVERIFY(points.all()->isEmpty());   // no table yet
        QVERIFY(points.place(QStringLiteral("丙"), 116.1, 24.3));
        QVERIFY(points.place(QStringLiteral("乙"), 113.0, 23.0));
        // Placing 乙 again moves its point instead of adding a second one.
        QVERIFY(points.place(QStringLiteral("乙"), 113.6, 24.8));   // moved
        QCOMPARE(QString::fromStdString(points.place(QStringLiteral("丁"), 113, 23).error()),
                 store::unknownSiteMessage(QStringLiteral("丁")));
        // A longitude of 200 is refused.
        QVERIFY(!points.place(QStringLiteral("乙"), 200, 23));
        // Formats each point as "site lon lat" in the order all() returns them.
        auto sites = [&] {
            QStringList out;
            const auto all = points.all();   // held: a loop over *points.all() would read a destroyed list
            for (const store::SiteMapPoint& p : *all)
                out << QStringLiteral("%1 %2 %3").arg(p.site).arg(p.lon).arg(p.lat);
            return out;
        };
        QCOMPARE(sites(), (QStringList{QStringLiteral("乙 113.6 24.8"), QStringLiteral("丙 116.1 24.3")}));

        // The point keeps its position and takes the new name 戊.
        QVERIFY(renameSite(*f.core, QStringLiteral("乙"), QStringLiteral("戊")));
        QCOMPARE(sites(), (QStringList{QStringLiteral("戊 113.6 24.8"), QStringLiteral("丙 116.1 24.3")}));
        // 丙 holds the highest number; a row an older release deleted leaves its
        // point behind, and the next new site is given that number.
        const int number = *store::SiteRegister(f.core->data()).siteId(QStringLiteral("丙"));
        QVERIFY(f.core->data().exec(QStringLiteral("DELETE FROM yuyandian WHERE ID = ?"), {number}));
        f.create(QStringLiteral("己"));
        // 己 is given 丙's freed number, and 丙's stale point no longer shows.
        QCOMPARE(*store::SiteRegister(f.core->data()).siteId(QStringLiteral("己")), number);
        QCOMPARE(sites(), QStringList{QStringLiteral("戊 113.6 24.8")});

        // Deleting 戊 removes its point; the table remains, with no rows.
        QVERIFY(deleteSite(*f.core, QStringLiteral("戊")));
        QVERIFY(sites().isEmpty());
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM SiteMapPoint")), 0);
        // The lower-case name is still recognised as a system table name.
        QVERIFY(store::isSystemTableName(QStringLiteral("sitemappoint")));
    }

    void renameMovesTablesIndexesAndRecordings()
    {
        SitesFixture f;
        f.create(QStringLiteral("keep"));
        f.create(QStringLiteral("axb"));
        auto& dm = f.core->data();
        // A site made by an older release may still carry a "-" in its name.
        QVERIFY(dm.exec(QStringLiteral("UPDATE yuyandian SET YYDName = 'a-b' WHERE YYDName = 'axb'")));
        QVERIFY(dm.exec(QStringLiteral("ALTER TABLE axb RENAME TO \"a-b\"")));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE \"sya-b\" (ID INTEGER)")));
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO \"a-b\" (ID, Notes, RecNo) VALUES (5, '天', 5)")));
        QVERIFY(QDir(f.home()).rename(QStringLiteral("data/axb"), QStringLiteral("data/a-b")));
        // The recording path of item 天 with RecNo 5 under the old name; an empty file is created
        // there.
        const QString rec = *comm::MakeRecName(f.home(), QStringLiteral("a-b"), QStringLiteral("天"), 5);
        QDir().mkpath(QFileInfo(rec).path());
        QFile file(rec);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The entry's picture sits in a bucket of the picture folder, also named after the site.
        QVERIFY(QDir().mkpath(f.home() + QStringLiteral("data/a-b/pic/a-b01")));
        QFile picture(f.home() + QStringLiteral("data/a-b/pic/a-b01/00005天.jpg"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();
        // a-b is made current so the rename must also change CurrentSiteName.
        QVERIFY(f.core->switchSite(QStringLiteral("a-b")));

        auto r = renameSite(*f.core, QStringLiteral("a-b"), QStringLiteral("a-b2"));
        QVERIFY2(r, r ? "" : r.error().c_str());
        // The new name is normalised as well: "a-b2" becomes "a_b2".
        QCOMPARE(*r, QStringLiteral("a_b2"));
        QVERIFY(dm.tablePresent(QStringLiteral("a_b2")));
        QVERIFY(dm.tablePresent(QStringLiteral("sya_b2")));
        QVERIFY(!dm.tablePresent(QStringLiteral("a-b")));
        // The RecNo index exists on the renamed table.
        QVERIFY(dm.indexPresent(QStringLiteral("a_b2"), QStringLiteral("RecNo")));
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("a_b2"));
        // The recording is found under the new name, at the path MakeRecName gives for it.
        QCOMPARE(comm::findRecording(f.home(), QStringLiteral("a_b2"), QStringLiteral("天"), 5),
                 *comm::MakeRecName(f.home(), QStringLiteral("a_b2"), QStringLiteral("天"), 5));
        // The picture bucket a-b01 becomes a_b201, with its file inside.
        QVERIFY(QFileInfo::exists(f.home() + QStringLiteral("data/a_b2/pic/a_b201/00005天.jpg")));
        QVERIFY(dm.createWordTable(QStringLiteral("a-b")));   // the old index names were given up
    }

    void undoJournalFollowsRenameAndGoesWithDelete()
    {
        SitesFixture f;
        f.create(QStringLiteral("keep"));
        f.create(QStringLiteral("甲"));
        auto& dm = f.core->data();
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO \"甲\" (ID, Phrase, Notes, PH, RecNo) VALUES (1, '天', '天', 'tʰin55', 1)")));
        // The site is cut before the correction is applied.
        QVERIFY(phonology::CheckCutSYD(dm, QStringLiteral("甲")).segmentSite());
        using phonology::CheckKind;
        // The correction changes the initial tʰ into t.
        phonology::CorrectionRequest request{.kind = CheckKind::Initial, .from = QStringLiteral("tʰ"), .to = QStringLiteral("t")};
        QVERIFY(phonology::Correction(dm, QStringLiteral("甲")).modifyElement(request));

        // Renamed, the site's last correction can still be undone.
        QVERIFY(renameSite(*f.core, QStringLiteral("甲"), QStringLiteral("乙")));
        // After the rename, undoing under the new name restores tʰin55.
        auto undone = phonology::Correction(dm, QStringLiteral("乙")).undoLast();
        QVERIFY2(undone, undone ? "" : undone.error().c_str());
        QCOMPARE(*dm.scalar(QStringLiteral("SELECT PH FROM \"乙\" WHERE ID = 1")), QVariant(QStringLiteral("tʰin55")));

        // Deleted, it leaves no journal behind for a later site of that name.
        QVERIFY(phonology::Correction(dm, QStringLiteral("乙")).modifyElement(request));
        // Switches away first, because the current site cannot be deleted.
        QVERIFY(f.core->switchSite(QStringLiteral("keep")));
        QVERIFY(deleteSite(*f.core, QStringLiteral("乙")));
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM UndoJournal WHERE Site = ?"), {QStringLiteral("乙")})->toInt(), 0);
    }

    void renameRefusals()
    {
        SitesFixture f;
        f.create(QStringLiteral("one"));
        f.create(QStringLiteral("two"));
        QCOMPARE(QString::fromStdString(renameSite(*f.core, QStringLiteral("one"), QStringLiteral(" ")).error()),
                 site_text::kRenameBlank);
        // "TWO" clashes with "two" regardless of case.
        QCOMPARE(QString::fromStdString(renameSite(*f.core, QStringLiteral("one"), QStringLiteral("TWO")).error()),
                 site_text::kNameExists);
        QDir().mkpath(f.home() + QStringLiteral("data/three"));   // left by a deleted site
        // The existing folder data/three blocks the rename, and the table "one" stays.
        QVERIFY(!renameSite(*f.core, QStringLiteral("one"), QStringLiteral("three")));
        QVERIFY(f.core->data().tablePresent(QStringLiteral("one")));
        QVERIFY(renameSite(*f.core, QStringLiteral("one"), QStringLiteral("ONE")));   // case only
        QVERIFY(f.core->data().tablePresent(QStringLiteral("ONE")));
        // Asking for "one" finds the table and returns its stored name, "ONE".
        QCOMPARE(f.core->data().storedTableName(QStringLiteral("one")), QStringLiteral("ONE"));
    }

    void renameThatCannotMoveAFolderChangesNothing()
    {
        SitesFixture f;
        f.create(QStringLiteral("src"));
        // Two bucket folders that the rename must move to dst01 and dst02.
        QDir().mkpath(f.home() + QStringLiteral("data/src/src01"));
        QDir().mkpath(f.home() + QStringLiteral("data/src/src02"));
        // A file where the second bucket's new name belongs: that move fails.
        QFile blocker(f.home() + QStringLiteral("data/src/dst02"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        // The rename fails at the second bucket and changes nothing: the table, the register row,
        // both buckets and the current site all stay as they were.
        auto r = renameSite(*f.core, QStringLiteral("src"), QStringLiteral("dst"));
        QVERIFY(!r);
        QVERIFY(QString::fromStdString(r.error()).contains(QStringLiteral("语言点未改名")));
        QVERIFY(f.core->data().tablePresent(QStringLiteral("src")));
        QVERIFY(!f.core->data().tablePresent(QStringLiteral("dst")));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian WHERE YYDName = 'src'")), 1);
        QVERIFY(QFileInfo(f.home() + QStringLiteral("data/src/src01")).isDir());   // moved back
        QVERIFY(QFileInfo(f.home() + QStringLiteral("data/src/src02")).isDir());
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("src"));
    }

    void areaCascade()
    {
        SitesFixture f;
        auto& dm = f.core->data();
        // In the fixture's area data 广东省 has id 44, one city, and under that city an area coded
        // 440103.
        const Area province = *findArea(dm, QStringLiteral("广东省"));
        QCOMPARE(province.id, QStringLiteral("44"));
        const auto cities = *childAreas(dm, province.id);
        QCOMPARE(cities.size(), 1);
        QCOMPARE((*childAreas(dm, cities[0].id)).value(0).code, QStringLiteral("440103"));
        // An unknown name gives an Area with an empty id, not an error.
        QVERIFY(findArea(dm, QStringLiteral("重庆省"))->id.isEmpty());
        QVERIFY(childAreas(dm, QString())->isEmpty());   // no province: no top-level rows listed
        QVERIFY(provinceNames().contains(QStringLiteral("重庆市")));
        // Exactly 31 province names, 重庆市 among them.
        QCOMPARE(provinceNames().size(), 31);
    }

    void addEntryShiftsTheOrder()
    {
        SitesFixture f;
        f.create(QStringLiteral("abc"));
        auto& dm = f.core->data();
        // Ten rows: ID i*10, RecNo i and YXNum i, so ID 100 is the largest ID and RecNo 10 is the
        // last.
        for (int i = 1; i <= 10; ++i)
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO abc (ID, RecNo, YXNum) VALUES (?, ?, ?)"), {i * 10, i, i}));
        // The sy table must get a row for the new entry as well.
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE syabc (ID INTEGER, phrase TEXT, notes TEXT)")));
        // The entry with RecNo 5 has ID 50; the largest ID (100) sits at the end.
        auto r = addEntryAfter(*f.core, QStringLiteral("abc"), 50, QStringLiteral("天"), QStringLiteral("天\t空"));
        QVERIFY(r);
        // The new ID is the largest ID plus one, 100 + 1 = 101, and its RecNo 6 follows the
        // anchor's 5.
        QCOMPARE(r->id, qint64(101));
        QCOMPARE(r->recNo, qint64(6));
        // RecNos from 6 on move up by one (ID 60 goes from 6 to 7, ID 100 from 10 to 11), while ID
        // 40 keeps 4.
        QCOMPARE(f.count(QStringLiteral("SELECT RecNo FROM abc WHERE ID = 60")), 7);
        QCOMPARE(f.count(QStringLiteral("SELECT RecNo FROM abc WHERE ID = 100")), 11);
        QCOMPARE(f.count(QStringLiteral("SELECT RecNo FROM abc WHERE ID = 40")), 4);
        // The new entry takes YXNum 5, the same as the entry it follows.
        QCOMPARE(f.count(QStringLiteral("SELECT YXNum FROM abc WHERE ID = 101")), 5);
        // The tab is removed from the notes: "天\t空" is stored as "天空".
        QCOMPARE(dm.scalar(QStringLiteral("SELECT Notes FROM abc WHERE ID = 101"))->toString(), QStringLiteral("天空"));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM syabc WHERE ID = 101")), 1);
        // Refused when no entry has ID 999.
        QVERIFY(!addEntryAfter(*f.core, QStringLiteral("abc"), 999, QStringLiteral("x"), QStringLiteral("x")));
    }
};

// Runs the site tests and returns qExec's result, zero when all pass.
int runSiteTests(int argc, char** argv)
{
    SiteTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sites.moc"
