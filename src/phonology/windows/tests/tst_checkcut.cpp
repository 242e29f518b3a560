// The segmentation check window driven offscreen: a small site whose word list
// holds entries that cannot be cut, scripted message boxes and a fake sound
// device. What is checked is what reaches the database and the panes.

#include "phonology/windows/ListedEntriesModel.h"
#include "phonology/windows/TFormCheckCutSYD.h"
#include "phonology/windows/TFormReplace.h"

#include "app/LauncherWiring.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "base/comm/RecordingPaths.h"
#include "signal/audio/FakeAudio.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "WavBytes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>

using namespace lirra;
using namespace lirra::phonology;

namespace {

// A 16 kHz mono 16-bit WAV of a 0.3 s tone.
void writeTone(const QString& path)
{
    if (!wavbytes::write(QFile::encodeName(path).toStdString(), wavbytes::tone16(16000, 0.3, 220, 8000)))
        qFatal("cannot write %s", qPrintable(path));
}

struct Site : testing::SitesFixture {
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    sig::FakeAudioBackend fake{clock};
    QString site;

    // Listed after a full run: 2 (no vowel), 3 (Chinese characters), 5 (a blank first syllable).
    Site()
    {
        site = create(QStringLiteral("点"));
        const struct { qint64 id; const char* phrase; const char* notes; const char* ph; } rows[] = {
            {1, "天", "天", "tʰin55"}, {2, "地", "地", "ŋ55"}, {3, "人", "人", "你好"},
            {4, "大家", "大家", "ʦa55 ka55"}, {5, "东西", "东西（物件、东西的总称）", " tuŋ55 sɐi55"},
        };
        for (const auto& r : rows) {
            auto ok = core->data().exec(QStringLiteral("INSERT INTO %1 (ID, Phrase, Notes, PH, YXNum) VALUES (?, ?, ?, ?, 0)")
                                            .arg(store::quoteIdent(site)),
                                        {r.id, QString::fromUtf8(r.phrase), QString::fromUtf8(r.notes), QString::fromUtf8(r.ph)});
            if (!ok)
                qFatal("%s", ok.error().c_str());
        }
    }
    QVariant value(const QString& sql, const QVariantList& args = {}) { return *core->data().scalar(sql, args); }
    QString ph(qint64 id) { return value(QStringLiteral("SELECT PH FROM \"点\" WHERE ID = ?"), {id}).toString(); }
    QString ptList(qint64 id) { return value(QStringLiteral("SELECT ptList FROM \"点\" WHERE ID = ?"), {id}).toString(); }
    QList<qint64> listed(const TFormCheckCutSYD& w)
    {
        QList<qint64> ids;
        for (const ListedEntry& e : w.Model()->entries())
            ids << e.id.toLongLong();
        return ids;
    }
    std::unique_ptr<TFormCheckCutSYD> window()
    {
        auto w = std::make_unique<TFormCheckCutSYD>(ctx);
        w->audioSource = [this] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        if (!w->prepare())
            qFatal("prepare");
        return w;
    }
};

} // namespace

