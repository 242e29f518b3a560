#pragma once
// The segmentation check window ("检查/切分声韵调"). It segments the current
// site (the launcher runs the full segmentation on a window it never shows
// unless entries could not be cut), lists the entries whose transcriptions
// could not be cut, and lets the linguist correct them while listening: the
// edit above the list and the list's "读音" column write the transcription,
// the waveform, spectrogram and pitch panes show the listed entry's recording,
// "只切分错误记音" cuts the listed entries again, "整体替换" replaces a text
// in all of them.
//
// Keys: in the list, Up/Down load the new entry's recording (and play it when
// it is filed under the full gloss), Enter plays; in the edit, Enter stores
// the transcription and Up/Down store it and move; Alt+C plays in both.
//
// The window owns its segmentation (error list and list query); it lives for
// one launcher run or until it is closed. GUI thread only.

#include "base/ui/AppContext.h"
#include "phonology/C_CheckCutSYD.h"
#include "signal/audio/PlayMCh.h"
#include "signal/widgets/EntryPlayer.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace lirra::sig {
class TF0Plot;
class TTFPlot;
class TWavePlot;
}

namespace lirra::phonology {

class ListedEntriesModel;

class TFormCheckCutSYD final : public QDialog {
    Q_OBJECT
public:
    explicit TFormCheckCutSYD(app::AppContext& context, QWidget* parent = nullptr);
    ~TFormCheckCutSYD() override;

    // Tool bar
    QPushButton* BtnCheckSYD = nullptr;     // "只切分错误记音"
    QPushButton* BtnCutSYD = nullptr;       // "切分声韵调"
    QPushButton* BtnVerify = nullptr;       // "声韵调校验": no action here
    QPushButton* BtnBackREC = nullptr;      // "回录音界面"
    QPushButton* BtnReplace = nullptr;      // "整体替换"
    // Left
    QLabel* LabelPH = nullptr;
    QLineEdit* DBEditPH = nullptr;
    QTableView* DBGridEhSy = nullptr;
    // Right
    QSplitter* PlotPanes = nullptr;
    sig::TWavePlot* WavePlot1 = nullptr;
    sig::TTFPlot* TFPlot1 = nullptr;
    sig::TF0Plot* F0Plot1 = nullptr;
    QLabel* StatusBar1 = nullptr;

    // The sound device playback uses, asked for the first time the window is
    // shown (so a run that finds nothing to correct never opens it).
    std::function<sig::PlayServices()> audioSource;
    // Run after "回录音界面" closed the window (the launcher opens the recording window).
    std::function<void()> onBackToRecording;

    // Makes sure the current site's syllable table exists (a new word list
    // drops the old one) and binds it; the error is shown and returned.
    Result<void> prepare();
    // The full run over the whole site.
    void BtnCutSYDClick();
    // The re-run over the listed entries; closes the window when all are cut.
    void BtnCheckSYDClick();
    void BtnReplaceClick();
    void BtnBackRECClick();
    // Replaces a text in every listed transcription (the replace window's "全部替换").
    void replaceInListed(const QString& search, const QString& replacement, QWidget* owner);
    // Shows the listed entry's recording; plays it when asked and it is filed under the full gloss.
    void connectToFile(bool playWhenFullGloss = false);
    // Stops any playback and plays the loaded recording.
    void playLoaded();

    CheckCutSYD& cutter() { return cut_; }
    ListedEntriesModel* Model() const { return model_; }
    // The listed entry in focus, -1 when the list is empty.
    int currentRow() const;
    void setCurrentRow(int row);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void reloadList();
    void storeEdit();
    void showEditFor(int row);
    void setListEnabled(bool on);
    // Runs a segmentation with the progress window and the list's controls off.
    Result<RunSummary> withProgress(QWidget* owner, const std::function<Result<RunSummary>(SegmentOptions&)>& run);
    void stopPlayback();
    bool gridKey(QEvent* event);
    bool editKey(QEvent* event);

    app::AppContext& ctx_;
    CheckCutSYD cut_;
    ListedEntriesModel* model_ = nullptr;
    sig::EntryPlayer player_;
    bool enterPressed_ = false;
};

} // namespace lirra::phonology
