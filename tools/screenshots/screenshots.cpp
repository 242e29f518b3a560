// Renders the windows into OUTDIR as PNG files, on a throw-away survey
// database with one site.
//
//   QT_QPA_PLATFORM=offscreen lirra-screenshots OUTDIR

#include "app/LauncherWiring.h"
#include "base/core/Startup.h"
#include "base/ui/Fonts.h"
#include "app/windows/TForm_DSWMain.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "cli/ShippedData.h"
#include "recording/settings/EntryPicture.h"
#include "recording/settings/windows/TFormImg.h"
#include "recording/settings/windows/TFormSetIME.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "recording/settings/tests/GeneratedTakes.h"
#include "signal/audio/FakeAudio.h"
#include "sites/ReferenceData.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/MovePair.h"
#include "sites/windows/TFormMore.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"
#include "recording/windows/TFormREC.h"
#include "phonology/windows/TFormCheckCutSYD.h"
#include "phonology/windows/TFormCheckSYD.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/windows/TFormReplace.h"
#include "phonology/C_CheckCutSYD.h"
#include "query/windows/TFormGDImg.h"
#include "query/windows/SearchResultModel.h"
#include "query/windows/TFormSearch.h"
#include "store/SiteRegister.h"
#include "base/comm/RecordingPaths.h"
#include "store/SqlText.h"
#include "signal/audio/FakeAudio.h"
#include "signal/audio/RecVCtl.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/MeasDlg.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"
#include "sites/BuiltinLists.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTabWidget>

#include <cmath>

#include <cstdio>

using namespace lirra;