class CheckCutTest : public QObject {
    Q_OBJECT

private slots:
    void correctingListedEntriesAndCuttingThemAgain()
    {
        Site s;
        auto w = s.window();
        w->BtnCutSYDClick();
        QCOMPARE(s.dialogs.texts(), QStringList{kMsgSegmentErrors});
        QCOMPARE(s.listed(*w), (QList<qint64>{2, 3, 5}));
        QVERIFY(s.core->state().InventoriesStale);
        w->show();
        QCOMPARE(w->currentRow(), 0);
        QCOMPARE(w->DBEditPH->text(), QStringLiteral("ŋ55"));

        // The second listed entry is corrected in the edit (Enter stores it),
        // the third in the list's own column; then the cursor goes to the last.
        w->setCurrentRow(1);
        w->DBEditPH->selectAll();
        w->DBEditPH->insert(QStringLiteral("jɐn21"));   // as typed: the edit is modified
        QTest::keyClick(w->DBEditPH, Qt::Key_Return);
        QCOMPARE(s.ph(3), QStringLiteral("jɐn21"));
        QCOMPARE(w->DBEditPH->cursorPosition(), 5);
        QVERIFY(w->isVisible());   // Enter is not a default button's
        w->setCurrentRow(2);
        const QModelIndex cell = w->Model()->index(2, ListedEntriesModel::ColPh);
        w->DBGridEhSy->setCurrentIndex(cell);
        w->DBGridEhSy->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(w->DBGridEhSy->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("tuŋ55 sɐi55"));   // still open when the button is pressed
        w->BtnCheckSYDClick();
        QCOMPARE(s.dialogs.texts().last(), kMsgResegmentErrors);
        QCOMPARE(s.listed(*w), QList<qint64>{2});
        QCOMPARE(s.ptList(3), QStringLiteral("21"));
        QCOMPARE(s.ptList(5), QStringLiteral("55 -55"));
        QVERIFY(w->isVisible());

        // An edit left pending is stored by the re-run itself; all cut: the window closes.
        w->DBEditPH->selectAll();
        w->DBEditPH->insert(QStringLiteral("tei22"));
        w->BtnCheckSYDClick();
        QCOMPARE(s.dialogs.texts().last(), kMsgSegmentDone);
        QCOMPARE(s.ptList(2), QStringLiteral("22"));
        QVERIFY(!w->isVisible());
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM \"sy点\" WHERE ID = 5")).toInt(), 2);
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) - count(DISTINCT ID || '/' || syid) FROM \"sy点\"")).toInt(), 0);
    }

    // Esc closes the window as its close button does: a correction typed in
    // the edit is stored (it was lost), the playback stops.
    void escapeStoresTheEditAndStops()
    {
        Site s;
        auto w = s.window();
        w->BtnCutSYDClick();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        w->setCurrentRow(1);   // entry 3
        w->DBEditPH->setFocus();
        w->DBEditPH->selectAll();
        QTest::keyClicks(w->DBEditPH, "jan21");
        QTest::keyClick(w->DBEditPH, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(s.ph(3), QStringLiteral("jan21"));
    }

    void replaceChangesOnlyListedTranscriptions_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("listedAfter");
        QTest::newRow("ʦ by ts") << QStringLiteral("ʦ") << QStringLiteral("ts") << QStringLiteral("tsa你");
        QTest::newRow("empty search") << QString() << QStringLiteral("x") << QStringLiteral("ʦa你");
    }
    void replaceChangesOnlyListedTranscriptions()
    {
        QFETCH(QString, search);
        QFETCH(QString, replacement);
        QFETCH(QString, listedAfter);
        Site s;
        QVERIFY(s.core->data().exec(QStringLiteral("UPDATE \"点\" SET PH = ? WHERE ID = 3"), {QStringLiteral("ʦa你")}));
        auto w = s.window();
        w->BtnCutSYDClick();
        w->show();
        const QVariant rowsBefore = s.value(QStringLiteral("SELECT group_concat(ini, ',') FROM \"sy点\""));
        bool sawWindow = false;
        QTimer::singleShot(0, [&] {
            auto* r = qobject_cast<TFormReplace*>(QApplication::activeModalWidget());
            if (!r)
                return;
            sawWindow = r->windowTitle() == QStringLiteral("查找替换");
            r->EditOld->setText(search);
            r->EditNew->setText(replacement);
            r->BtnReplaceAll->click();
            QVERIFY(r->isVisible());   // open until "取  消"
            r->BtnCancel->click();
        });
        w->BtnReplaceClick();
        QVERIFY(sawWindow);
        QCOMPARE(s.dialogs.texts().last(), kMsgReplaceDone);
        QCOMPARE(s.ph(3), listedAfter);
        QCOMPARE(w->Model()->entry(1).ph, listedAfter);
        QCOMPARE(s.ph(4), QStringLiteral("ʦa55 ka55"));   // not listed
        QCOMPARE(s.value(QStringLiteral("SELECT group_concat(ini, ',') FROM \"sy点\"")), rowsBefore);
    }

    void listKeysLoadAndPlayRecordings()
    {
        Site s;
        const QString folder = s.core->state().ProgramFolder;
        // Entry 3 under its full gloss, entry 5 under the gloss cut to 6 characters.
        writeTone(*comm::MakeRecName(folder, s.site, QStringLiteral("人"), 3));
        writeTone(*comm::MakeRecName(folder, s.site, comm::shortGloss(QStringLiteral("东西（物件、东西的总称）")), 5));
        auto w = s.window();
        w->BtnCutSYDClick();
        w->show();
        QVERIFY(w->WavePlot1->FileName().isEmpty());   // entry 2 has no recording
        w->DBGridEhSy->setFocus();
        QTest::keyClick(w->DBGridEhSy, Qt::Key_Down);
        QCOMPARE(w->currentRow(), 1);
        QCOMPARE(w->WavePlot1->FileName(), *comm::MakeRecName(folder, s.site, QStringLiteral("人"), 3));
        QVERIFY(w->WavePlot1->Playing());
        QTest::keyClick(w->DBGridEhSy, Qt::Key_Down);
        QCOMPARE(w->WavePlot1->FileName(), *comm::MakeRecName(folder, s.site, QStringLiteral("东西（物件、"), 5));
        QVERIFY(!w->WavePlot1->Playing());   // the shortened gloss is only loaded
        QTest::keyClick(w->DBGridEhSy, Qt::Key_C, Qt::AltModifier);
        QVERIFY(w->WavePlot1->Playing());

        // Up in the edit stores and moves, and loads without playing.
        w->DBEditPH->setFocus();
        QTest::keyClicks(w->DBEditPH, QStringLiteral("x"));
        QTest::keyClick(w->DBEditPH, Qt::Key_Up);
        QCOMPARE(s.ph(5), QStringLiteral(" tuŋ55 sɐi55x"));
        QCOMPARE(w->currentRow(), 1);
        QVERIFY(!w->WavePlot1->Playing());
        QVERIFY(w->WavePlot1->FileName().endsWith(QStringLiteral("人.wav")));
        QCOMPARE(w->DBEditPH->cursorPosition(), w->DBEditPH->text().size());

        // A transcription left open in the list's editor is not lost by leaving.
        const QModelIndex cell = w->Model()->index(0, ListedEntriesModel::ColPh);
        w->DBGridEhSy->setCurrentIndex(cell);
        w->DBGridEhSy->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(w->DBGridEhSy->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("ta55"));

        bool back = false;
        w->onBackToRecording = [&] { back = true; };
        w->BtnBackRECClick();
        QVERIFY(back);
        QCOMPARE(s.core->state().LastEntryId, 2);
        QVERIFY(!w->isVisible());
        QCOMPARE(s.ph(2), QStringLiteral("ta55"));
    }

    void launcherShowsTheWindowOnlyWhenEntriesAreListed()
    {
        Site s;
        QSettings ini(s.home() + QStringLiteral("user.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("UserData/AudioDevice"), QStringLiteral("fake"));
        ini.sync();
        app::TForm_DSWMain main{s.ctx};
        app::wireLauncher(main, s.ctx);
        QString shownTitle;
        QList<qint64> shownIds;
        // The progress window lets timers run before the check window is up: watch until it is.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<TFormCheckCutSYD*>(QApplication::activeModalWidget())) {
                shownTitle = w->windowTitle();
                shownIds = s.listed(*w);
                w->close();
            }
        });
        watch.start(10);
        main.trigger(app::TForm_DSWMain::Launcher::Segment);
        QCOMPARE(shownTitle, QStringLiteral("检查/切分声韵调"));
        QCOMPARE(shownIds, (QList<qint64>{2, 3, 5}));
        QCOMPARE(s.ptList(1), QStringLiteral("55"));

        QVERIFY(s.core->data().exec(QStringLiteral("DELETE FROM \"点\" WHERE ID IN (2, 3, 5)")));
        s.dialogs.shown.clear();
        shownTitle.clear();
        main.trigger(app::TForm_DSWMain::Launcher::Segment);
        QVERIFY(shownTitle.isEmpty());
        QCOMPARE(s.dialogs.texts(), QStringList{kMsgSegmentDone});
    }
};

QTEST_MAIN(CheckCutTest)
#include "tst_checkcut.moc"
