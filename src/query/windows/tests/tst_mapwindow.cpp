// The map window driven offscreen: its site list, "确 定" on a site never
// opened since an older release, the hint area at two window sizes, and a
// picture of the user's own.

#include "query/SiteMap.h"
#include "query/windows/TFormGDImg.h"

#include "base/ui/testing/ScriptedDialogs.h"
#include "sites/tests/SitesFixture.h"
#include "store/SiteRegister.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace lirra;
using namespace lirra::query;

namespace {

struct MapBench : testing::SitesFixture {
    testing::ScriptedDialogs dialogs;
    // MapBench creates the sites 甲 and 乙 in that order. The scripted dialogs record each message
    // box instead of showing it, and the context ties them to the fixture's core. Each test builds
    // its own bench, so sites and placed points never carry over from one test to the next.
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};

    MapBench()
    {
        create(QStringLiteral("甲"));
        create(QStringLiteral("乙"));
    }
    // Sends a bare FocusIn event straight to the widget without giving it real focus, so the
    // window's focus-in refill runs offscreen on a window that was never shown.
    static void focus(QWidget* w)
    {
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(w, &in);
    }
};

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private slots:
    void siteListHoldsEachSiteOnceAndKeepsTheChoice()
    {
        MapBench b;
        TFormGDImg w(b.ctx);
        // Three focus-ins in a row must not add any item twice: two sites still give a count of 2.
        for (int i = 0; i < 3; ++i)
            MapBench::focus(w.ComboxSelYYD);
        QCOMPARE(w.ComboxSelYYD->count(), 2);
        QCOMPARE(w.ComboxSelYYD->itemText(0), QStringLiteral("甲"));
        // 乙 is chosen before 丙 exists. After the refocus the list holds three sites and still
        // shows 乙, so the refill keeps the choice by its text.
        w.ComboxSelYYD->setCurrentIndex(1);
        b.create(QStringLiteral("丙"));
        MapBench::focus(w.ComboxSelYYD);
        QCOMPARE(w.ComboxSelYYD->count(), 3);
        QCOMPARE(w.ComboxSelYYD->currentText(), QStringLiteral("乙"));
    }

    // The right-click's "把语言点放在这里" stores the chosen site where the
    // mouse was; its marker follows the stretched map, and a click on it
    // chooses the site for "确 定".
    void placedSitesShowAndAreChosenByAClick()
    {
        MapBench b;
        TFormGDImg w(b.ctx);
        w.resize(kMapWidth, kMapHeight);
        const QPoint at(600, 300);
        // No site is chosen here, so the placement is refused with one "提示" message and no point
        // is stored.
        w.placeChosenSiteAt(at);   // nothing chosen yet
        QCOMPARE(b.dialogs.shown.size(), 1);
        QCOMPARE(b.dialogs.shown.last().first, QStringLiteral("提示"));
        QVERIFY(w.points().isEmpty());

        // refillSites fills the list directly, with no focus event, so index 1 exists for the
        // choice that follows.
        w.refillSites();
        w.ComboxSelYYD->setCurrentIndex(1);
        w.placeChosenSiteAt(at);
        QCOMPARE(w.points().size(), 1);
        QCOMPARE(w.points()[0].site, QStringLiteral("乙"));
        // At the drawn size the marker must land within 1 pixel (Manhattan distance) of the spot
        // that was clicked.
        QVERIFY((w.markerPos(w.points()[0]) - at).manhattanLength() <= 1);
        // Stored: a window opened later shows it too.
        TFormGDImg later(b.ctx);
        QCOMPARE(later.points().size(), 1);

        // At half size the marker moves to half the stored spot: (600, 300) becomes about (300,
        // 150), again within 1 pixel.
        w.resize(kMapWidth / 2, kMapHeight / 2);
        const QPoint half = w.markerPos(w.points()[0]);
        QVERIFY((half - at / 2).manhattanLength() <= 1);
        // The choice goes back to 甲 first, so the click on the marker is what selects 乙 again.
        w.ComboxSelYYD->setCurrentIndex(0);
        QTest::mouseClick(&w, Qt::LeftButton, {}, half);
        QCOMPARE(w.ComboxSelYYD->currentText(), QStringLiteral("乙"));
        QCOMPARE(w.LabelYYD->text(), QStringLiteral("当前显示：乙"));
        // A click near the bottom-left corner is away from every marker. It clears the label but
        // leaves the list's choice alone.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(20, w.height() - 20));
        QCOMPARE(w.LabelYYD->text(), QStringLiteral("当前显示：无"));
        QCOMPARE(w.ComboxSelYYD->currentText(), QStringLiteral("乙"));
    }

    void blankChoiceIsRefused()
    {
        MapBench b;
        TFormGDImg w(b.ctx);
        int hooks = 0;
        w.onStartRecording = [&] { ++hooks; };
        // With nothing chosen, "确 定" shows exactly this one message and never calls the recording
        // hook.
        w.BtnOK->click();
        QCOMPARE(b.dialogs.shown, (QList<QPair<QString, QString>>{{QStringLiteral("提示"), QStringLiteral("请选择一个要打开的语言点")}}));
        QCOMPARE(hooks, 0);
    }

    // A site registered by an older release: its word table lacks the columns
    // the recording window reads, and it was never segmented.
    void okSwitchesThroughTheSharedRoutine()
    {
        MapBench b;
        // Registers id 9 as 旧点 and creates its word table by hand, without the YXNum column.
        QVERIFY(store::SiteRegister(b.core->data()).add(9, QStringLiteral("旧点"), {}));
        QVERIFY(b.core->data().exec(QStringLiteral("CREATE TABLE \"旧点\" (ID INTEGER, Phrase TEXT(255), zx TEXT(255), "
                                                    "Notes TEXT(255), PH TEXT(255), RecNo INTEGER, IsRec INTEGER NOT NULL DEFAULT 0, BeiZhu TEXT(255))")));
        QVERIFY(!b.core->data().fieldPresent(QStringLiteral("旧点"), QStringLiteral("YXNum")));
        // LastEntryId is set beforehand so the test can show that switching site leaves it
        // untouched.
        b.core->state().LastEntryId = 42;
        int before = 0, after = 0, hooks = 0;
        // The before-listener returns success so the switch goes ahead; the after-listener counts
        // its completion.
        b.core->addSwitchListener([&]() -> Result<void> { ++before; return {}; }, [&] { ++after; });
        QStringList statements;
        // Every SQL statement the store runs is collected, so the test can count the ones that
        // mention YXNum.
        b.core->data().setStatementObserver([&](const QString& sql) { statements << sql; });

        TFormGDImg w(b.ctx);
        w.onStartRecording = [&] {
            ++hooks;
            QCOMPARE(b.core->state().CurrentSiteName, QStringLiteral("旧点"));   // switched before the hook runs
        };
        // Fills the list so that setCurrentText can find 旧点.
        MapBench::focus(w.ComboxSelYYD);
        w.ComboxSelYYD->setCurrentText(QStringLiteral("旧点"));
        w.BtnOK->click();
        // The observer is removed before the checks, so statements run during the checks are not
        // collected.
        b.core->data().setStatementObserver({});

        // One click brings no message and one call each of the hook and both listeners. Exactly
        // one statement adds YXNum. The syllable table stays empty, 旧点 becomes current,
        // inventories are marked stale, and LastEntryId keeps 42.
        QCOMPARE(b.dialogs.shown.size(), 0);
        QCOMPARE(hooks, 1);
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        QVERIFY(b.core->data().fieldPresent(QStringLiteral("旧点"), QStringLiteral("YXNum")));
        QCOMPARE(statements.filter(QStringLiteral("YXNum")).size(), 1);
        QVERIFY(b.core->data().syllableTable().isEmpty());
        QCOMPARE(b.core->data().currentSite(), QStringLiteral("旧点"));
        QVERIFY(b.core->state().InventoriesStale);
        QCOMPARE(b.core->state().LastEntryId, 42);
    }

    // One window at the drawn size, and one of 900×400 whose width and height scale by different
    // factors.
    void hintFollowsTheStretchedMap_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as drawn") << QSize(kMapWidth, kMapHeight);
        QTest::newRow("smaller and wider") << QSize(900, 400);
    }

    void hintFollowsTheStretchedMap()
    {
        QFETCH(QSize, size);
        MapBench b;
        TFormGDImg w(b.ctx);
        w.resize(size);
        const double sx = double(size.width()) / kMapWidth, sy = double(size.height()) / kMapHeight;
        // Turns a longitude and latitude into a pixel of the drawn map, then scales x and y
        // separately to the window. At 900×400, x is multiplied by 900 / kMapWidth and y by 400 /
        // kMapHeight.
        auto at = [&](double lon, double lat) {
            const QPointF p = mapPixel({lon, lat});
            return QPoint(int(p.x() * sx), int(p.y() * sy));
        };
        // Two points inside the hotspot give the tip; two outside it give an empty string.
        QCOMPARE(w.hintAt(at(kMarkerLon, kMarkerLat)), kHotspotTip);
        QCOMPARE(w.hintAt(at(112.95, 25.55)), kHotspotTip);
        QCOMPARE(w.hintAt(at(113.3, 23.1)), QString());    // Guangzhou, south of the area
        QCOMPARE(w.hintAt(at(114.9, 24.8)), QString());    // just east of it
        // Where the area lies on a window of the drawn size is not where it lies on this one.
        if (size != QSize(kMapWidth, kMapHeight)) {
            // The marker's pixel at the drawn size, left unscaled, is used to show that the hint
            // goes by the window's current size.
            const QPointF drawn = mapPixel({kMarkerLon, kMarkerLat});
            QCOMPARE(w.hintAt(drawn.toPoint()), QString());
        }
    }

    void userPictureReplacesTheMapUntilClosing()
    {
        MapBench b;
        // bad.png holds plain text, so reading it as a picture fails.
        const QString bad = b.dir.filePath(QStringLiteral("bad.png"));
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        const QString good = b.dir.filePath(QStringLiteral("mine.png"));
        // A 40×30 dark green picture. Stretched over the window, any pixel of the map area should
        // come out dark green.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(good));

        auto w = std::make_unique<TFormGDImg>(b.ctx);
        // The hotspot pixel is taken without scaling to any window size.
        const QPoint inArea = mapPixel({kMarkerLon, kMarkerLat}).toPoint();
        // The double-click opens the file chooser, which is scripted to return bad.png. The only
        // message names that path, and the sample map and its hint stay.
        b.dialogs.files = {bad};
        QTest::mouseDClick(w.get(), Qt::LeftButton, {}, QPoint(600, 500));
        QCOMPARE(b.dialogs.texts(), QStringList{QStringLiteral("无法打开该图片文件：") + bad});
        QVERIFY(!w->showsUserPicture());
        QCOMPARE(w->hintAt(inArea), kHotspotTip);

        b.dialogs.files = {good};
        // changePicture asks for a file just as the double-click does; this time the chooser
        // returns the good picture.
        w->changePicture();
        QVERIFY(w->showsUserPicture());
        QCOMPARE(w->hintAt(inArea), QString());   // the hint names a place of the sample map
        // Grabs the window and reads the pixel 5 pixels above the bottom edge, halfway across; it
        // must be the picture's dark green.
        const QImage shown = w->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 5), QColor(Qt::darkGreen));

        // A click on the user's picture chooses no site.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(600, 500));
        QCOMPARE(w->LabelYYD->text(), QStringLiteral("当前显示：无"));

        // A new window shows the sample map and its hint again, so the user's picture lasted only
        // until the first window closed.
        w = std::make_unique<TFormGDImg>(b.ctx);
        QVERIFY(!w->showsUserPicture());
        QCOMPARE(w->LabelYYD->text(), QStringLiteral("当前地图为示例。如需更换自己的地图，请双击图片。"));
    }
};

// Runs this class's slots through QTest::qExec and returns the number of failed tests, which main
// adds to the search window's count.
int runMapWindowTests(int argc, char** argv)
{
    MapWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mapwindow.moc"
