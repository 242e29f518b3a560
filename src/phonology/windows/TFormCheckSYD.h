#pragma once
// The verification window ("声韵调校验"): the sound system of the current site
// as built by CheckSYD. The radio group chooses the kind (声母, 韵母, 声韵, 声调,
// 音节, 切音表); its page shows the inventory as cards, the finals chart, the
// initial–final table, the four tone lists or the syllable rows; choosing an
// element lists its entries below, where 需核对, 选择, remarks and (after
// "编辑中古音") Middle Chinese values are written through the logic. The upper
// right pages collect two elements and look for minimal pairs (or compare
// two typed texts); the pairs and both entry lists show on "比较结果", and
// "播放比较词条" plays the two current entries one after the other. Page
// "备注·修改" corrects transcriptions through phonology::Correction: the
// chosen element in the current row, the ticked rows or all ("只修改", with
// "预览"), the current entry's whole transcription ("修改任一音段"), and
// "撤销修改"; the inventories stay as they were until "刷新声韵调表".
// Page "查询·导出" searches the cards or rows and writes the current kind's
// table, or all six, as spreadsheets into a chosen folder (PhonologyExport).
//
// Keys in the entry list and the comparison lists: Enter plays (in the entry
// list only when "记录改变自动放音" is off), Alt+P and Alt+C play. The
// waveform, spectrogram and pitch panes show the current entry's recording.
//
// Kept by the launcher between showings (hidden) until a site switch, a
// segmentation run or "刷新声韵调表" frees it. GUI thread only.

#include "base/ui/AppContext.h"
#include "phonology/Correction.h"
#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/MinimalPairs.h"
#include "signal/audio/PlayMCh.h"
#include "signal/widgets/EntryPlayer.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace lirra::sig {
class TF0Plot;
class TTFPlot;
class TWavePlot;
}

namespace lirra::phonology {

class EntryRowsModel;
class TToneValuePage;

class TFormCheckSYD final : public QDialog {
    Q_OBJECT
public:
    explicit TFormCheckSYD(app::AppContext& context, QWidget* parent = nullptr);
    ~TFormCheckSYD() override;

    // Tool bar
    QButtonGroup* RGrpCheckType = nullptr;   // ids are CheckKind values
    QPushButton* BtnMaxTable = nullptr;      // "最大化 校音表" / "还原 校音表"
    QPushButton* BtnRefresh = nullptr;       // "刷新声韵调表"
    QPushButton* BtnNotes = nullptr;         // "调查笔记"
    QPushButton* BtnStandard = nullptr;      // "规范记音": always disabled
    QPushButton* BtnBackup = nullptr;        // "备份此词表"
    QPushButton* BtnBackREC = nullptr;       // "回录音界面"
    QPushButton* BtnIME = nullptr;           // "输入法设定"
    // Inventory pages (in kind order)
    QStackedWidget* PageInventory = nullptr;
    QListWidget* ListIni = nullptr;
    QTableWidget* GridFinals = nullptr;
    QLabel* LabelUnplaced = nullptr;         // "未入表韵母：…"
    QTableWidget* GridIniFn = nullptr;
    std::array<QListWidget*, kToneListCount> ListTones{};
    TToneValuePage* PageToneValues = nullptr;   // "调值", beside the tone lists
    QListWidget* ListSyllables = nullptr;
    QTableView* GridRows = nullptr;
    // Upper right
    QTabWidget* PageCompare = nullptr;
    QPushButton* BtnAddCompare = nullptr;    // "加入比较"
    QPushButton* BtnRemoveCompare = nullptr; // "移除比较"
    QListWidget* ListBoxCompare = nullptr;
    QPushButton* BtnStartCompare = nullptr;  // "开始比较" / "结束比较"
    QPushButton* BtnPlayCompare = nullptr;   // "播放比较词条"
    QLineEdit* EditCompare1 = nullptr;
    QLineEdit* EditCompare2 = nullptr;
    QPushButton* BtnStartManual = nullptr;
    QPushButton* BtnPlayManual = nullptr;
    QLabel* LabelSearch = nullptr;
    QLineEdit* EditSearch = nullptr;
    QPushButton* BtnSearch = nullptr;        // "查  询"
    QGroupBox* GroupExport = nullptr;        // "导出声母表" … or "导出全部表"
    QLineEdit* EditBtnExport = nullptr;      // the folder; chosen with its "..." button
    QPushButton* BtnExportFolder = nullptr;  // "..."
    QCheckBox* ChBoxAllTb = nullptr;         // "6个表全部导出"
    QPushButton* BtnExport = nullptr;        // "导   出": off until a folder is chosen
    // Lower left
    QLabel* LabelOriginPH = nullptr;
    QLabel* LabelOldPH = nullptr;
    QTableView* cxGridExample = nullptr;
    // Lower right
    QTabWidget* PageResult = nullptr;        // "比较结果", "备注·修改"
    QListWidget* ListBoxCompSame = nullptr;
    QTableView* DBGridEhCompare1 = nullptr;
    QTableView* DBGridEhCompare2 = nullptr;
    QLabel* LabelCompareStatus = nullptr;
    QPlainTextEdit* MemoRemark = nullptr;    // "备  注"
    QCheckBox* ChBoxSelectAll = nullptr;     // "  全选" / "取消全选"
    QCheckBox* ChBoxEditMid = nullptr;       // "编辑中古音"
    QGroupBox* GroupModifyWhole = nullptr;   // "修改任一音段"
    QLineEdit* EditModifySyllable = nullptr;
    QPushButton* BtnModifyWhole = nullptr;   // "修改"
    QGroupBox* GroupModifyItem = nullptr;    // "只修改  声母" …
    QLineEdit* EditModifyItem = nullptr;
    QCheckBox* CheckBoxAllList = nullptr;    // "全部替换"
    QCheckBox* ChBoxSelList = nullptr;       // "替换已选择"
    QPushButton* BtnModifyAlone = nullptr;   // "修改"
    QPushButton* BtnPreviewModify = nullptr; // "预览": the change list, nothing written
    QPushButton* BtnUndoModify = nullptr;    // "撤销修改"
    QLabel* LabelItemCount = nullptr;        // "声母 p 共有 n 个"
    QCheckBox* ChBoxAutoPlay = nullptr;      // "记录改变自动放音"
    // Right and bottom
    QSplitter* PlotPanes = nullptr;
    sig::TWavePlot* WavePlot1 = nullptr;
    sig::TTFPlot* TFPlot1 = nullptr;
    sig::TF0Plot* F0Plot1 = nullptr;
    QLabel* StatusPaneSite = nullptr;
    QLabel* StatusPaneListCount = nullptr;

