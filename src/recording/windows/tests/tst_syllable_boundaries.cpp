// The syllable boundaries over the recording window's waveform: found when an
// entry is first shown, drawn where they lie, and a dragged line stored as set
// by hand; and their round trip through a TextGrid corrected in Praat.
#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/SyllableTimes.h"
#include "recording/windows/SyllableBoundaries.h"
#include "recording/windows/PraatGridRoundTrip.h"
#include "base/ui/AppContext.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "phonology/TextGrid.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "signal/analysis/SynthSyllables.h"
#include "signal/widgets/WavePlot.h"
#include "store/ShippedDatabase.h"
#include "store/Unit_DataModelAllUse.h"
#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;

namespace {

// Encodes the float samples as 16-bit codes in a WAV at `file`. A failed write stops the whole run
// through qFatal rather than failing one check, since every later step reads this file.
void writeWav(const QString& file, const std::vector<float>& x)
{
    if (!wavbytes::write(QFile::encodeName(file).toStdString(), wavbytes::wav16(wavbytes::codes16(x))))
        qFatal("cannot write");
}

} // namespace

// dir_ is a temporary directory owned by the test object, so the database and recordings written
// under it are removed once the test object is destroyed.
class SyllableBoundariesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Builds a one-entry site, writes a synthetic two-syllable recording for it, shows the
    // recording with the boundary overlay, then drags one boundary and reads back what the
    // syllable-time store kept.
    void drawnOverTheWaveAndDraggedLineKept()
    {
        // The trailing slash is needed: home is joined to kDatabaseFileName by plain
        // concatenation.
        const QString home = dir_.path() + QStringLiteral("/");
        const QString site = QStringLiteral("广州");
        store::TDataModuleAllUse dm(QStringLiteral("boundaries"));
        QVERIFY(store::createShippedDatabase(home + store::kDatabaseFileName, {}));
        QVERIFY(dm.open(home + store::kDatabaseFileName));
        // The table named after the site has to exist before the INSERT below, which writes into a
        // table called 广州.
        QVERIFY(dm.createWordTable(site));
        // The PH value is bound as a parameter and holds two syllables, matching the two synthetic
        // syllables below; ID 1 is the entry that showEntry(1) and entry(1) refer to later.
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO 广州 (ID, Phrase, Notes, PH) VALUES (1, '大爸', '大爸', ?)"),
                        {QStringLiteral("ta⁵⁵ pa³³")}));
        // The site is segmented before any recording exists; the boundaries are only expected once
        // the entry is shown.
        phonology::CheckCutSYD cut(dm, site);
        QVERIFY(cut.prepare() && cut.segmentSite());
        using sig::synth::SynthSyllable;
        // Two synthetic syllables at 44100 Hz, one for each syllable of the PH value above.
        const auto word = sig::synth::word(44100, {SynthSyllable{0, 260, 0, 150, 150}, SynthSyllable{60, 260, 0, 0, 120}});
        // The recording name for entry 1 is dereferenced unchecked, so the test relies on
        // MakeRecName producing one.
        const QString wav = *comm::MakeRecName(home, site, QStringLiteral("大爸"), 1);
        writeWav(wav, word.samples);

        QWidget window;
        window.resize(900, 260);
        auto* plot = new sig::TWavePlot(&window);
        plot->setGeometry(0, 0, 900, 260);
        // The plot must load the recording before the overlay is created on it; a failed load
        // fails the test here.
        QVERIFY(plot->SetFileName(wav));
        // home and site are captured by reference, which holds because window, declared after
        // them, is destroyed first and takes plot and lines with it.
        auto* lines = new recording::SyllableBoundaries(plot, dm, [&] { return home; }, [&] { return site; });
        window.show();
        // Waiting for exposure gives the widgets real geometry before width(), height() and the
        // pixel mapping are used.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lines->showEntry(1);
        // Visibility is polled because the overlay does not become visible synchronously.
        QTRY_VERIFY(lines->isVisible());
        QVERIFY(lines->entry() && lines->entry()->timed());   // found on first showing
        // The overlay is placed inside the plot's channel window rather than on the plot itself,
        // so every coordinate below is in that child's space.
        QCOMPARE(lines->parentWidget(), static_cast<QWidget*>(plot->ChannelWindow(1)));
        const auto& first = lines->entry()->syllables[0];
        // Each line where its time is on the wave: the whole file is on the screen.
        const double x = lines->xOfMs(*first.end);
        QVERIFY(x > 0 && x < lines->width());
        // msOfX inverts xOfMs: the end time must come back to within 1e-6 ms.
        QVERIFY(std::abs(lines->msOfX(x) - *first.end) < 1e-6);
        // Screenshots are taken only when LIRRA_SCREENSHOT_DIR is set; otherwise this block does
        // nothing.
        if (const QByteArray shots = qgetenv("LIRRA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(1500);   // the plot draws the wave in turns
            window.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/syllable-boundaries.png"));
        }

        // The first syllable's end dragged 30 px to the right.
        const double before = *first.end;
        // Presses at the boundary rounded to a whole pixel, halfway down the overlay.
        const QPoint from(int(std::lround(x)), lines->height() / 2);
        QTest::mousePress(lines, Qt::LeftButton, {}, from);
        // A move event whose button is NoButton but whose buttons state holds LeftButton, as in a
        // drag under way, sent straight to the overlay 30 px to the right.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 0)), lines->mapToGlobal(QPointF(from + QPoint(30, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(lines, &move);
        // Releasing at the target ends the drag; the store is read right after it with no wait, so
        // the new time must already be written.
        QTest::mouseRelease(lines, Qt::LeftButton, {}, from + QPoint(30, 0));
        if (const QByteArray shots = qgetenv("LIRRA_SCREENSHOT_DIR"); !shots.isEmpty())
            window.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/syllable-boundaries-dragged.png"));

        // A separate SyllableTimes reads the database without going through the overlay.
        phonology::SyllableTimes times(dm, home, site);
        auto stored = times.entry(1);
        QVERIFY(stored);
        const double moved = *stored->syllables[0].end;
        // The stored end must lie within 1 ms of the time under the release pixel and more than 10
        // ms after the old end; on failure the message shows the old and new times.
        QVERIFY2(std::abs(moved - lines->msOfX(from.x() + 30)) < 1.0 && moved > before + 10,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(moved)));
        // Both syllables are marked as set by hand, because the dragged line is the end of the
        // first and the start of the second.
        QVERIFY(stored->syllables[0].hand && stored->syllables[1].hand);
        // The second syllable may not start before the moved end.
        QVERIFY(*stored->syllables[1].start >= moved);
        // A new search keeps it.
        QVERIFY(times.findSite());
        // The hand-set time survives a fresh search of the whole site.
        QCOMPARE(*times.entry(1)->syllables[0].end, moved);
    }
    // Times a fixture site's entry 7, then runs the TextGrid through offer and takeBack with
    // scripted answers: declined, accepted, an unchanged file, a refused edit, an accepted later
    // save and a second offer.
    void textGridCorrectedInPraatIsReadBackWhenAsked()
    {
        testing::SitesFixture f;
        testing::ScriptedDialogs dialogs;
        testing::RecordingShell shell;
        // The context joins the fixture's core to the scripted dialogs, so every question trip
        // asks is answered from dialogs.answers.
        app::AppContext ctx{*f.core, dialogs, shell};
        const QString site = f.create(QStringLiteral("abc"));
        // The site name is quoted as an identifier before it is spliced into the SQL.
        QVERIFY(f.core->data().exec(QStringLiteral("INSERT INTO %1 (ID, Phrase, Notes, PH, RecNo, YXNum) VALUES (7, '大爸', '大爸', ?, 1, 0)")
                                        .arg(store::quoteIdent(site)),
                                    {QStringLiteral("ta⁵⁵ pa³³")}));
        phonology::CheckCutSYD cut(f.core->data(), site);
        QVERIFY(cut.prepare() && cut.segmentSite());
        using sig::synth::SynthSyllable;
        const QString wav = *comm::MakeRecName(f.home(), site, QStringLiteral("大爸"), 7);
        writeWav(wav, sig::synth::word(44100, {SynthSyllable{0, 260, 0, 150, 150}, SynthSyllable{60, 260, 0, 0, 120}}).samples);
        phonology::SyllableTimes times(f.core->data(), f.home(), site);
        QVERIFY(times.findSite());
        // Entry 7 has to be timed before a grid is offered for it.
        QVERIFY(times.entry(7) && times.entry(7)->timed());
        // The grid path is derived from the recording path alone.
        const QString grid = recording::PraatGridRoundTrip::gridBeside(wav);
        recording::PraatGridRoundTrip trip(ctx, [&] { return f.home(); }, [&] { return site; });

        // Declined: nothing is written. Agreed: the grid is written beside the recording.
        dialogs.answers = {false, true};
        // The answers are used in order: this offer receives false and returns an empty path.
        QVERIFY(trip.offer(nullptr, wav, 7).isEmpty());
        QVERIFY(!QFileInfo::exists(grid));
        // The second offer receives true and returns the path it wrote.
        QCOMPARE(trip.offer(nullptr, wav, 7), grid);
        // On failure the message lists the texts of every dialog shown.
        QVERIFY2(QFileInfo::exists(grid), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        // Back without a save in Praat: nothing is asked.
        const int asked = dialogs.shown.size();
        // The grid is unchanged since it was written, so takeBack returns false without showing a
        // dialog.
        QVERIFY(!trip.takeBack(nullptr));
        QCOMPARE(dialogs.shown.size(), asked);

        // Praat moves the boundary between the syllables 40 ms later and saves.
        QFile in(grid);
        QVERIFY(in.open(QIODevice::ReadOnly));
        auto tg = phonology::readTextGrid(in.readAll());
        in.close();
        QVERIFY(tg);
        // before is in milliseconds, while grid times are in seconds, hence the division by 1000
        // below.
        const double before = *times.entry(7)->syllables[0].end;
        // In every tier, the interval ending at the boundary (to within 1e-6 s) is lengthened by
        // 0.04 s and the next interval starts 0.04 s later, so the intervals stay contiguous. The
        // i + 1 bound guarantees that a next interval exists.
        for (auto& tier : tg->tiers)
            for (int i = 0; i + 1 < tier.intervals.size(); ++i)
                if (std::abs(tier.intervals[i].xmax - before / 1000.0) < 1e-6) {
                    tier.intervals[i].xmax += 0.04;
                    tier.intervals[i + 1].xmin += 0.04;
                }
        QTest::qWait(20);   // a new modification time even on coarse clocks
        // The grid is removed and written again as a new file holding the edited text.
        QVERIFY(QFile::remove(grid));
        QFile out(grid);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(phonology::writeTextGrid(*tg));
        out.close();

        // Refused once, the same save is not asked again; a later save is read back.
        dialogs.answers = {false};
        // The first call asks and is refused with the only answer. The second call must not ask at
        // all, since no answer is left.
        QVERIFY(!trip.takeBack(nullptr));
        QVERIFY(!trip.takeBack(nullptr));
        // Refusing leaves the stored end where it was.
        QCOMPARE(*times.entry(7)->syllables[0].end, before);
        // Appending a newline changes the file again, so it counts as a later save and is asked
        // about anew.
        QVERIFY(out.open(QIODevice::Append));
        out.write("\n");
        out.close();
        dialogs.answers = {true};
        QVERIFY(trip.takeBack(nullptr));
        const auto stored = times.entry(7);
        // The boundary moved 40 ms later (0.04 s in the grid) and comes back to within 0.01 ms.
        QVERIFY(std::abs(*stored->syllables[0].end - (before + 40.0)) < 0.01);
        QVERIFY(stored->syllables[0].hand && stored->syllables[1].hand);

        // The grid now there is offered as it is, never rewritten.
        const QByteArray kept = [&] { QFile g(grid); g.open(QIODevice::ReadOnly); return g.readAll(); }();
        dialogs.answers = {true};
        QCOMPARE(trip.offer(nullptr, wav, 7), grid);
        QFile again(grid);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The bytes are identical, so the offer did not rewrite the existing grid.
        QCOMPARE(again.readAll(), kept);
    }
};

// QTEST_MAIN creates a full application object, which the widgets shown in the first test need.
QTEST_MAIN(SyllableBoundariesTest)
#include "tst_syllable_boundaries.moc"
