// The tone-value page of the verification window, offscreen: the measured
// categories and a planted slip on a site of synthetic recordings; choosing
// the suspect entry shows its recording in the window's panes and plays it.

#include "phonology/windows/TFormCheckSYD.h"
#include "phonology/windows/TToneValuePage.h"
#include "phonology/tests/ToneSiteFixture.h"

#include "base/ui/testing/ScriptedDialogs.h"
#include "signal/audio/FakeAudio.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTableWidget>
#include <QTest>

using namespace lirra;
using namespace lirra::phonology;
using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order, so dialogs and shell exist before ctx takes them and
// clock exists before the fake backend that reads it.
struct Site : lirra::testing::SitesFixture {
    lirra::testing::ScriptedDialogs dialogs;
    lirra::testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    sig::FakeAudioBackend fake{clock};
    QString site = create(u"调值村"_s);

    std::unique_ptr<TFormCheckSYD> window()
    {
        auto w = std::make_unique<TFormCheckSYD>(ctx);
        // Playback goes to the fake backend on the manual clock, so the test can count plays
        // without an audio device.
        w->audioSource = [this] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        w->prepareShow(false);
        return w;
    }
};

} // namespace

class ToneValuePageTest : public QObject {
    Q_OBJECT

private slots:
    void suspectEntryIsShownAndPlayed()
    {
        Site s;
        std::vector<phonology::testing::ToneWord> words;
        const QStringList marks{u"⁵⁵"_s, u"³⁵"_s, u"²¹"_s};
        const std::vector<std::string> spoken{"55", "35", "21"};
        // k cycles 0, 1, 2, giving each of the three marks four entries; entry 7 has k = 0, so it
        // is written ⁵⁵.
        for (int id = 1; id <= 12; ++id) {
            const int k = (id - 1) % 3;
            // Entry 7 is written 55 but spoken 21.
            words.push_back({id, u"ta"_s + marks[k], u"义%1"_s.arg(id), id == 7 ? "21" : spoken[size_t(k)], 0.05 * (id % 4)});
        }
        QVERIFY(phonology::testing::fillToneSite(s.core->data(), s.core->state().ProgramFolder, s.site, words));

        auto w = s.window();
        w->show();
        // Clicking the Tone button of the check-type group brings up the tone-value page before it
        // is analysed.
        w->RGrpCheckType->button(int(CheckKind::Tone))->click();
        TToneValuePage* page = w->PageToneValues;
        QVERIFY(page);
        QVERIFY(page->analyse());
        QCOMPARE(page->report()->categories.size(), 3);
        // Each category agrees despite the slip, since only one of its four entries is spoken
        // wrong; the message names the tone and its measured numeral.
        for (const ToneCategory& c : page->report()->categories)
            QVERIFY2(c.transcribedAgrees, qPrintable(c.tone + u" → "_s + QString::fromStdString(c.value.chao.numeral)));
        // The single suspect row is entry 7, and column 4 shows ²¹, the spoken value rather than
        // the written ⁵⁵.
        QCOMPARE(page->GridOutliers->rowCount(), 1);
        QCOMPARE(page->GridOutliers->item(0, 0)->text(), u"7"_s);
        QCOMPARE(page->GridOutliers->item(0, 4)->text(), u"²¹"_s);

        // The count is taken here so the next check counts only the playback that the click
        // starts.
        const int before = s.fake.playbackCount();
        QTest::mouseClick(page->GridOutliers->viewport(), Qt::LeftButton, {},
                          page->GridOutliers->visualItemRect(page->GridOutliers->item(0, 1)).center());
        // Choosing the row loads that outlier's recording into the window's wave pane.
        QCOMPARE(w->WavePlot1->FileName(), page->report()->outliers[0].recording);
        QCOMPARE(s.fake.playbackCount(), before + 1);
        QVERIFY(s.dialogs.shown.isEmpty());
    }

    void siteWithoutRecordingsSaysSo()
    {
        Site s;
        // The one entry has an empty spoken value, so the site has no recording to measure.
        QVERIFY(phonology::testing::fillToneSite(s.core->data(), s.core->state().ProgramFolder, s.site,
                                                 {{1, u"ta⁵⁵"_s, u"义1"_s, ""}}));
        auto w = s.window();
        // Analysis fails, shows exactly one notice and leaves the outlier grid empty.
        QVERIFY(!w->PageToneValues->analyse());
        QCOMPARE(s.dialogs.shown.size(), 1);
        QVERIFY(s.dialogs.shown[0].second.contains(u"没有带录音的已切分音节"_s));
        QCOMPARE(w->PageToneValues->GridOutliers->rowCount(), 0);
    }
};

QTEST_MAIN(ToneValuePageTest)
#include "tst_tone_value_page.moc"
