/*
 * Builds every control of the recording window and fills the RecWindowControls pointers in four
 * bands: a toolbar row, a horizontal splitter with the entry fields, word list and remark on the
 * left and the waveform with its analysis plots on the right, then the transcription box and a
 * status label. Every widget is parented to the host dialog or to a widget under it. The zoom,
 * scroll, spectrogram and pitch plots are each pointed at the one waveform plot. Several controls
 * are made but hidden, and no signal is connected here.
 */
#include "recording/windows/RecWindowLayout.h"

#include "base/ui/DataMemo.h"
#include "base/ui/Fonts.h"
#include "recording/WordList.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/QtServices.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"
#include "signal/widgets/WaveVCtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirra::recording {

namespace {

// A named push button in `parent`, added to the row `row`.
QPushButton* addButton(QWidget* parent, QBoxLayout* row, const QString& caption, const char* name)
{
    // The parent is passed at creation, so the button is owned even before its row is installed in
    // a widget.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

} // namespace

void buildRecWindowLayout(QDialog& host, RecWindowControls& c, const RecordingAudio& audio,
                          QAbstractItemModel* list, QItemSelectionModel* selection)
{
    // Installing the layout on the host in its constructor makes the host the parent of every
    // widget added to it later.
    auto* root = new QVBoxLayout(&host);
    root->setContentsMargins(4, 4, 4, 4);

    // --- Toolbar ----------------------------------------------------------
    auto* bar = new QHBoxLayout;
    // Toolbar buttons are parented to the host directly; the row layout only places them.
    auto button = [&host, bar](const QString& caption, const char* name) { return addButton(&host, bar, caption, name); };
    c.BtnPlay = button(QStringLiteral("播 放"), "BtnPlay");
    c.BtnStop = button(QStringLiteral("停 止"), "BtnStop");
    c.BtnREC = button(QStringLiteral("录 音"), "BtnREC");
    // Clicking them leaves the keyboard where the typing is (the transcription, the list).
    for (QPushButton* b : {c.BtnPlay, c.BtnStop, c.BtnREC})
        b->setFocusPolicy(Qt::NoFocus);
    // Pause and Save are still created, so every pointer in c is set, but they are never shown.
    c.BtnPause = button(QStringLiteral("暂 停"), "BtnPause");
    c.BtnPause->hide();
    c.BtnSave = button(QStringLiteral("保 存"), "BtnSave");
    c.BtnSave->hide();
    c.BtnFindREC = button(QStringLiteral("自动检查录音"), "BtnFindREC");
    c.BtnBacktoSYD = button(QStringLiteral("回校音界面"), "BtnBacktoSYD");
    c.BtnHelp = button(QStringLiteral("帮 助"), "BtnHelp");
    // Check boxes are made by hand because addButton only makes push buttons; this one gets an
    // object name, ChBoxShowNationChar below does not.
    c.ChBoxSurveyREC = new QCheckBox(QStringLiteral("调查录音"), &host);
    c.ChBoxSurveyREC->setObjectName(QStringLiteral("ChBoxSurveyREC"));
    bar->addWidget(c.ChBoxSurveyREC);
    c.ChBoxShowNationChar = new QCheckBox(QStringLiteral("显示民族文字"), &host);
    bar->addWidget(c.ChBoxShowNationChar);
    c.BtnNotes = button(QStringLiteral("调查笔记"), "BtnNotes");
    c.BtnStandardization = button(QStringLiteral("规范记音"), "BtnStandardization");
    c.BtnBackup = button(QStringLiteral("备份此词表"), "BtnBackup");
    c.BtnRecSet = button(QStringLiteral("录音设置"), "BtnRecSet");
    c.BtnEdit = button(QStringLiteral("输入法设定"), "BtnEdit");
    c.LabelFonts = new QLabel(QStringLiteral("选择民族文字的字体："), &host);
    c.ComBoxFonts = new QComboBox(&host);
    c.ComBoxFonts->setObjectName(QStringLiteral("ComBoxFonts"));
    c.ChBoxRotate = new QCheckBox(QStringLiteral("旋转民族文字"), &host);
    bar->addWidget(c.LabelFonts);
    bar->addWidget(c.ComBoxFonts);
    bar->addWidget(c.ChBoxRotate);
    bar->addStretch(1);
    root->addLayout(bar);

    // Stretch 1 in the root lets the splitter alone take the dialog's extra height, while the
    // toolbar and the bottom strip keep theirs.
    auto* split = new QSplitter(Qt::Horizontal, &host);
    root->addWidget(split, 1);

    // --- Left half ---------------------------------------------------------
    auto* left = new QWidget(split);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    auto* boxes = new QHBoxLayout;
    // Wraps one memo in a titled group, caps it at 90 pixels and gives the group stretch 1, so
    // visible boxes share the row equally; the group is returned so a caller can add to it.
    auto memoBox = [&](const QString& title, QPlainTextEdit*& memo, const QFont& font) {
        auto* g = new QGroupBox(title, left);
        auto* gl = new QVBoxLayout(g);
        memo = app::dataMemo(new QPlainTextEdit(g));
        memo->setFont(font);
        memo->setMaximumHeight(90);
        gl->addWidget(memo);
        boxes->addWidget(g, 1);
        return g;
    };
    memoBox(QStringLiteral("调查项"), c.DBMemoWord, app::chineseFont(24, true));
    c.DBMemoWord->setReadOnly(true);
    memoBox(QStringLiteral("义项"), c.DBMemoMeaning, app::chineseFont(12));
    c.DBMemoMeaning->setObjectName(QStringLiteral("DBMemoMeaning"));
    // The script group also holds the picture label; both start hidden, so at first only the item
    // and gloss boxes share the row.
    c.BoxNationChar = memoBox(QStringLiteral("民族文字"), c.DBMemoNationChar, app::chineseFont(16));
    c.ImgNationChr = new QLabel(c.BoxNationChar);
    c.ImgNationChr->setMinimumSize(120, 90);
    c.ImgNationChr->hide();
    c.BoxNationChar->layout()->addWidget(c.ImgNationChr);
    c.BoxNationChar->hide();
    l->addLayout(boxes);

    auto* listBox = new QGroupBox(QStringLiteral("词表"), left);
    auto* lb = new QVBoxLayout(listBox);
    auto* tools = new QHBoxLayout;
    auto small = [&](const QString& caption, const char* name) { return addButton(listBox, tools, caption, name); };
    c.BtnAddWord = small(QStringLiteral("添加词条"), "BtnAddWord");
    c.BtnDeleteWord = small(QStringLiteral("删除词条"), "BtnDeleteWord");
    c.BtnFirst = small(QStringLiteral("|<"), "BtnFirst");
    c.BtnPrior = small(QStringLiteral("<"), "BtnPrior");
    c.BtnNext = small(QStringLiteral(">"), "BtnNext");
    c.BtnLast = small(QStringLiteral(">|"), "BtnLast");
    // The navigation buttons are capped at 32 pixels so the search field, with stretch 1, takes
    // the rest of the row.
    for (QPushButton* b : {c.BtnFirst, c.BtnPrior, c.BtnNext, c.BtnLast})
        b->setMaximumWidth(32);
    c.EditSearchKey = new QLineEdit(listBox);
    c.EditSearchKey->setObjectName(QStringLiteral("EditSearchKey"));
    c.EditSearchKey->setFont(app::ipaFont(11));
    tools->addWidget(c.EditSearchKey, 1);
    c.ComBoxSearchKind = new QComboBox(listBox);
    // The combo's index order is the order of searchKindNames().
    c.ComBoxSearchKind->addItems(searchKindNames());
    tools->addWidget(c.ComBoxSearchKind);
    c.BtnSearch = small(QStringLiteral("搜 索"), "BtnSearch");
    c.BtnEndSearch = small(QStringLiteral("结束搜索"), "BtnEndSearch");
    lb->addLayout(tools);

    c.cxGridWordList = new QTableView(listBox);
    c.cxGridWordList->setObjectName(QStringLiteral("cxGridWordList"));
    // The model must be set before the selection model: setModel replaces the selection model, and
    // setSelectionModel ignores one built for a different model.
    c.cxGridWordList->setModel(list);
    c.cxGridWordList->setSelectionModel(selection);
    c.cxGridWordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows, one at a time, so the current row is a single entry.
    c.cxGridWordList->setSelectionMode(QAbstractItemView::SingleSelection);
    c.cxGridWordList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    c.cxGridWordList->setFont(app::ipaFont(11));
    c.cxGridWordList->setSortingEnabled(true);
    // setSortingEnabled(true) sorts at once by the header's indicator; sorting by column -1 right
    // after asks the model for no column and clears the indicator.
    c.cxGridWordList->sortByColumn(-1, Qt::AscendingOrder);
    c.cxGridWordList->verticalHeader()->hide();
    c.cxGridWordList->verticalHeader()->setDefaultSectionSize(22);
    c.cxGridWordList->horizontalHeader()->setDefaultSectionSize(52);
    c.cxGridWordList->horizontalHeader()->setStretchLastSection(true);
    // A right click on a column title filters the list by one of its values.
    c.cxGridWordList->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    c.cxGridWordList->horizontalHeader()->setToolTip(QStringLiteral("点击标题排序；右键点击标题，按该列的值筛选"));
    c.cxGridWordList->setToolTip(QStringLiteral("点击标题，可以对应排序！快试试！"));
    // Both the view and its header use custom context menus, so nothing appears on a right click
    // until customContextMenuRequested is handled.
    c.cxGridWordList->setContextMenuPolicy(Qt::CustomContextMenu);
    lb->addWidget(c.cxGridWordList, 1);
    lb->addWidget(new QLabel(QStringLiteral("1.点击标题，可对应排序；  2. 还有右键更多功能！"), listBox));
    auto* under = new QHBoxLayout;
    c.ChBoxShowPH = new QCheckBox(QStringLiteral("显示读音"), listBox);
    c.ChBoxNeedConfirm = new QCheckBox(QStringLiteral("筛选需核对词条"), listBox);
    c.ChBoxOrderByYX = new QCheckBox(QStringLiteral("音系代表字提前排序"), listBox);
    c.ChBoxNotREC = new QCheckBox(QStringLiteral("查看未录音词条"), listBox);
    c.ChBoxBadREC = new QCheckBox(QStringLiteral("筛选不合格录音"), listBox);
    c.ChBoxBadREC->hide();
    c.BtnMoreTips = new QPushButton(QStringLiteral("更多 快捷方法！"), listBox);
    // The element type is spelled out because the widgets are of different pointer types and a
    // plain braced list would not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{c.ChBoxShowPH, c.ChBoxNeedConfirm, c.ChBoxOrderByYX, c.ChBoxNotREC,
                                                     c.ChBoxBadREC, c.BtnMoreTips})
        under->addWidget(w);
    under->addStretch(1);
    lb->addLayout(under);
    l->addWidget(listBox, 1);

    auto* remark = new QGroupBox(QStringLiteral("备  注"), left);
    auto* rl = new QHBoxLayout(remark);
    c.RzDBMemoRemark = app::dataMemo(new QPlainTextEdit(remark));
    c.RzDBMemoRemark->setMaximumHeight(48);
    rl->addWidget(c.RzDBMemoRemark, 1);
    c.ChBoxAutoPlay = new QCheckBox(QStringLiteral("自动放音"), remark);
    c.ChBoxEditMid = new QCheckBox(QStringLiteral("编辑中古音"), remark);
    c.LoadMid = new QPushButton(QStringLiteral("加入中古音"), remark);
    c.LoadMid->setObjectName(QStringLiteral("LoadMid"));
    rl->addWidget(c.ChBoxAutoPlay);
    rl->addWidget(c.ChBoxEditMid);
    rl->addWidget(c.LoadMid);
    l->addWidget(remark);

    // --- Right half --------------------------------------------------------
    auto* right = new QWidget(split);
    auto* r = new QVBoxLayout(right);
    r->setContentsMargins(0, 0, 0, 0);
    auto* labels = new QHBoxLayout;
    // Looping over the members' addresses lets one loop create and store each of the four;
    // auto-raised tool buttons look flat until hovered.
    for (QToolButton** b : {&c.LabelChannels, &c.LabelBufSec, &c.LabelDispSec, &c.LabelSampleHz}) {
        *b = new QToolButton(right);
        (*b)->setAutoRaise(true);
        labels->addWidget(*b);
    }
    labels->addStretch(1);
    c.WaveZoom1 = new sig::TWaveZoom(right);
    c.WaveZoom1->setFixedSize(180, 22);
    labels->addWidget(c.WaveZoom1);
    r->addLayout(labels);
    c.WavePlot1 = new sig::TWavePlot(right);
    c.WavePlot1->setObjectName(QStringLiteral("WavePlot1"));
    c.WavePlot1->SetAudio({audio.backend, audio.clock, nullptr, sig::SharedVBlank()});
    c.WavePlot1->setMinimumHeight(160);
    r->addWidget(c.WavePlot1, 2);
    c.WaveScroll1 = new sig::TWaveScroll(right);
    c.WaveScroll1->setFixedHeight(22);
    r->addWidget(c.WaveScroll1);
    // Zoom and scroll are attached only once the plot exists; the analysis plots below attach to
    // the same plot.
    c.WaveZoom1->SetWavePlot(c.WavePlot1);
    c.WaveScroll1->SetWavePlot(c.WavePlot1);
    // The spectrogram and the pitch trace follow the waveform's screen.
    c.AnalysisArea = new QWidget(right);
    c.AnalysisArea->setObjectName(QStringLiteral("AnalysisArea"));
    auto* analysis = new QVBoxLayout(c.AnalysisArea);
    analysis->setContentsMargins(0, 0, 0, 0);
    c.TFPlot1 = new sig::TTFPlot(c.AnalysisArea);
    c.TFPlot1->setObjectName(QStringLiteral("TFPlot1"));
    c.TFPlot1->SetWavePlot(c.WavePlot1);
    c.TFPlot1->Set_dB_floor(-88);
    c.F0Plot1 = new sig::TF0Plot(c.AnalysisArea);
    c.F0Plot1->setObjectName(QStringLiteral("F0Plot1"));
    c.F0Plot1->SetWavePlot(c.WavePlot1);
    // The spectrogram gets 3 parts of the area's height and the pitch trace 2; the area itself has
    // stretch 3 against the waveform's 2 in the right column, where the label row and scroll bar
    // take none.
    analysis->addWidget(c.TFPlot1, 3);
    analysis->addWidget(c.F0Plot1, 2);
    r->addWidget(c.AnalysisArea, 3);
    split->addWidget(left);
    split->addWidget(right);
    // Equal factors split extra width evenly between the halves when the dialog grows.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    // --- Bottom ------------------------------------------------------------
    c.DBMemoPH = app::dataMemo(new QPlainTextEdit(&host));
    c.DBMemoPH->setObjectName(QStringLiteral("DBMemoPH"));
    c.DBMemoPH->setFont(app::ipaFont(20));
    c.DBMemoPH->setFixedHeight(60);
    root->addWidget(c.DBMemoPH);
    c.StatusBar1 = new QLabel(&host);
    c.StatusBar1->setFrameShape(QFrame::StyledPanel);
    root->addWidget(c.StatusBar1);

    c.PopupMenu1 = new QMenu(&host);
    // Only the starting size; the layouts' minimums still apply.
    host.resize(1280, 800);
}

} // namespace lirra::recording
