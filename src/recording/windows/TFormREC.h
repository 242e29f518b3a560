#pragma once
// The recording window: the linguist records the speaker entry by entry,
// listens, transcribes and moves on; moving saves the take automatically.
//
// A take belongs to the entry (site, row, ID) on which recording actually
// started (`pendingTake()`), and every save writes it there, whatever row the
// list shows. Every move of the list (keys, clicks, search steps, filters)
// passes the before-move step first: it stops the recorder and saves the
// pending take; a save that fails refuses the move, so the list stays on the
// take's owner and the take stays in the plot. A take without sound is
// dropped and its entry stays unrecorded; playing a take never touches it.
//
// Every way out of the window (Esc, the close button, "回校音界面", a site
// switch, quitting) goes through Leave(): post the fields, stop the recorder,
// save the take under its owner, store the position in user.ini.
//
// Keys: Alt+X records and stops; Enter in the list stops a recording, and
// starts one only when no take is pending and the transcription box is empty,
// so a key meant for typing never replaces a take. After a stop the focus is
// in the transcription box, and the take's level is shown in the status bar.
//
// Opens maximised the first time; its geometry and splitters are kept in
// user.ini ([UserData] RecWindowGeometry, RecWindowSplitters).
//
// The window composes its parts: the controls (RecWindowControls, laid out
// by buildRecWindowLayout), the word list (WordListPanel), the recorder and
// its take (TakeController) and the entry's fields (EntryFields). It keeps the
// before-move step, showing and leaving, the toolbar's actions and the key
// dispatch; its action methods keep their names and forward to the parts.
//
// Kept by the launcher between showings; a site switch frees it. GUI thread only.

#include "base/ui/AppContext.h"
#include "recording/AudioSetup.h"
#include "recording/RecordingFiles.h"
#include "recording/WordList.h"
#include "recording/windows/EntryFields.h"
#include "recording/windows/RecWindowControls.h"
#include "recording/windows/TakeController.h"
#include "recording/windows/WordListPanel.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace lirra::sig {
class TmmRecord;
}

namespace lirra::recording {

class TFormREC : public QDialog, public RecWindowControls {
    Q_OBJECT
public:
    TFormREC(app::AppContext& context, const RecordingAudio& audio, QWidget* parent = nullptr);
    ~TFormREC() override;

    // State
    bool RecordingSaved() const { return !takes_->pending(); }
    const std::optional<TakeOwner>& pendingTake() const { return takes_->pending(); }
    sig::TmmRecord& Recorder() { return takes_->recorder(); }
    WordListModel* Model() const { return panel_->model(); }
    // The entry in focus; nullptr when the list is empty.
    const Entry* CurrentEntry() const { return panel_->current(); }
    // The syllable boundaries drawn over the waveform.
    class SyllableBoundaries* Boundaries() const { return boundaries_; }
    // The picture window of the current entry ("查看图片 / 给本词条添加图片").
    void ShowPicture();
    // Run after the window closed through "回校音界面" (the launcher opens the verification window).
    std::function<void()> onBackToVerify;

    // Actions (the buttons' and keys' handlers)
    void FormShow();
    void ChBoxSurveyRECClick();
    void BtnRECClick() { takes_->record(); }
    void BtnStopClick() { takes_->stop(); }
    void BtnPlayClick() { takes_->play(); }
    void ConnectToFile();
    // Moves the list to a row through the before-move step; false when refused.
    bool GoToRow(int row) { return panel_->goToRow(row); }
    bool GoToId(qint64 id) { return panel_->goToId(id); }
    void BtnSearchClick() { panel_->search(); }
    void StepSearch(int which) { panel_->stepSearch(which); }   // 0 first, 1 previous, 2 next, 3 last
    void BtnEndSearchClick() { panel_->endSearch(); }
    void BtnDeleteWordClick();
    void BtnAddWordClick();
    void GlossEdited();   // the gloss box lost the focus: rename the recording
    void LoadMidClick();
    void BtnBackupClick();
    void BtnNotesClick();
    void BtnMoreTipsClick();
    void BtnBacktoSYDClick();
    void BtnHelpClick();
    void OpenInFileManager();
    void OpenWithPraat();
    void CopyCell() { panel_->copyCell(); }
    void ReloadList() { panel_->reload(); }
    // Shows only the entries whose column (a list column) holds `value`;
    // a column of -1 shows them all again.
    void SetColumnFilter(int modelColumn, const QString& value) { panel_->setColumnFilter(modelColumn, value); }
    void RedrawNationChar() { fields_->redrawNationChar(); }
    // Stops the recorder and saves the pending take under its owner; an error
    // (a gloss that cannot name a file) keeps the take and says why. A take
    // without sound is dropped, and the entry stays unrecorded.
    Result<void> ReleaseTake() { return takes_->release(); }
    // The one way out: posts the fields, stops playback and the recorder,
    // saves the take under its owner and stores the position in user.ini.
    Result<void> Leave();
    // The status bar's text after the site name ("" clears it).
    void ShowStatus(const QString& message);
    QString StatusText() const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Alt+X and Alt+C reach here from any other control of the window.
    void keyPressEvent(QKeyEvent* e) override;
    // Coming back to the window reads back a TextGrid saved in Praat.
    void changeEvent(QEvent* e) override;

private:
    QPointer<class TFormImg> picture_;   // kept while open; follows the current entry
    void connectActions();
    bool beforeMove(int fromRow);
    void afterMove();
    QString site() const;
    QString programFolder() const;
    void writeLastPositions();
    void restoreLayout();
    void restoreSplitters();
    void storeLayout();

    app::AppContext& ctx_;
    RecordingAudio audio_;
    std::unique_ptr<TakeController> takes_;
    WordListPanel* panel_ = nullptr;   // a child of the window
    EntryFields* fields_ = nullptr;    // a child of the window
    class SyllableBoundaries* boundaries_ = nullptr;   // a child of the plot's channel window
    std::unique_ptr<class PraatGridRoundTrip> praatGrids_;
    bool ready_ = false;
    bool altCombo_ = false;        // a key went down while Alt was held
    bool splittersRestored_ = false;
    QString statusMessage_;
};

} // namespace lirra::recording
