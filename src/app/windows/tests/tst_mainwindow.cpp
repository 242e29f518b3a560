// The main window offscreen: introduction pages versus launcher, the
// site-dependent buttons, the segment-first question and the progress window.

#include "base/core/Startup.h"
#include "base/ui/TFormProgress.h"
#include "app/windows/TFormAboutDSW.h"
#include "app/windows/TForm_DSWMain.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "store/ShippedDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace lirra::app;
using Launcher = TForm_DSWMain::Launcher;

namespace {

// A temporary home with the shipped database. Each site name gets a word table and a yuyandian
// row, with IDs counted from 1, before the core starts.
struct Fixture {
    QTemporaryDir dir;
    QString home() const { return dir.path() + QLatin1Char('/'); }
    std::unique_ptr<AppCore> core;
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    std::unique_ptr<AppContext> ctx;

    explicit Fixture(const QStringList& sites)
    {
        const QString db = home() + store::kDatabaseFileName;
        if (!store::createShippedDatabase(db, {}))
            qFatal("database");
        {
            store::TDataModuleAllUse dm(QStringLiteral("fixture"));
            if (!dm.open(db))
                qFatal("open");
            int id = 1;
            for (const QString& s : sites)
                if (!dm.createWordTable(s)
                    || !dm.exec(QStringLiteral("INSERT INTO yuyandian (ID, YYDName) VALUES (?, ?)"), {id++, s}))
                    qFatal("site");
        }
        restart();
    }
    void restart()
    {
        // ctx holds a reference to *core, so it is dropped before the core is replaced.
        ctx.reset();
        core = std::make_unique<AppCore>(home());
        if (runStartup(*core).exitProgram)
            qFatal("startup");
        ctx = std::make_unique<AppContext>(AppContext{*core, dialogs, shell});
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void introPagesUntilTickedThenLauncher()
    {
        Fixture f({QStringLiteral("广州")});
        {
            TForm_DSWMain w(*f.ctx);
            w.FormShow();
            QCOMPARE(w.PageControl->currentWidget(), w.TabSheet1);
            QCOMPARE(w.LabelCurrentSite->text(), QStringLiteral("广州"));
            // Five Next presses step from TabSheet1 (index 0) to Tab6 (index 5).
            for (int i = 0; i < 5; ++i)
                w.PageControl->currentWidget()->findChild<QPushButton*>(QStringLiteral("BtnNext"))->click();
            QCOMPARE(w.PageControl->currentWidget(), w.Tab6);
            // Ticking stores the read mark; after restart on the same home, FormShow opens on
            // TabEnd.
            w.ChBoxTipRead->setChecked(true);
            w.Tab6->findChild<QPushButton*>(QStringLiteral("BtnNext"))->click();
            QCOMPARE(w.PageControl->currentWidget(), w.TabEnd);
        }
        f.restart();
        TForm_DSWMain again(*f.ctx);
        again.FormShow();
        QCOMPARE(again.PageControl->currentWidget(), again.TabEnd);
    }

    void buttonsWithoutWindowsAreDisabledAndSayWhy()
    {
        Fixture f({});
        TForm_DSWMain w(*f.ctx);
        // Nothing is wired, so StartRecording is disabled with the kNotYet tooltip, while About
        // has the action that makeLauncher sets.
        QVERIFY(!w.button(Launcher::StartRecording)->isEnabled());
        QVERIFY(!w.button(Launcher::StartRecording)->toolTip().isEmpty());
        QVERIFY(w.button(Launcher::About)->isEnabled());
        w.setAction(Launcher::ToneSandhi, [] {});
        QVERIFY(!w.button(Launcher::ToneSandhi)->isEnabled());   // stays disabled whatever is wired
        w.setAction(Launcher::StartRecording, [] {});
        QVERIFY(w.button(Launcher::StartRecording)->isEnabled());
    }

    void aboutBoxShowsTheProjectVersion()
    {
        TFormAboutDSW about;
        auto* label = about.findChild<QLabel*>(QStringLiteral("LabelVersion"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("版本號： " LIRRA_PROJECT_VERSION));
    }

    void siteButtonsOfferANewSiteWhenThereIsNone()
    {
        Fixture f({});
        TForm_DSWMain w(*f.ctx);
        int newSite = 0, recording = 0;
        w.setAction(Launcher::NewSite, [&] { ++newSite; });
        w.setAction(Launcher::StartRecording, [&] { ++recording; });
        // Answers are used in order: the first question is cancelled and the second is accepted.
        f.dialogs.answers = {false, true};
        w.button(Launcher::StartRecording)->click();   // Cancel
        QCOMPARE(newSite, 0);
        w.button(Launcher::StartRecording)->click();   // OK
        QCOMPARE(newSite, 1);
        // Even after OK, the recording action does not run; NewSite runs instead.
        QCOMPARE(recording, 0);
        QCOMPARE(f.dialogs.texts().value(0), QStringLiteral("您当前还没有语言点，暂不能进行此操作。是否要新建一个？"));
        // The first recorded dialog is of the question kind, labelled 询问.
        QCOMPARE(f.dialogs.shown.value(0).first, QStringLiteral("询问"));
    }

    void verifyAsksToSegmentFirst()
    {
        Fixture f({QStringLiteral("abc")});
        TForm_DSWMain w(*f.ctx);
        int segmented = 0, verified = 0;
        w.setAction(Launcher::Segment, [&] {
            ++segmented;
            // Segment creates syabc, the table name for site abc, so the second Verify press
            // passes the table check.
            QVERIFY(f.core->data().exec(QStringLiteral("CREATE TABLE syabc (ID INTEGER)")));
        });
        w.setAction(Launcher::Verify, [&] { ++verified; });
        w.button(Launcher::Verify)->click();
        QCOMPARE(segmented, 1);
        QCOMPARE(verified, 0);
        QVERIFY(f.dialogs.texts().value(0).startsWith(QStringLiteral("请先点击“检查、切分声韵调”")));
        w.button(Launcher::Verify)->click();
        QCOMPARE(verified, 1);
    }

    void representativeOnlyBoxSetsTheSharedFlag()
    {
        Fixture f({});
        TForm_DSWMain w(*f.ctx);
        QVERIFY(!w.ChBoxOnlyYXZ->isChecked());
        w.ChBoxOnlyYXZ->setChecked(true);
        QVERIFY(f.core->state().OnlyRepresentative);
    }

    void statusFollowsSiteSwitches()
    {
        Fixture f({QStringLiteral("甲"), QStringLiteral("乙")});
        TForm_DSWMain w(*f.ctx);
        QCOMPARE(w.LabelCurrentSite->text(), QStringLiteral("甲"));
        // switchSite calls the after-switch listener, which refreshes the label.
        QVERIFY(f.core->switchSite(QStringLiteral("乙")));
        QCOMPARE(w.LabelCurrentSite->text(), QStringLiteral("乙"));
    }

    void closingKeepsTheWindowWhileATakeCannotBeSaved()
    {
        Fixture f({QStringLiteral("甲")});
        TForm_DSWMain w(*f.ctx);
        w.show();
        bool failing = true;
        // A before-switch check that fails while failing is true; closeEvent reports its text and
        // keeps the window open.
        const int id = f.core->addSwitchListener([&]() -> lirra::Result<void> {
            if (failing)
                return lirra::fail("仔细注意：义项中不能包含字符 \":\" ！请改正或删掉后再存盘！");
            return {};
        }, nullptr);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(f.dialogs.texts().value(0).startsWith(QStringLiteral("仔细注意")));
        failing = false;
        QVERIFY(w.close());
        // Removed because the listener captures the local failing flag.
        f.core->removeSwitchListener(id);
    }

    void progressLabelPlacement()
    {
        TFormProgress p;
        p.setText(QStringLiteral("正在建立调查字表……"));
        // A percent above 100 shows up as 100 on the bar.
        p.setPercent(140);
        QCOMPARE(p.ProgressBar1->value(), 100);
        // The label sits 80 pixels left of the horizontal centre.
        QCOMPARE(p.RzLabel1->x(), (p.width() - p.RzLabel1->width()) / 2 - 80);
        QCOMPARE(p.size(), QSize(858, 79));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