    // The sound device, asked for on the first showing.
    std::function<sig::PlayServices()> audioSource;
    // Run after "回录音界面" closed the window.
    std::function<void()> onBackToRecording;
    // Run after "刷新声韵调表" closed the window (the launcher frees it and opens a new one).
    std::function<void()> onRefresh;

    // Before each showing: rebuilds the inventories when the window is new or
    // they are stale, else moves the entry list to LastEntryId.
    void prepareShow(bool reused);

    // The current state, for the launcher and the tests.
    CheckKind kind() const { return kind_; }
    const QString& element() const { return element_; }
    bool elementChosen() const { return chosen_; }
    CheckSYD& check() { return check_; }
    EntryRowsModel* Entries() const { return entries_; }
    EntryRowsModel* Compare1() const { return compare1_; }
    EntryRowsModel* Compare2() const { return compare2_; }
    const ComparisonList& comparison() const { return comparisonList_; }
    bool tickedSinceChosen() const { return ticked_; }
    int currentEntryRow() const;
    void setCurrentEntryRow(int row);

    // Actions, as the controls run them.
    void applyKind(CheckKind kind);
    void chooseElement(const QString& value);
    void chooseFinalsCell(int gridRow, int gridColumn);
    void chooseIniFnCell(int gridRow, int gridColumn);
    void search();
    void toggleSelectAll();
    void storeRemark();
    void addCompare();
    void removeCompare();
    void startCompare();
    void startManual();
    void choosePair(int index);
    void playPair();
    void playLoaded();
    void toggleMaximised();
    void backToRecording();
    void refresh();
    void openWithPraat();
    // "查询·导出": the folder dialog of "...", and "导   出" (the current
    // kind's table, or all six).
    void EditBtnExportClickBtn();
    void BtnExportClick();
    // "备注·修改": the element change of "只修改", its preview, the whole
    // change of "修改任一音段", and the undo of the last correction.
    void modifyAlone();
    void previewModify();
    void modifyWhole();
    void undoModify();

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int result) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What every way of closing does: the remark stored, playback stopped, the entry remembered.
    void finishClosing();
    void buildLayout();
    QWidget* buildInventoryPages();
    QWidget* buildComparePages();
    QWidget* buildResultPages();
    void rebuild();
    void fillPages();
    void fillEntries(const QList<EntryRow>& rows);
    void showEntry(int row);
    void loadRecording(const EntryRow& row, bool autoPlay);
    QString recordingOf(const EntryRow& row) const;
    void stopPlayback();
    void setComparing(bool on);
    void showComparison(const Comparison& c);
    void compareRowChanged(EntryRowsModel* model, QTableView* view);
    void pairPlayDone();
    void showError(const std::string& message);
    void rememberPosition();
    CorrectionRequest modifyRequest() const;
    void showCorrectionMessage(const std::string& message);
    void reloadEntries(int row);
    void setExportTitle();
    // An entry's new Middle Chinese value, shown in every list holding its rows.
    void showMiddleChinese(qint64 id, int column, const QString& text);

    app::AppContext& ctx_;
    CheckSYD check_;
    CheckKind kind_ = CheckKind::Initial;
    QString element_;
    QString listValue_;   // what the entry list was asked for (a syRecNo for 切音表)
    bool chosen_ = false;
    bool ticked_ = false;
    bool refilling_ = false;
    bool maximised_ = false;
    sig::EntryPlayer player_;
    QPoint finalsCell_{2, 1}, iniFnCell_{1, 1};   // (column, row)
    EntryRowsModel* entries_ = nullptr;
    EntryRowsModel* compare1_ = nullptr;
    EntryRowsModel* compare2_ = nullptr;
    EntryRowsModel* rowsModel_ = nullptr;
    ComparisonList comparisonList_;
    Comparison comparison_;
    QSplitter* mainSplit_ = nullptr;
    QSplitter* leftSplit_ = nullptr;
    QWidget* upperRight_ = nullptr;
    QWidget* lowerRight_ = nullptr;
    // Pair playback: 0 idle, 1 the first entry plays, 2 the second.
    int pairStage_ = 0;
    QString pairIds_[2];
    std::optional<EntryRow> pairSecond_;
};

} // namespace lirra::phonology
