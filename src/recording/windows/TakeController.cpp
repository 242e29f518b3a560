/*
 * Owns the recorder and the one pending take, and moves the take from recording through stopping
 * to saving. record() fixes the owner (site, rowid, ID) when recording starts and sets pending_.
 * stop() is called by the buttons and keys, and by the recorder when its buffer fills. It runs
 * takeEnded once per take, guarded by takeRunning_, which shows the level and focuses the
 * transcription. release() saves to the owner and clears pending_, but keeps the take when saving
 * fails. showCurrentRecording loads the current entry's file, and recordingKey maps Alt+C, Alt+X
 * and Enter onto these actions.
 */
#include "recording/windows/TakeController.h"

#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "recording/TakeLevel.h"
#include "signal/audio/RecVCtl.h"
#include "signal/widgets/QtServices.h"
#include "signal/widgets/WavePlot.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace lirra::recording {

namespace {

// Limit for the polling in waitStopped and for PlayStopAndWait.
constexpr int kWaitMs = 3000;   // longest wait for the recorder or the player to stop

// Uses up to 15 significant digits with no trailing zeros, so 44100 reads "44100" and 1.5 reads
// "1.5".
QString num(double v) { return QString::number(v, 'g', 15); }

const QString kArmHint = QStringLiteral("请先勾选“调查录音”，再按 Alt+X 录音");
const QString kEnterKeepsTake = QStringLiteral("本条已有录音或记音，Enter 不再录音；重录请按 Alt+X");

} // namespace

TakeController::TakeController(app::AppContext& ctx, QWidget& host, RecWindowControls& c, const RecordingAudio& audio,
                               Hooks hooks)
    : ctx_(ctx), host_(host), c_(c), hooks_(std::move(hooks))
{
    // The poster is a child of the host widget, which deletes it.
    poster_ = new sig::TEventPoster(&host);
    recorder_ = std::make_unique<sig::TmmRecord>(sig::RecServices{audio.backend, audio.clock, poster_, nullptr});
    const app::RecorderSettings& rs = ctx_.core.state().recorder;
    recorder_->SetSampleHz(rs.samplesPerSecond);
    recorder_->SetNChan(rs.channels);
    recorder_->SetBufSec(rs.bufferSeconds);
    recorder_->SetDispSec(rs.displaySeconds);
    // A recording that ends on its own (full buffer) runs the Stop action.
    recorder_->OnRecordDone = [this] { stop(); };
}

TakeController::~TakeController() = default;

QString TakeController::site() const { return ctx_.core.state().CurrentSiteName; }
QString TakeController::programFolder() const { return ctx_.core.state().ProgramFolder; }

const QString& TakeController::armHint() { return kArmHint; }

bool TakeController::recording() const { return recorder_->IsRecording(); }

void TakeController::setLabels()
{
    c_.LabelChannels->setText(recorder_->NChan() == 1 ? QStringLiteral("当前是 单声道模式")
                                                      : QStringLiteral("当前是 双声道模式"));
    c_.LabelBufSec->setText(QStringLiteral("最大录音长度：") + num(recorder_->BufSec()) + QStringLiteral("秒"));
    c_.LabelDispSec->setText(QStringLiteral("波长显示长度：") + num(recorder_->DispSec()) + QStringLiteral("秒"));
    c_.LabelSampleHz->setText(QStringLiteral("采样频率：") + num(recorder_->SampleHz()) + QStringLiteral("Hz"));
}

void TakeController::setButtons()
{
    // Record needs the box checked and the recorder idle. Stop is enabled whenever the box is
    // checked, and Play and Pause are disabled while recording.
    const bool armed = c_.ChBoxSurveyREC->isChecked();
    const bool recording = recorder_->IsRecording();
    c_.BtnREC->setEnabled(armed && !recording);
    c_.BtnStop->setEnabled(armed);
    c_.BtnPlay->setEnabled(!recording);
    c_.BtnPause->setEnabled(!recording);
}

void TakeController::stopPlayback()
{
    c_.WavePlot1->PlayStopAndWait(kWaitMs);
}

