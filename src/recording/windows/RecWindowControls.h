#pragma once
// The recording window's controls, by the names the window has always given
// them (BtnPlay, cxGridWordList, DBMemoPH …). TFormREC inherits this struct, so
// the window's parts and its tests reach a control as `w->BtnPlay`.
//
// Plain pointers: buildRecWindowLayout() creates the widgets as children of the
// window, which owns and deletes them. GUI thread only.

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace lirra::sig {
class TF0Plot;
class TTFPlot;
class TWavePlot;
class TWaveScroll;
class TWaveZoom;
}

namespace lirra::recording {

struct RecWindowControls {
    // Toolbar
    QPushButton* BtnPlay = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* BtnREC = nullptr;
    QPushButton* BtnPause = nullptr;   // hidden, without action
    QPushButton* BtnSave = nullptr;    // hidden: saving is automatic
    QPushButton* BtnFindREC = nullptr;
    QPushButton* BtnBacktoSYD = nullptr;
    QPushButton* BtnHelp = nullptr;
    QCheckBox* ChBoxSurveyREC = nullptr;
    QCheckBox* ChBoxShowNationChar = nullptr;
    QPushButton* BtnNotes = nullptr;
    QPushButton* BtnStandardization = nullptr;
    QPushButton* BtnBackup = nullptr;
    QPushButton* BtnRecSet = nullptr;
    QPushButton* BtnEdit = nullptr;
    QLabel* LabelFonts = nullptr;
    QComboBox* ComBoxFonts = nullptr;
    QCheckBox* ChBoxRotate = nullptr;
    // Left half
    QPlainTextEdit* DBMemoWord = nullptr;
    QPlainTextEdit* DBMemoMeaning = nullptr;
    QWidget* BoxNationChar = nullptr;
    QPlainTextEdit* DBMemoNationChar = nullptr;
    QLabel* ImgNationChr = nullptr;
    QPushButton* BtnAddWord = nullptr;
    QPushButton* BtnDeleteWord = nullptr;
    QPushButton* BtnFirst = nullptr;
    QPushButton* BtnPrior = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnLast = nullptr;
    QLineEdit* EditSearchKey = nullptr;
    QComboBox* ComBoxSearchKind = nullptr;
    QPushButton* BtnSearch = nullptr;
    QPushButton* BtnEndSearch = nullptr;
    QTableView* cxGridWordList = nullptr;
    QCheckBox* ChBoxShowPH = nullptr;
    QCheckBox* ChBoxNeedConfirm = nullptr;
    QCheckBox* ChBoxOrderByYX = nullptr;
    QCheckBox* ChBoxNotREC = nullptr;
    QCheckBox* ChBoxBadREC = nullptr;   // hidden, without action
    QPushButton* BtnMoreTips = nullptr;
    QPlainTextEdit* RzDBMemoRemark = nullptr;
    QCheckBox* ChBoxAutoPlay = nullptr;
    QCheckBox* ChBoxEditMid = nullptr;
    QPushButton* LoadMid = nullptr;
    // Right half
    QToolButton* LabelChannels = nullptr;
    QToolButton* LabelBufSec = nullptr;
    QToolButton* LabelDispSec = nullptr;
    QToolButton* LabelSampleHz = nullptr;
    sig::TWaveZoom* WaveZoom1 = nullptr;
    sig::TWavePlot* WavePlot1 = nullptr;
    sig::TWaveScroll* WaveScroll1 = nullptr;
    QWidget* AnalysisArea = nullptr;   // holds the spectrogram and the pitch trace
    sig::TTFPlot* TFPlot1 = nullptr;
    sig::TF0Plot* F0Plot1 = nullptr;
    // Bottom
    QPlainTextEdit* DBMemoPH = nullptr;
    QLabel* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
};

} // namespace lirra::recording