namespace {

// Shows the widget and runs one round of events so it lays itself out and paints, then grabs it
// into the file named (PNG by its suffix). It prints the path on stdout, one per line. Windows
// that need longer to draw are settled by the caller before this call.
void save(QWidget& w, const QString& file)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

// Needs OUTDIR as the only argument. It exits with 2 without it, with 1 when the database, startup
// or any setup step fails, and with 0 otherwise. Each window lives in its own block and is
// destroyed before the next one is built. All blocks share one database in a temporary folder, and
// later blocks build on earlier ones: the current site, the imported word list, and the takes
// written along the way.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application font is set before any widget exists, so every window is drawn with it.
    QApplication::setFont(app::chineseFont(10));
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The database, takes and pictures live in this temporary folder and go with it at exit. home
    // ends in '/' because file names are appended to it directly.
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    // The database must exist, with its reference data, before AppCore is built on this folder.
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, cli::shippedReferenceData()))
        return 1;
    app::AppCore core(home);
    // Startup may ask the program to end; the screenshots then stop with 1.
    if (app::runStartup(core).exitProgram)
        return 1;
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{core, dialogs, shell};

    {
        // The form is filled in and grabbed. BtnOKClick then submits it, and the same window is
        // grabbed again as the following screen.
        sites::TFormNewYYD w(ctx, sites::TFormNewYYD::Mode::NewSite);
        w.EditYYDName->setText(QStringLiteral("广州西关"));
        w.ComBoxProvince->setCurrentText(QStringLiteral("广东省"));
        w.ComboxCity->setCurrentText(QStringLiteral("广州市"));
        w.ComBoxCountry->setCurrentText(QStringLiteral("荔湾区"));
        w.EditTown->setText(QStringLiteral("多宝"));
        w.EditFYRName->setText(QStringLiteral("陈伯"));
        w.EditJob->setText(QStringLiteral("退休教师"));
        w.EditEducation->setText(QStringLiteral("中专"));
        w.EditUseLanguage->setText(QStringLiteral("粤语、普通话"));
        w.EditTel->setText(QStringLiteral("13800000000"));
        save(w, out + QStringLiteral("/new-site.png"));
        w.BtnOKClick();
        save(w, out + QStringLiteral("/import-builtin.png"));
    }
    {
        app::TForm_DSWMain w(ctx);
        // The launcher is wired before the shot, so the launcher page is grabbed as the
        // application shows it.
        app::wireLauncher(w, ctx);
        w.PageControl->setCurrentWidget(w.TabEnd);
        save(w, out + QStringLiteral("/main-launcher.png"));
        w.PageControl->setCurrentWidget(w.TabSheet1);
        save(w, out + QStringLiteral("/main-intro.png"));
    }
    {
        sites::TFormOpenYYD w(ctx);
        save(w, out + QStringLiteral("/open-site.png"));
    }
    {
        sites::TFormDeletYYD w(ctx, sites::TFormDeletYYD::Mode::Rename);
        save(w, out + QStringLiteral("/rename-site.png"));
    }
    {
        // The data-management window's three pages; the conversion page shows
        // the sites an old database would list.
        sites::TFormMore w(ctx);
        // Selects the first listed site and adds it with the add-one button, so the export page
        // shows a chosen site.
        w.ListBoxYYD->setCurrentRow(0);
        w.SpeedBtnAddOne->click();
        w.BtnEditExpPath->setText(QDir::homePath() + QStringLiteral("/导出"));
        save(w, out + QStringLiteral("/data-export.png"));
        w.PageControl->setCurrentWidget(w.TabSheet3);
        save(w, out + QStringLiteral("/data-cleanup.png"));
        w.PageControl->setCurrentWidget(w.TabSheet5);
        w.BtnEditOld->setText(QStringLiteral("/home/user/旧版/Dialect.mdb"));
        // Four site names are loaded into the conversion pair, and the add-all button moves every
        // one of them to the chosen side.
        w.conversionPair().reset({QStringLiteral("梅县"), QStringLiteral("3号点"), QStringLiteral("兴宁"), QStringLiteral("大埔")});
        w.SpdBtnAddAll->click();
        save(w, out + QStringLiteral("/data-conversion.png"));
    }
    {
        // The recording window on the imported survey list, with a take saved
        // and loaded back: a fake microphone speaking a vowel-like sound.
        if (!sites::ensureBuiltinTables(core.data(), sites::builtinListData()))
            return 1;
        // Reads the built-in character table and imports it into the current site as its word
        // list. Either step failing ends the program with 1.
        auto source = sites::readBuiltinTable(core.data(), sites::kCharacterTable);
        if (!source || !sites::importWordList(core, *source, {}))
            return 1;
        // The fake backend runs on this manual clock, so capture time only moves when advanceMs is
        // called.
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        // Sample first+i lies at t = (first+i)/rate seconds. The envelope is zero before 0.15 s
        // and after 1.05 s and is a half sine between them, peaking at 0.6 s. f0 falls from 220 Hz
        // by 60 Hz per second, so it is 184 Hz at 0.6 s. Eight harmonics have 1/h weights, with
        // the 3rd and 4th doubled. Their weights sum to about 3.30, so 6000 × 3.30 ≈ 19,800 stays
        // inside int16. Every channel gets the same value.
        fake.setCaptureSource([](int16_t* dst, int64_t first, int n, const sig::StreamFormat& fmt) {
            for (int i = 0; i < n; ++i) {
                const double t = double(first + i) / fmt.rate;
                const double env = t < 0.15 || t > 1.05 ? 0.0 : std::sin(M_PI * (t - 0.15) / 0.9);
                const double f0 = 220.0 - 60.0 * t;
                double v = 0;
                for (int h = 1; h <= 8; ++h)
                    v += std::sin(2 * M_PI * f0 * h * t) / h * (h == 3 || h == 4 ? 2.0 : 1.0);
                for (int c = 0; c < fmt.channels; ++c)
                    dst[i * fmt.channels + c] = static_cast<int16_t>(6000.0 * env * v);
            }
        });
        // The recording window starts on entry 3, which the next block gives a faulty
        // transcription so that this take appears there.
        core.state().LastEntryId = 3;
        recording::TFormREC w(ctx, recording::RecordingAudio{&fake, &clock});
        w.resize(1400, 860);
        w.show();
        // The click handler is called directly after setChecked so that survey recording is in
        // force before BtnRECClick.
        w.ChBoxSurveyREC->setChecked(true);
        w.ChBoxSurveyRECClick();
        w.BtnRECClick();
        // 120 steps of 10 ms advance the fake clock by the 1.2 s of sound.
        for (int i = 0; i < 120; ++i) {
            clock.advanceMs(10);
            QApplication::processEvents();
        }
        // Wait for the capture thread to hand over all 1.2 s before stopping.
        sig::Ref<sig::IWaveImgR> img;
        w.WavePlot1->Channels().Get_wave(1)->GetWaveImgI(img);
        // 52,920 samples is 1.2 s at 44,100 samples per second. The loop waits at most 500 turns
        // of up to 10 ms each before it stops recording anyway.
        for (int i = 0; i < 500 && img->Get_nsamp() < 52920; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        w.BtnStopClick();
        // The typed transcription is set, then the grid moves one row down and back, ending on the
        // same entry before its take is loaded.
        w.DBMemoPH->setPlainText(QStringLiteral("ŋɔi⁵⁵"));
        w.GoToRow(w.cxGridWordList->currentIndex().row() + 1);
        w.GoToRow(w.cxGridWordList->currentIndex().row() - 1);
        w.LoadMidClick();
        // The plot draws its envelope a bounded piece per turn: let it finish.
        QElapsedTimer t;
        t.start();
        // Two seconds of wall-clock time let the plot finish drawing its envelope in pieces.
        while (t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(w, out + QStringLiteral("/recording.png"));
    }
    {
        // The segmentation check window on three faulty transcriptions, the
        // first with the take recorded above.
        const QString site = core.state().CurrentSiteName;
        // Entries 3, 5 and 8 get transcriptions the segmentation check should flag. The site name,
        // quoted, is used as the table name here. The result of each update is ignored.
        for (auto [id, ph] : {std::pair{3, QStringLiteral("ŋ⁵⁵")}, std::pair{5, QStringLiteral("ʦa你")},
                              std::pair{8, QStringLiteral(" kʰ⁵⁵")}})
            (void)core.data().exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(store::quoteIdent(site)), {ph, id});
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        phonology::TFormCheckCutSYD w(ctx);
        // fake and clock are declared before the window, so they outlive it and its captured
        // references.
        w.audioSource = [&] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        // prepare() failing ends the program with 1.
        if (!w.prepare())
            return 1;
        w.BtnCutSYDClick();
        w.show();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(w, out + QStringLiteral("/check-segmentation.png"));
        // The readouts of a selection, as the plots' menus switch them on.
        w.WavePlot1->ChannelWindow(1)->Set_readout(QStringLiteral("stats"));
        w.F0Plot1->Set_readout(QStringLiteral("endpoints"));
        if (sig::TWaveObj* primary = w.WavePlot1->Channels().Get_wave(1)) {
            // The cursors mark the middle half of the primary channel: for 52,920 samples, 13,230
            // to 39,690.
            primary->Set_icur(primary->Get_primary_msamp() / 4);
            primary->Set_fcur(primary->Get_primary_msamp() * 3 / 4);
        }
        t.restart();
        while (t.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(w, out + QStringLiteral("/readouts.png"));
        // Formants over the spectrogram, read out at both cursors.
        w.TFPlot1->Set_LPC(true);
        w.TFPlot1->Set_Readout(true);
        t.restart();
        while (t.elapsed() < 1500)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(w, out + QStringLiteral("/formants.png"));
        {
            // Each dialog is grabbed without running its event loop and then rejected. tfd's own
            // block ends it before the next dialog opens.
            sig::TTFDlg tfd(w.TFPlot1, QStringLiteral("Time-frequency settings"));
            save(tfd, out + QStringLiteral("/tf-dialog.png"));
            tfd.reject();
        }
        sig::TMeasDlg channel(w.WavePlot1, 1);
        save(channel, out + QStringLiteral("/wave-plot-dialog.png"));
        channel.reject();
        // The replace dialog is parented to the check window and grabbed with sample text.
        phonology::TFormReplace r(&w);
        r.EditOld->setText(QStringLiteral("ʦ"));
        r.EditNew->setText(QStringLiteral("ts"));
        save(r, out + QStringLiteral("/replace.png"));
    }
    {
        // The verification window on 30 transcribed entries, the first two with takes.
        const QString site = core.state().CurrentSiteName;
        const QString table = core.data().storedTableName(site);
        // There are thirty transcriptions. The query's LIMIT 30 keeps entries no longer than this
        // array, so transcriptions[i] stays in range.
        const char16_t* const transcriptions[] = {
            u"pa⁵⁵", u"pʰa⁵⁵", u"pa³³", u"po³³", u"ta⁵⁵", u"tʰa⁵⁵", u"ka⁵⁵", u"kʰa³³", u"ma²¹", u"fa⁵⁵",
            u"sa⁵⁵", u"sa³³", u"ʦa⁵⁵", u"ʦʰa⁵⁵", u"la²¹", u"ŋa²¹", u"ha⁵⁵", u"pin⁵⁵", u"tʰin⁵⁵", u"kiŋ⁵⁵",
            u"kuaŋ⁵⁵", u"kʷɔŋ³⁵", u"ŋɔi²²", u"jyt²", u"sɐm⁵⁵", u"tsʰɐu²¹", u"ui²¹", u"au³³", u"sai⁵⁵ kai⁵⁵",
            u"tʰin⁵⁵ tei²²",
        };
        QList<std::pair<qint64, QString>> entries;
        if (auto q = core.data().query(QStringLiteral("SELECT ID, Notes FROM %1 ORDER BY rowid LIMIT 30")
                                           .arg(store::quoteIdent(table)));
            q) {
            while (q->next())
                entries.append({q->value(0).toLongLong(), q->value(1).toString()});
        }
        for (int i = 0; i < entries.size(); ++i)
            (void)core.data().exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(store::quoteIdent(table)),
                                   {QString::fromUtf16(transcriptions[i]), entries[i].first});
        // Only the first two entries get a generated take, written to the path MakeRecName derives
        // from the table, the entry's Notes and its ID.
        for (int i = 0; i < 2 && i < entries.size(); ++i)
            testing::GeneratedTake{}.write(*comm::MakeRecName(home, table, entries[i].second, entries[i].first));
        // The site is segmented before the window opens, so the window has segments to check.
        phonology::CheckCutSYD cut(core.data(), site);
        if (!cut.prepare() || !cut.segmentSite())
            return 1;
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        phonology::TFormCheckSYD w(ctx);
        w.audioSource = [&] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        w.resize(1400, 860);
        w.prepareShow(false);
        w.show();
        // Runs events for ms milliseconds of wall-clock time, in turns of up to 20 ms.
        auto settle = [](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        };
        w.chooseElement(QStringLiteral("p"));
        settle(1000);
        save(w, out + QStringLiteral("/verify-initials.png"));
        // The kinds are switched in turn and each is grabbed as it stands. The maximised view is
        // toggled back before moving on.
        w.applyKind(phonology::CheckKind::Final);
        save(w, out + QStringLiteral("/verify-finals.png"));
        w.toggleMaximised();
        save(w, out + QStringLiteral("/verify-finals-maximised.png"));
        w.toggleMaximised();
        w.applyKind(phonology::CheckKind::IniFn);
        save(w, out + QStringLiteral("/verify-initial-final.png"));
        w.applyKind(phonology::CheckKind::Tone);
        save(w, out + QStringLiteral("/verify-tones.png"));
        w.applyKind(phonology::CheckKind::Initial);
        w.chooseElement(QStringLiteral("p"));
        // p and pʰ are added to the comparison and the comparison is started. playPair then runs
        // on the fake clock, and 300 steps of 10 ms advance it by 3 s.
        w.addCompare();
        w.chooseElement(QStringLiteral("pʰ"));
        w.addCompare();
        w.startCompare();
        w.playPair();
        for (int i = 0; i < 300; ++i) {
            clock.advanceMs(10);
            QApplication::processEvents();
        }
        settle(1000);
        save(w, out + QStringLiteral("/verify-minimal-pairs.png"));
        w.startCompare();   // ends the comparison
        w.applyKind(phonology::CheckKind::SyllableRow);
        // Page 2 of the comparison pages is shown with an export path under the temporary folder.
        // The export button is enabled only for the picture.
        w.PageCompare->setCurrentIndex(2);
        w.EditBtnExport->setText(dir.path() + QStringLiteral("/导出"));
        w.ChBoxAllTb->setChecked(true);
        w.BtnExport->setEnabled(true);
        save(w, out + QStringLiteral("/verify-rows-export.png"));
    }
    {
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        recording::TFormTestNoise w(ctx, fake);
        // The progress bar is set to the percentage levelPercent gives for a level of 1000.
        w.RzProgressStatus1->setValue(recording::levelPercent(1000));
        save(w, out + QStringLiteral("/recording-preparation.png"));
    }
    {
        // A few takes of the current site, each with its own fault, then the check.
        const QString site = core.state().CurrentSiteName;
        const QString table = core.data().storedTableName(site);
        // Takes up to nine entries in table order: eight get a take, and a ninth, if there is one,
        // is marked recorded without any file.
        QList<std::pair<qint64, QString>> first;
        if (auto q = core.data().query(QStringLiteral("SELECT ID, Notes FROM %1 ORDER BY rowid LIMIT 9")
                                           .arg(store::quoteIdent(table)));
            q) {
            while (q->next())
                first.append({q->value(0).toLongLong(), q->value(1).toString()});
        }
        using testing::GeneratedTake;
        // Eight takes, one per entry in this order. The first uses default fields, the second is
        // silent(), and each of the rest changes the word's peak level, the noise level, the
        // word's timing or the DC offset, the last two of them combining changes.
        const GeneratedTake takes[] = {
            GeneratedTake{},
            GeneratedTake::silent(),
            GeneratedTake{.wordPeakDbfs = 3.5},
            GeneratedTake{.wordPeakDbfs = -36.0, .noiseDbfs = -85.0},
            GeneratedTake{.wordFrom = 1.2, .wordTo = 2.5},
            GeneratedTake{.wordPeakDbfs = -9.0, .noiseDbfs = -22.0},
            GeneratedTake{.dc = 0.03},
            GeneratedTake{.wordFrom = 1.2, .wordTo = 2.5, .wordPeakDbfs = 3.5},
        };
        for (int i = 0; i < first.size() && i < int(std::size(takes)); ++i)
            takes[i].write(*comm::MakeRecName(home, table, first[i].second, first[i].first));
        // Runs only when all nine rows came back; the ninth entry is set IsRec = 1 with no file
        // written for it.
        if (first.size() > int(std::size(takes)))   // marked recorded, its file gone
            (void)core.data().exec(QStringLiteral("UPDATE %1 SET IsRec = 1 WHERE ID = ?").arg(store::quoteIdent(table)),
                             {first.last().first});
        recording::TFormTestSNR w(ctx);
        // The jump to the recording window gets an empty handler, so nothing else opens during the
        // shot.
        w.onGoToRecording = [](const QString&, qint64) {};
        // When the current site is listed, it is chosen and the check is started. The program
        // waits in 50 ms turns until checking ends, then selects failure row 1. When the site is
        // missing, the window is grabbed unchecked.
        if (const auto found = w.ListBoxYYD->findItems(site, Qt::MatchExactly); !found.isEmpty()) {
            w.ListBoxYYD->setCurrentItem(found.first());
            w.ListBoxYYDClick();
            w.BtnOKClick();
            while (w.isChecking())
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            w.GridFailures->selectRow(1);
        }
        w.resize(1100, 560);
        save(w, out + QStringLiteral("/recording-check.png"));
    }
    {
        // The input methods this machine has (none without an input-method service).
        recording::InputMethods::program().setManager(recording::detectImeManager());
        recording::TFormSetIME w(ctx);
        save(w, out + QStringLiteral("/input-methods.png"));
    }
    {
        const QString site = core.state().CurrentSiteName;
        // Draws a 360×240 picture of the character, saves it in the data folder, and sets it as
        // entry 1's picture when a site is current. The painter's block ends before the image is
        // saved.
        QImage img(360, 240, QImage::Format_RGB32);
        img.fill(QColor(240, 232, 210));
        {
            QPainter p(&img);
            p.setFont(app::chineseFont(72));
            p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("天"));
        }
        const QString source = home + QStringLiteral("sky.png");
        img.save(source);
        if (!site.isEmpty())
            (void)recording::replacePicture(home, site, QStringLiteral("天"), 1, source);
        recording::TFormImg w(ctx);
        w.show();
        w.showEntry(site, 1, QStringLiteral("天"));
        save(w, out + QStringLiteral("/entry-picture.png"));
    }
    {
        // The map, then a search over two segmented sites: a second site with
        // the first one's entries 1-8 in its own pronunciation.
        query::TFormGDImg map(ctx);
        save(map, out + QStringLiteral("/site-map.png"));

        const QString first = core.state().CurrentSiteName;
        const QString second = QStringLiteral("韶关浈江");
        // Eight transcriptions per site, one for each of IDs 1 to 8, so the search has two
        // pronunciations for each entry to list.
        const QStringList firstPh = {QStringLiteral("tʰin⁵⁵"), QStringLiteral("tei²²"), QStringLiteral("ŋɔi⁵⁵"), QStringLiteral("jɐn²¹"), QStringLiteral("sɐi⁵⁵ kʷa⁵⁵"), QStringLiteral("ha⁵⁵"), QStringLiteral("pa⁵⁵ pa⁵⁵"), QStringLiteral("ma²³")};
        const QStringList secondPh = {QStringLiteral("tʰiɛn⁴⁴"), QStringLiteral("ti²¹"), QStringLiteral("ŋai⁴⁴"), QStringLiteral("ɲiŋ²¹"), QStringLiteral("ɕi⁴⁴ kua⁴⁴"), QStringLiteral("xa⁴⁴"), QStringLiteral("pa²¹ pa⁵⁵"), QStringLiteral("ma⁵³")};
        // The second site is registered with number 2 and given its own word table before rows are
        // copied into it.
        if (!store::SiteRegister(core.data()).add(2, second, {}) || !core.data().createWordTable(second))
            return 1;
        // Entry id of the first site gets firstPh[id-1]. The same row is then copied into the
        // second site with secondPh[id-1], keeping its ID, RecNo, Phrase and Notes.
        for (int id = 1; id <= 8; ++id) {
            (void)core.data().exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(store::quoteIdent(first)),
                                   {firstPh[id - 1], id});
            (void)core.data().exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) SELECT ID, RecNo, Phrase, "
                                                  "Notes, ? FROM %2 WHERE ID = ?")
                                       .arg(store::quoteIdent(second), store::quoteIdent(first)),
                                   {secondPh[id - 1], id});
        }
        // Both sites are segmented; any failure ends the program with 1.
        for (const QString& site : {first, second}) {
            phonology::CheckCutSYD cut(core.data(), site);
            if (!cut.prepare() || !cut.segmentSite())
                return 1;
        }
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        query::TFormSearch w(ctx, query::TFormSearch::SiteMode::Multi);
        w.audioSource = [&] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        w.resize(1400, 820);
        w.show();
        w.PageControl1->setCurrentIndex(1);
        // The advanced search with the second search way looks for "⁵⁵" across both sites.
        w.ComboBoxSearchWay->setCurrentIndex(1);
        w.EditPt->setText(QStringLiteral("⁵⁵"));
        w.BtnAdvancedSearchClick();
        // Selects rows from the top until the wave plot has a file. The check comes before each
        // selection, so the loop stops on the row just chosen: if row 0 loads a take, the test at
        // row 1 breaks and row 0 stays selected.
        for (int row = 0; row < w.Model()->rowCount(); ++row)
            if (!w.WavePlot1->FileName().isEmpty())
                break;
            else
                w.setCurrentRow(row);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        save(w, out + QStringLiteral("/search.png"));
    }
    // Every window was grabbed; the temporary data folder is removed as dir goes out of scope.
    return 0;
}