void TakeController::waitStopped()
{
    // Pumps without user input, so a click cannot start another move meanwhile.
    QElapsedTimer t;
    t.start();
    // Calls StopRecording again about every 20 ms for up to 3000 ms. Callers must check
    // recording() afterwards, because the recorder may still be running.
    while (recorder_->IsRecording() && t.elapsed() < kWaitMs) {
        recorder_->StopRecording();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
}

void TakeController::record()
{
    const Entry* e = hooks_.currentEntry();
    if (!e || recorder_->IsRecording())
        return;
    hooks_.postEdits();
    stopPlayback();
    c_.BtnREC->setEnabled(false);
    c_.BtnPlay->setEnabled(false);
    c_.BtnPause->setEnabled(false);
    // The owner is taken before recording starts, so the take belongs to the entry that was in
    // focus at that moment.
    const TakeOwner owner{site(), e->rowid, e->id};
    auto r = recorder_->RecordWave(&c_.WavePlot1->Channels());
    if (!r) {
        ctx_.dialogs.warning(&host_, QString::fromStdString(r.error()));
        c_.BtnPlay->setEnabled(true);
        return;   // "录 音" stays disabled until "停 止"
    }
    // A call that succeeds but reports false, or a recorder that is not running, leaves no pending
    // take and turns the buttons back on.
    if (*r && recorder_->IsRecording()) {
        pending_ = owner;
        takeRunning_ = true;
        hooks_.showStatus(QString());
    } else {
        c_.BtnREC->setEnabled(true);
        c_.BtnPlay->setEnabled(true);
    }
}

void TakeController::stop()
{
    hooks_.postEdits();
    stopPlayback();
    // Save is enabled exactly when a take is pending.
    c_.BtnSave->setEnabled(pending_.has_value());
    if (recorder_->IsRecording())
        waitStopped();
    setButtons();
    // Runs once per take, whether the take was stopped here or ended on its own.
    if (takeRunning_ && !recorder_->IsRecording()) {
        takeRunning_ = false;
        takeEnded();
    }
}

void TakeController::takeEnded()
{
    if (!pending_)
        return;
    // A bad take (silent, clipped, too quiet) is seen at once and redone.
    hooks_.showStatus(takeLevelText(measureTake(c_.WavePlot1->Get_multi_wave())));
    // The transcription follows the recording.
    if (host_.isVisible())
        hooks_.focusTranscription();
}

void TakeController::play()
{
    // Plays what the plot shows; a take not yet saved is played, never touched.
    if (recorder_->IsRecording())
        return;
    auto r = c_.WavePlot1->PlayWave(false);
    if (!r)
        ctx_.dialogs.warning(&host_, QString::fromStdString(r.error()));
}

bool TakeController::save()
{
    if (auto r = release(); !r) {
        ctx_.dialogs.warning(&host_, QString::fromStdString(r.error()));
        return false;
    }
    return true;
}

Result<void> TakeController::release()
{
    // Recording has to end before the wave is read for saving.
    if (recorder_->IsRecording())
        waitStopped();
    if (!pending_)
        return {};
    const qint64 rowid = pending_->rowid;
    auto r = recording::saveTake(ctx_.core.data(), programFolder(), *pending_, c_.WavePlot1->Get_multi_wave());
    if (!r) {
        // On failure pending_ stays set, so the take is still in the plot and the list can return
        // to its owner.
        hooks_.refreshEntry(rowid);   // the cleaned gloss may have been stored
        return fail(r.error());
    }
    pending_.reset();
    takeRunning_ = false;
    c_.BtnSave->setEnabled(false);
    hooks_.refreshEntry(rowid);
    // An empty result means a silent take. pending_ is still cleared, so the take is dropped and
    // the entry stays unrecorded.
    if (r->isEmpty())
        hooks_.showStatus(QStringLiteral("录音无声（全为零），未保存"));
    return {};
}

void TakeController::dropTakeOf(qint64 rowid)
{
    // Only a take owned by that row is dropped; any other pending take stays.
    if (pending_ && pending_->rowid == rowid) {
        if (recorder_->IsRecording())
            waitStopped();
        pending_.reset();
    }
}

void TakeController::showCurrentRecording()
{
    if (c_.WavePlot1->Playing() || recorder_->IsRecording())
        stop();
    if (pending_) {
        // Only reached when the take's owner is still in focus (a move away
        // saves first): save it there; a failure keeps it in the plot.
        const Entry* e = hooks_.currentEntry();
        // When the owner is still in focus, the take stays in the plot and no file replaces it.
        if (e && e->rowid == pending_->rowid)
            return;
        if (!save())
            return;
    }
    c_.WavePlot1->SetFileName(QString());
    const Entry* e = hooks_.currentEntry();
    if (!e)
        return;
    // The file is looked up by notes and ID. When none is found, the plot stays empty.
    const QString file = comm::findRecording(programFolder(), site(), e->notes, e->id);
    if (file.isEmpty())
        return;
    if (!c_.WavePlot1->SetFileName(file)) {
        ctx_.dialogs.warning(&host_, c_.WavePlot1->LastError());
        return;
    }
    if (c_.ChBoxAutoPlay->isChecked()) {
        stopPlayback();
        (void)c_.WavePlot1->PlayWave(false);
    }
}

bool TakeController::recordingKey(QKeyEvent* k, bool inList)
{
    const bool alt = k->modifiers() & Qt::AltModifier;
    // Alt+C stops playback, then either stops a recording or plays.
    if (alt && k->key() == Qt::Key_C) {
        stopPlayback();
        if (recorder_->IsRecording())
            stop();
        else
            play();
        return true;
    }
    const bool enter = inList && !alt && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
    if ((alt && k->key() == Qt::Key_X) || enter) {
        // A key is swallowed without acting when the data's current site is not this site.
        if (ctx_.core.data().currentSite() != site())
            return true;
        if (!c_.ChBoxSurveyREC->isChecked()) {
            hooks_.showStatus(kArmHint);
            return true;
        }
        if (recorder_->IsRecording())
            stop();
        else if (!enter || (!pending_ && comm::IsBlankText(c_.DBMemoPH->toPlainText())))
            record();
        else {
            // Enter meant for typing: the take and the transcription stay.
            hooks_.postEdits();
            hooks_.focusTranscription();
            hooks_.showStatus(kEnterKeepsTake);
        }
        return true;
    }
    return false;
}

} // namespace lirra::recording
