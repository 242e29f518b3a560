#pragma once
// The recording window's recorder and its take: recording, stopping, playing,
// saving the take under the entry it was recorded on, and showing an entry's
// recording in the waveform plot.
//
// Owns the recorder (TmmRecord, with its event poster) and the pending take
// with its owner (site, row, ID). A take is saved only under that owner; a
// take without sound is dropped. It drives the record, stop and play buttons
// and the recorder's labels through the window's controls, and asks the
// window through `Hooks` for the entry in focus, to post the fields, to show
// a status and to put the caret in the transcription box.
//
// Owned by TFormREC, whose action methods (BtnRECClick …) forward here.
// GUI thread only.

#include "base/ui/AppContext.h"
#include "recording/AudioSetup.h"
#include "recording/RecordingFiles.h"
#include "recording/WordList.h"
#include "recording/windows/RecWindowControls.h"

class QKeyEvent;

#include <functional>
#include <memory>
#include <optional>

namespace lirra::sig {
class TEventPoster;
class TmmRecord;
}

namespace lirra::recording {

class TakeController final {
public:
    struct Hooks {
        std::function<const Entry*()> currentEntry;   // nullptr when the list is empty
        std::function<void()> postEdits;               // the fields to the database first
        std::function<void(const QString&)> showStatus;
        std::function<void()> focusTranscription;
        std::function<void(qint64 rowid)> refreshEntry;   // the entry changed on disk
    };

    TakeController(app::AppContext& ctx, QWidget& host, RecWindowControls& c, const RecordingAudio& audio, Hooks hooks);
    ~TakeController();

    sig::TmmRecord& recorder() { return *recorder_; }
    bool recording() const;
    const std::optional<TakeOwner>& pending() const { return pending_; }

    void record();
    // Stops playback and the recorder; the take's level is shown once per take.
    void stop();
    void play();
    void stopPlayback();
    // Stops the recorder and waits for it, at most a few seconds.
    void waitStopped();
    // Saves the pending take under its owner (see TFormREC::ReleaseTake).
    Result<void> release();
    // release(), saying why when it fails; false keeps the take.
    bool save();
    // Forgets the take of an entry that is being deleted.
    void dropTakeOf(qint64 rowid);
    // Shows the current entry's recording in the plot (saving a take first).
    void showCurrentRecording();
    // "录 音", "停 止", "播 放" follow "调查录音" and the recorder.
    void setButtons();
    void setLabels();
    // Alt+X records or stops, Alt+C plays or stops; Enter in the list (`inList`)
    // stops, or records only when no take is pending and the transcription is
    // empty. True when the key was used.
    bool recordingKey(QKeyEvent* k, bool inList);
    // The status that asks to tick "调查录音" first.
    static const QString& armHint();

private:
    void takeEnded();
    QString site() const;
    QString programFolder() const;

    app::AppContext& ctx_;
    QWidget& host_;
    RecWindowControls& c_;
    Hooks hooks_;
    sig::TEventPoster* poster_ = nullptr;   // a child of the window
    std::unique_ptr<sig::TmmRecord> recorder_;
    std::optional<TakeOwner> pending_;
    bool takeRunning_ = false;   // recording started and its end not yet handled
};

} // namespace lirra::recording
