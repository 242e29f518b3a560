// The after-recording check of a whole site: which entries are checked, how
// failures are ordered, and lirra-cli's check-recordings lines.

#include "base/comm/RecordingPaths.h"
#include "cli/RecordingCommands.h"
#include "recording/settings/RecordingCheck.h"
#include "recording/settings/tests/GeneratedTakes.h"
#include "sites/WordListImport.h"
#include "sites/tests/SitesFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace lirra;
using namespace lirra::recording;
using testing::GeneratedTake;

class RecordingCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Seven entries are imported, and the test treats their IDs as 1 to 7 in row order; each
    // failure kind appears once, and entry 1 is a sound take that is marked recorded.
    void siteCheckListsFailuresWorstFirst()
    {
        testing::SitesFixture f;
        const QString site = QStringLiteral("点");
        f.create(site);
        QVERIFY(f.core->switchSite(site));
        const QString longGloss = QStringLiteral("一二三四五六七八");
        sites::SourceTable list{{QStringLiteral("字项"), QStringLiteral("义项")}, {}};
        for (const QString& g : {QStringLiteral("天"), QStringLiteral("地"), QStringLiteral("人"), QStringLiteral("水"),
                                 QStringLiteral("火"), QStringLiteral("木"), longGloss})
            list.rows.append({g.left(1), g});
        QVERIFY(sites::importWordList(*f.core, list, {}));
        const QString h = f.home();
        // MakeRecName is dereferenced at once, so it must give a path for every gloss and ID used
        // here; the same helper gives the paths the failures are compared against.
        auto path = [&](const QString& gloss, qint64 id) { return *comm::MakeRecName(h, site, gloss, id); };
        QVERIFY(GeneratedTake{}.write(path(QStringLiteral("天"), 1)));
        // A word peak above 0 dBFS makes entry 2 fail as "clipped", although it is not marked
        // recorded.
        QVERIFY((GeneratedTake{.wordPeakDbfs = 3.5}).write(path(QStringLiteral("地"), 2)));
        // 3 is marked recorded but its file is gone; 6 has neither file nor mark.
        QVERIFY(f.core->data().exec(QStringLiteral("UPDATE \"点\" SET IsRec = 1 WHERE ID IN (1, 3)")));
        // QFile does not create missing folders, so the folder for entry 4 is made before the
        // broken file is written.
        QDir().mkpath(QFileInfo(path(QStringLiteral("水"), 4)).path());
        {
            QFile bad(path(QStringLiteral("水"), 4));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("RIFF0000WAVEjunk");   // a header and nothing readable
        }
        // Entry 5 is an all-silent take; its peak is later reported as -120 dBFS.
        QVERIFY(GeneratedTake::silent().write(path(QStringLiteral("火"), 5)));
        // Found under the gloss cut to six characters, as the recording window finds it.
        QVERIFY((GeneratedTake{.wordFrom = 1.5, .wordTo = 3.0}).write(path(longGloss.left(6), 7)));

        QList<std::pair<int, int>> progress;
        // The callback is called once per entry, whether or not the entry is checked, so 7 entries
        // give 7 calls ending at (7, 7).
        auto check = checkSite(f.core->data(), h, site, [&](int done, int total) { progress.append({done, total}); }, 2);
        QVERIFY2(check, check ? "" : check.error().c_str());
        QCOMPARE(check->entries, 7);
        // Entry 6 has no file and no mark, so it is counted but not checked; entry 3 is checked
        // because of its mark, even though its file is gone.
        QCOMPARE(check->checked, 6);
        QCOMPARE(progress.size(), 7);
        QCOMPARE(progress.last(), (std::pair{7, 7}));
        // With these takes, the noise floor is expected to stay at the lower bound.
        QCOMPARE(check->noiseFloorDbfs, level::kNoiseFloorMinDbfs);
        QList<qint64> ids;
        for (const CheckedRecording& c : check->failures)
            ids << c.id;
        // The order runs missing, unreadable, silent, clipped, cut-off; entry 1 passes and is
        // absent.
        QCOMPARE(ids, (QList<qint64>{3, 4, 5, 2, 7}));
        QCOMPARE(check->failures[0].file, path(QStringLiteral("人"), 3));   // where it belongs
        QCOMPARE(check->failures[4].file, path(longGloss.left(6), 7));

        QString out, err;
        QTextStream o(&out), e(&err);
        // A handled command returns a value: 0 here, because the check ran even though it found
        // problems.
        QCOMPARE(cli::dispatchRecordingCommand(h, {QStringLiteral("check-recordings"), site}, o, e), std::optional<int>(0));
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One JSON line per failure, in the same order as check->failures.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].startsWith(QStringLiteral("{\"ID\":3,\"file\":")) && lines[0].endsWith(QStringLiteral(",\"ms\":null}")),
                 qPrintable(lines[0]));
        const QList<std::pair<qint64, QStringList>> expected = {
            {3, {"missing"}}, {4, {"unreadable"}}, {5, {"silent"}}, {2, {"clipped"}}, {7, {"cut-off"}}};
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject j = QJsonDocument::fromJson(lines[i].toUtf8()).object();
            QCOMPARE(j.value("ID").toInteger(), expected[i].first);
            QCOMPARE(j.value("problems").toArray().toVariantList(), QVariant(expected[i].second).toList());
            QCOMPARE(j.value("file").toString(), check->failures[i].file);
            // The missing and unreadable takes give no measurements, so ms, peak_dbfs and snr_db
            // are null; every measured take is 2000 ms long.
            const bool measured = i >= 2;
            QCOMPARE(j.value("ms").isNull(), !measured);
            QCOMPARE(j.value("peak_dbfs").isNull(), !measured);
            QCOMPARE(j.value("snr_db").isNull(), !measured);
            if (measured)
                QCOMPARE(j.value("ms").toDouble(), 2000.0);
        }
        QCOMPARE(QJsonDocument::fromJson(lines[2].toUtf8()).object().value("peak_dbfs").toDouble(), -120.0);
        // The summary goes to the error stream, so standard output holds only the JSON lines.
        QVERIFY2(err.contains(QStringLiteral("7 entries, 6 recordings checked, 5 with problems")), qPrintable(err));

        // Leaving out the site is a usage error (2); naming a site that does not exist gives 1.
        QCOMPARE(cli::dispatchRecordingCommand(h, {QStringLiteral("check-recordings")}, o, e), std::optional<int>(2));
        QCOMPARE(cli::dispatchRecordingCommand(h, {QStringLiteral("check-recordings"), QStringLiteral("无此点")}, o, e),
                 std::optional<int>(1));
    }
};

QTEST_MAIN(RecordingCommandsTest)
#include "tst_recording_commands.moc"
