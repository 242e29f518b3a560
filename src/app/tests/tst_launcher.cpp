// The launcher as wired in the program: its buttons reach the windows and
// actions of the other folders.

#include "app/LauncherWiring.h"
#include "base/core/Startup.h"
#include "base/comm/RecordingPaths.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "recording/settings/tests/GeneratedTakes.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "query/windows/TFormGDImg.h"
#include "recording/windows/TFormREC.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "sites/tests/SitesFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSettings>
#include <QTableWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace lirra;
using Launcher = app::TForm_DSWMain::Launcher;

namespace {

// One site "点" and the main window wired as the program wires it.
struct Wired : testing::SitesFixture {
    // ScriptedDialogs records each dialog in shown, which the tests check to be empty. dialogs and
    // shell are declared before ctx because ctx binds references to them.
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    // Declared after ctx, which it holds by reference, so ctx is built first and destroyed after
    // the window.
    app::TForm_DSWMain window{ctx};

    Wired()
    {
        create(QStringLiteral("点"));
        // Done after the site exists, and in the same way the program wires the launcher, so that
        // setAction enables the buttons this test presses.
        app::wireLauncher(window, ctx);
    }
};

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    void recordingPreparationAndCheckButtonsOpenTheirWindows()
    {
        Wired w;
        auto& window = w.window;
        auto& dialogs = w.dialogs;
        // Each pair is a launcher button and the title expected of the modal window it opens.
        // PreRecording and PostRecording need a site; the fixture's site 点 satisfies that.
        for (const auto& [which, title] : {std::pair{Launcher::PreRecording, QStringLiteral("Lirra——Quennet     录音前准备")},
                                           std::pair{Launcher::PostRecording, QStringLiteral("Lirra——Quennet     检查录音是否合格")},
                                           std::pair{Launcher::DataManagement, QStringLiteral("数 据 管 理")}}) {
            QString seen;
            // Queued before trigger, so it runs inside the opened window's modal loop. It reads
            // the title and closes the window, which lets trigger return. If no modal window is
            // active, seen stays empty and the compare fails.
            QTimer::singleShot(0, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    seen = w->windowTitle();
                    w->close();
                }
            });
            window.trigger(which);
            QCOMPARE(seen, title);
        }
        // None of the three presses went through the scripted message dialogs, such as the
        // question asked when there is no site.
        QVERIFY(dialogs.shown.isEmpty());
    }

    void aFailingRecordingOpensInTheRecordingWindow()
    {
        Wired w;
        // The setting is written into user.ini under the fixture's home, and sync() flushes it so
        // the site switch that follows sees it on disk.
        QSettings ini(w.home() + QStringLiteral("user.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("UserData/AudioDevice"), QStringLiteral("fake"));
        ini.sync();
        QVERIFY(w.core->switchSite(QStringLiteral("点")));
        // Two columns headed 字项 and 义项 with the rows 天 and 地. 地 is the second entry, the id 2 that
        // is checked at the end.
        sites::SourceTable list{{QStringLiteral("字项"), QStringLiteral("义项")},
                                {{QStringLiteral("天"), QStringLiteral("天")}, {QStringLiteral("地"), QStringLiteral("地")}}};
        QVERIFY(sites::importWordList(*w.core, list, {}));
        // A silent take is written at the path MakeRecName gives for site 点, word 地 and number 2;
        // it is the one failure row expected below.
        QVERIFY(testing::GeneratedTake::silent().write(*comm::MakeRecName(w.home(), QStringLiteral("点"), QStringLiteral("地"), 2)));
        // The check is made on another site than the current one.
        w.create(QStringLiteral("乙"));
        QVERIFY(w.core->switchSite(QStringLiteral("乙")));

        QString recordingTitle;
        qint64 recordingEntry = 0;
        // Runs inside the check window's modal loop. QTRY_VERIFY keeps processing events until the
        // check started by BtnOKClick has finished.
        QTimer::singleShot(0, [&] {
            auto* check = qobject_cast<recording::TFormTestSNR*>(QApplication::activeModalWidget());
            QVERIFY(check);
            check->ListBoxYYD->setCurrentItem(check->ListBoxYYD->findItems(QStringLiteral("点"), Qt::MatchExactly).value(0));
            check->ListBoxYYDClick();
            check->BtnOKClick();
            QTRY_VERIFY(!check->isChecking());
            QCOMPARE(check->GridFailures->rowCount(), 1);
            check->GridFailures->selectRow(0);
            // Queued before BtnGoREC is clicked, so it runs in the recording window's loop. The
            // entry id becomes -1 when no entry is current.
            QTimer::singleShot(0, [&] {
                auto* rec = qobject_cast<recording::TFormREC*>(QApplication::activeModalWidget());
                QVERIFY(rec);
                recordingTitle = rec->windowTitle();
                recordingEntry = rec->CurrentEntry() ? rec->CurrentEntry()->id : -1;
                rec->close();
            });
            check->BtnGoREC->click();
            // Closing the check window ends its modal loop, so trigger(PostRecording) returns and
            // the asserts below run.
            check->close();
        });
        w.window.trigger(Launcher::PostRecording);
        QVERIFY(recordingTitle.contains(QStringLiteral("录音")));
        QCOMPARE(recordingEntry, qint64(2));
        // Going to the recording window made 点 current again, although 乙 was current when the
        // check began.
        QCOMPARE(w.core->state().CurrentSiteName, QStringLiteral("点"));
    }

    // The map's "确 定" makes the chosen site current, then the recording window opens on it.
    void mapOkGoesOnToRecordTheChosenSite()
    {
        Wired w;
        w.create(QStringLiteral("乙"));
        // MapSearch has needsSite set to false, and it is enabled once the wiring has set its
        // action.
        QVERIFY(w.window.button(Launcher::MapSearch)->isEnabled());
        QString recordingSite;
        QTimer::singleShot(0, [&] {
            auto* map = qobject_cast<query::TFormGDImg*>(QApplication::activeModalWidget());
            QVERIFY(map);
            map->refillSites();
            // setCurrentText selects 乙 only if it is among the combo's items, which refillSites
            // has just filled.
            map->ComboxSelYYD->setCurrentText(QStringLiteral("乙"));
            // Two event-loop turns after the OK click, so the check runs once OK has opened the
            // recording window, if it opens one; otherwise recordingSite stays empty and the
            // compare fails.
            QTimer::singleShot(0, [&, map] {
                QTimer::singleShot(0, [&, map] {
                    if (auto* rec = qobject_cast<recording::TFormREC*>(QApplication::activeModalWidget())) {
                        recordingSite = w.core->state().CurrentSiteName;
                        rec->close();
                    }
                    // The map is closed in every case, so trigger returns and the asserts run.
                    map->close();
                });
            });
            map->BtnOK->click();
        });
        w.window.trigger(Launcher::MapSearch);
        QCOMPARE(recordingSite, QStringLiteral("乙"));
        QVERIFY(w.dialogs.shown.isEmpty());
    }
};

QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
