// The search window driven offscreen: three sites (甲 and 乙 segmented, 丙
// not), scripted message boxes and a fake sound device. What is checked is
// what the grid, the panes and the device get.

#include "query/windows/CheckComboBox.h"
#include "query/windows/SearchResultModel.h"
#include "query/windows/TFormSearch.h"
#include "query/windows/TFormGDImg.h"
#include "query/SiteMap.h"
#include "store/SiteMapPoints.h"

#include "base/comm/RecordingPaths.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "phonology/C_CheckCutSYD.h"
#include "signal/audio/FakeAudio.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "WavBytes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace lirra;
using namespace lirra::query;

namespace {

// A 16 kHz mono 16-bit WAV of a 0.3 s tone.
void writeTone(const QString& path)
{
    // A file that cannot be written stops the whole run, because every later file-name comparison
    // would then mislead.
    if (!wavbytes::write(QFile::encodeName(path).toStdString(), wavbytes::tone16(16000, 0.3, 220, 8000)))
        qFatal("cannot write %s", qPrintable(path));
}

// Eight characters, more than six. 乙's recording is therefore named after only the first six.
const QString kLongGloss = QStringLiteral("一二三四五六七八");

// Three sites on a fake audio backend driven by a hand-advanced clock, so each playback is counted
// without a sound card.
struct Sites : testing::SitesFixture {
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    sig::FakeAudioBackend fake{clock};

    Sites()
    {
        // 甲's second entry has three syllables, each ha55. It is what the tone search "55" finds.
        add(QStringLiteral("甲"), {{1, "阿", "天", "a33"}, {2, "哈哈哈", "笑声", "ha55 ha55 ha55"}}, true);
        add(QStringLiteral("乙"), {{1, "阿", kLongGloss.toUtf8().constData(), "a44"}}, true);
        add(QStringLiteral("丙"), {{1, "阿", "天", "a33"}}, false);
    }
    struct Row { qint64 id; const char* phrase; const char* notes; const char* ph; };
    // Creates the site and inserts its rows with RecNo equal to ID, quoting the site name as an
    // SQL identifier. Any failed insert stops the run. When segment is set, CheckCutSYD prepares
    // and then segments the site, filling the syllable tables that the advanced search reads.
    void add(const QString& site, std::initializer_list<Row> rows, bool segment)
    {
        create(site);
        for (const Row& r : rows) {
            auto ok = core->data().exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) VALUES (?, ?, ?, ?, ?)")
                                            .arg(store::quoteIdent(site)),
                                        {r.id, r.id, QString::fromUtf8(r.phrase), QString::fromUtf8(r.notes),
                                         QString::fromUtf8(r.ph)});
            if (!ok)
                qFatal("%s", ok.error().c_str());
        }
        if (segment) {
            phonology::CheckCutSYD cut(core->data(), site);
            if (!cut.prepare() || !cut.segmentSite())
                qFatal("segment %s", qPrintable(site));
        }
    }
    // audioSource is set before the window is first shown. It hands out the fake backend and
    // clock, with the other two services left null.
    std::unique_ptr<TFormSearch> window(TFormSearch::SiteMode mode)
    {
        auto w = std::make_unique<TFormSearch>(ctx, mode);
        w->audioSource = [this] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        return w;
    }
};

// One flag per grid column, from 0 to ColumnCount − 1, true where the column is hidden.
QList<bool> hiddenColumns(const TFormSearch& w)
{
    QList<bool> h;
    for (int c = 0; c < SearchResultModel::ColumnCount; ++c)
        h << w.DBGridSearch->isColumnHidden(c);
    return h;
}

} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void siteListsFollowTheMode()
    {
        Sites s;
        // Multi mode builds only the check list, with all three sites and none checked.
        auto multi = s.window(TFormSearch::SiteMode::Multi);
        QVERIFY(multi->CheckComBoxSelYYD && !multi->ComboxSelYYD);
        QCOMPARE(multi->CheckComBoxSelYYD->count(), 3);
        QCOMPARE(multi->CheckComBoxSelYYD->displayText(), QStringLiteral("———— 全部语言点 ————"));
        // 丙 is checked before 甲, yet both the text and the request list 甲 first.
        multi->CheckComBoxSelYYD->setChecked(2, true);
        multi->CheckComBoxSelYYD->setChecked(0, true);
        QCOMPARE(multi->CheckComBoxSelYYD->displayText(), QStringLiteral("甲，丙"));
        QCOMPARE(multi->request(false).sites, (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
        multi->CheckComBoxSelYYD->setChecked(0, false);
        multi->CheckComBoxSelYYD->setChecked(2, false);
        QCOMPARE(multi->CheckComBoxSelYYD->displayText(), QStringLiteral("———— 全部语言点 ————"));

        auto single = s.window(TFormSearch::SiteMode::Single);
        QVERIFY(single->ComboxSelYYD && !single->CheckComBoxSelYYD);
        // Single mode starts with no site chosen (index −1). The simple search is refused, and the
        // grid stays empty.
        QCOMPARE(single->ComboxSelYYD->currentIndex(), -1);
        single->Edit1Phrase->setText(QStringLiteral("阿"));
        single->BtnSimpleSearch->click();
        QCOMPARE(s.dialogs.shown.last(), (QPair<QString, QString>(QStringLiteral("提示"), kMsgChooseSite)));
        QCOMPARE(single->Model()->rowCount(), 0);
    }

    // The list opens over the box: the release of the click that opened it
    // lands on an item and must not check it. A click on an item checks it
    // and keeps the list open; Space checks the current item.
    void checkListTakesClicksAndKeys()
    {
        Sites s;
        auto w = s.window(TFormSearch::SiteMode::Multi);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        CheckComboBox* box = w->CheckComBoxSelYYD;
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        auto at = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
        // A lone release on item 0, like the end of the click that opened the list, must check
        // nothing.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(0));
        QVERIFY(box->checkedItems().isEmpty());
        // A click checks 乙 and leaves the list open.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(1));
        QVERIFY(list->isVisible());
        // A double click on an item, as the window system delivers it: two toggles.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(2));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at(2), list->viewport()->mapToGlobal(at(2)), Qt::LeftButton,
                        Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &dbl);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(2));
        QVERIFY(list->isVisible());
        QCOMPARE(box->checkedItems(), QStringList{QStringLiteral("乙")});
        // Space checks 甲, the current item. Checked items are listed in list order.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(box->checkedItems(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        // Escape closes the list, and the box joins the checked sites with "，".
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->displayText(), QStringLiteral("甲，乙"));
    }

    void searchesShowTheirColumnsAndRefusalsKeepTheGrid()
    {
        Sites s;
        auto w = s.window(TFormSearch::SiteMode::Multi);
        // Ten columns: after a simple search the first six show and the last four are hidden.
        const QList<bool> simpleHidden{false, false, false, false, false, false, true, true, true, true};
        QCOMPARE(hiddenColumns(*w), simpleHidden);

        // Enter in a field runs its page's search.
        w->Edit1Phrase->setText(QStringLiteral("阿"));
        // No site is checked, so the search covers all three and finds 阿 once in each.
        QTest::keyClick(w->Edit1Phrase, Qt::Key_Return);
        QCOMPARE(w->Model()->rowCount(), 3);
        QCOMPARE(hiddenColumns(*w), simpleHidden);

        w->EditPt->setText(QStringLiteral("55"));
        // Key_Enter, the keypad key, also runs the search. The advanced result shows every column.
        QTest::keyClick(w->EditPt, Qt::Key_Enter);
        // 哈哈哈 in one site: ha55 with and without the blank that followed it.
        QCOMPARE(w->Model()->rowCount(), 2);
        QCOMPARE(hiddenColumns(*w), QList<bool>(SearchResultModel::ColumnCount, false));
        QCOMPARE(w->Model()->row(0).pt, QStringLiteral("55 "));

        // Refused: the message, and the grid keeps what it showed.
        w->EditPt->clear();
        // With no condition the search is refused, and the two rows already in the grid stay.
        w->BtnAdvancedSearch->click();
        QCOMPARE(s.dialogs.shown.last(), (QPair<QString, QString>(QStringLiteral("提示"), kMsgNoCondition)));
        QCOMPARE(w->Model()->rowCount(), 2);
        // Only 丙 is checked, and it was never segmented: the advanced search is refused and the
        // grid is unchanged.
        w->CheckComBoxSelYYD->setChecked(2, true);
        w->EditPhrase->setText(QStringLiteral("阿"));
        w->BtnAdvancedSearch->click();
        QCOMPARE(s.dialogs.texts().last(), kMsgNoSegmentedSite);
        QCOMPARE(w->Model()->rowCount(), 2);

        // A blank is a value: it is searched, and finds nothing.
        w->Edit1Phrase->setText(QStringLiteral(" "));
        // Unlike a refusal, a search that finds nothing empties the grid.
        w->BtnSimpleSearch->click();
        QCOMPARE(s.dialogs.texts().last(), kMsgNothingFound);
        QCOMPARE(w->Model()->rowCount(), 0);
    }

    void rowsLoadTheirRecordingAndPlayKeysPlayIt()
    {
        Sites s;
        // 甲's recording is named with its full gloss 天, 乙's with the first six characters of its
        // gloss. 丙 gets no file.
        const QString full = *comm::MakeRecName(s.home(), QStringLiteral("甲"), QStringLiteral("天"), 1);
        const QString cut = *comm::MakeRecName(s.home(), QStringLiteral("乙"), kLongGloss.left(6), 1);
        writeTone(full);
        writeTone(cut);
        auto w = s.window(TFormSearch::SiteMode::Multi);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->Edit1Phrase->setText(QStringLiteral("阿"));
        w->BtnSimpleSearch->click();
        QCOMPARE(w->Model()->rowCount(), 3);
        // A search puts the focus on row 0 and loads its recording.
        QCOMPARE(w->currentRow(), 0);
        QCOMPARE(w->WavePlot1->FileName(), full);
        w->setCurrentRow(1);
        QCOMPARE(w->WavePlot1->FileName(), cut);
        w->setCurrentRow(2);   // 丙 has no recording: the plot is cleared
        QCOMPARE(w->WavePlot1->FileName(), QString());
        w->setCurrentRow(0);

        int plays = 0;
        // True when the fake device has recorded exactly one playback more than counted so far and
        // the wave plot reports playing.
        auto played = [&] { return s.fake.playbackCount() == plays + 1 && w->WavePlot1->Playing(); };
        // Return, Alt+P and Alt+C each start one new playback of row 0.
        QTest::keyClick(w->DBGridSearch, Qt::Key_Return);
        QVERIFY(played());
        ++plays;
        QTest::keyClick(w->DBGridSearch, Qt::Key_P, Qt::AltModifier);
        QVERIFY(played());
        ++plays;
        QTest::keyClick(w->DBGridSearch, Qt::Key_C, Qt::AltModifier);
        QVERIFY(played());
        ++plays;
        const QRect cell = w->DBGridSearch->visualRect(w->Model()->index(0, 1));
        // The view takes a double-click only on the cell the press was on.
        QTest::mousePress(w->DBGridSearch->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->DBGridSearch->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(played());
        // Log entry 3 is the fourth playback, the one from the double-click. Its rate of 16000
        // matches the tone file.
        QCOMPARE(s.fake.playbackLog(plays).format.rate, 16000);

        // Moving on stops the player before the next row loads.
        w->setCurrentRow(1);
        QVERIFY(!w->WavePlot1->Playing());
        QCOMPARE(w->WavePlot1->FileName(), cut);
    }

    // After a search, each placed site on the map shows the first
    // transcription found in it; a click on it plays that entry.
    void mapAtlasShowsTheFirstFoundAndPlaysIt()
    {
        Sites s;
        // Only 甲 has a recording. 甲 and 丙 are placed on the map.
        writeTone(*comm::MakeRecName(s.home(), QStringLiteral("甲"), QStringLiteral("天"), 1));
        store::SiteMapPoints points(s.core->data());
        QVERIFY(points.place(QStringLiteral("甲"), 113.3, 23.1));
        QVERIFY(points.place(QStringLiteral("丙"), 116.6, 23.7));
        auto w = s.window(TFormSearch::SiteMode::Multi);
        w->EditPt->setText(QStringLiteral("33"));
        w->BtnAdvancedSearch->click();   // 甲 a33 and 乙's none; 丙 is not segmented
        const auto first = w->firstRowPerSite();
        // Only 甲 has a row: 乙's only tone is 44, and 丙 is not searched.
        QCOMPARE(first.keys(), QList<QString>{QStringLiteral("甲")});

        TFormGDImg map(s.ctx);
        // The map gets its own audioSource on the same fake device, so its playbacks add to the
        // same count.
        map.audioSource = [&s] { return sig::PlayServices{&s.fake, &s.clock, nullptr, nullptr}; };
        map.resize(kMapWidth, kMapHeight);
        map.setAtlas(first);
        // A site with a found row shows its name, two spaces and the transcription; any other site
        // shows its name alone.
        QCOMPARE(map.markerText(QStringLiteral("甲")), QStringLiteral("甲  a33"));
        QCOMPARE(map.markerText(QStringLiteral("丙")), QStringLiteral("丙"));
        // The test relies on points()[0] being 甲 and points()[1] being 丙. The click on 甲 plays
        // once.
        QTest::mouseClick(&map, Qt::LeftButton, {}, map.markerPos(map.points()[0]));
        QCOMPARE(s.fake.playbackCount(), 1);
        QTest::mouseClick(&map, Qt::LeftButton, {}, map.markerPos(map.points()[1]));
        QCOMPARE(s.fake.playbackCount(), 1);   // nothing found there: chosen, not played
        QCOMPARE(map.ComboxSelYYD->currentText(), QStringLiteral("丙"));
    }

    void titleSortAndFilterKeepThePaneOnTheRowInFocus()
    {
        Sites s;
        const QString full = *comm::MakeRecName(s.home(), QStringLiteral("甲"), QStringLiteral("天"), 1);
        writeTone(full);
        auto w = s.window(TFormSearch::SiteMode::Multi);
        // Index 1 is the fuzzy search, so "a" matches a33 and a44 and also 哈哈哈's transcription:
        // four rows.
        w->ComboBoxSearchWay->setCurrentIndex(1);   // 模糊搜索
        w->Edit1PH->setText(QStringLiteral("a"));
        w->BtnSimpleSearch->click();
        QCOMPARE(w->Model()->rowCount(), 4);
        // The focus is put on 丙, which has no recording. After the sort 丙 is row 3, the focus
        // follows it, and the plot stays cleared.
        w->setCurrentRow(3);   // 丙
        w->DBGridSearch->sortByColumn(SearchResultModel::ColSite, Qt::DescendingOrder);
        QCOMPARE(w->Model()->row(3).site, QStringLiteral("丙"));   // Unicode order: 丙 甲 乙
        QCOMPARE(w->Model()->row(w->currentRow()).site, QStringLiteral("丙"));
        QCOMPARE(w->WavePlot1->FileName(), QString());

        // Each site appears once in the distinct values.
        QCOMPARE(w->Model()->distinctValues(SearchResultModel::ColSite),
                 (QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
        // Two rows, 甲's and 丙's, have a33. The focus moves to one of them.
        w->setColumnFilter(SearchResultModel::ColPh, QStringLiteral("a33"));
        QCOMPARE(w->Model()->rowCount(), 2);
        QCOMPARE(w->Model()->row(w->currentRow()).ph, QStringLiteral("a33"));
        // Still two rows: 甲 has two, and only one of them is a33, so the site filter replaces the
        // a33 filter. The focus lands on a 甲 row whose recording loads.
        w->setColumnFilter(SearchResultModel::ColSite, QStringLiteral("甲"));
        QCOMPARE(w->Model()->rowCount(), 2);
        QCOMPARE(w->WavePlot1->FileName(), full);
        // Column −1 clears the filter, and all four rows show again.
        w->setColumnFilter(-1, QString());
        QCOMPARE(w->Model()->rowCount(), 4);
    }
};

// Returns the number of failed tests; main adds it to the map window's count.
int runSearchWindowTests(int argc, char** argv)
{
    SearchWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_searchwindow.moc"
