/*
 * Shows a site's phonological inventories, built by check_, as cards, charts and tables, and lists
 * the entries behind the chosen initial, final, initial–final pair, tone, syllable or syllable
 * row. The user can correct those entries, compare minimal pairs by ear and export tables. Control
 * runs rebuild → fillPages → applyKind → chooseElement (or a chart cell) → fillEntries →
 * setCurrentEntryRow → showEntry → loadRecording, and kind_, element_, listValue_ and chosen_
 * carry the choice between steps. refilling_ keeps a list refill from playing sound, and
 * pairStage_ with pairSecond_ lets playDone from the wave plot play a pair one after the other.
 * Corrections go through Correction and then reloadEntries, and both close paths run finishClosing
 * to store the remark and save the position.
 */
#include "phonology/windows/TFormCheckSYD.h"
#include "phonology/windows/TToneValuePage.h"

#include "base/comm/RecordingPaths.h"
#include "base/ui/DataMemo.h"
#include "base/ui/Fonts.h"
#include "base/ui/ToolButton.h"
#include "base/ui/Maker.h"
#include "base/ui/PraatHandOff.h"
#include "base/ui/TFormProgress.h"
#include "phonology/PhonologyExport.h"
#include "phonology/windows/EntryRowsModel.h"
#include "recording/WordList.h"
#include "recording/settings/InputMethods.h"
#include "recording/settings/windows/TFormSetIME.h"
#include "signal/widgets/EntryPlots.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace lirra::phonology {

namespace {

// Millisecond value given to sig::EntryPlayer together with the plots when buildLayout builds the
// player.
constexpr int kWaitMs = 3000;
// The select-all box's text also holds its state: toggleSelectAll compares the text with this
// string to decide whether the next click ticks or clears, so the leading spaces must match
// exactly.
const QString kSelectAll = QStringLiteral("  全选");
const QString kUnselectAll = QStringLiteral("取消全选");
// Both start buttons show kStart or kEnd, and startCompare and startManual compare their text with
// kEnd to decide whether a click starts a comparison or ends one.
const QString kStart = QStringLiteral("开始比较");
const QString kEnd = QStringLiteral("结束比较");
// Shown over the entry list whenever no element is chosen (applyKind, empty chart cells).
const QString kNoElement = QStringLiteral("读音");

// Alt+P or Alt+C; only the Alt bit is tested, so Alt combined with other modifiers also counts.
bool isPlayKey(const QKeyEvent* k)
{
    return (k->modifiers() & Qt::AltModifier) && (k->key() == Qt::Key_P || k->key() == Qt::Key_C);
}

// Covers both the main Return key and the keypad Enter key.
bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// A wrapping icon-mode grid of fixed 72×40 cells with static movement, so cards cannot be dragged
// out of order. It is used for the initials and the syllables, and the syllable list widens its
// cells afterwards.
QListWidget* cardList(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setViewMode(QListView::IconMode);
    l->setFlow(QListView::LeftToRight);
    l->setWrapping(true);
    l->setResizeMode(QListView::Adjust);
    l->setMovement(QListView::Static);
    l->setGridSize(QSize(72, 40));
    l->setFont(app::ipaFont(14));
    return l;
}

// Each card shows the display form from shownElement but keeps the raw value under Qt::UserRole.
// Every click handler reads UserRole, so the chosen element is always the raw value and not the
// text on the card. The tooltip gives the card's row count.
void fillCards(QListWidget* list, const QList<InventoryItem>& items)
{
    list->clear();
    for (const InventoryItem& i : items) {
        auto* it = new QListWidgetItem(shownElement(i.value), list);
        it->setData(Qt::UserRole, i.value);
        it->setToolTip(QStringLiteral("%1 条").arg(i.rows));
        it->setTextAlignment(Qt::AlignCenter);
    }
}

// The texts' first row and first column act as headers: they get the button background, and no
// cell can be edited. The column count comes from the first row alone, and an empty texts list
// gives an empty grid.
void fillGrid(QTableWidget* grid, const QList<QStringList>& texts)
{
    grid->clear();
    grid->setRowCount(int(texts.size()));
    grid->setColumnCount(texts.isEmpty() ? 0 : int(texts.first().size()));
    for (int r = 0; r < texts.size(); ++r)
        for (int c = 0; c < texts[r].size(); ++c) {
            auto* it = new QTableWidgetItem(texts[r][c]);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            it->setTextAlignment(Qt::AlignCenter);
            if (r == 0 || c == 0)
                it->setBackground(grid->palette().button());
            grid->setItem(r, c, it);
        }
}

// Qt's own headers are hidden because fillGrid draws the header row and column as ordinary cells.
QTableWidget* chartGrid(QWidget* parent, const char* name)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setFont(app::ipaFont(14));
    g->horizontalHeader()->setDefaultSectionSize(50);
    g->verticalHeader()->setDefaultSectionSize(35);
    return g;
}

// Tab titles are read whole: the pane keeps the width of its tab row instead
// of eliding the titles ("自定义比…") when the splitter is narrow.
void keepTitlesWhole(QTabWidget* tabs)
{
    tabs->setElideMode(Qt::ElideNone);
    tabs->setUsesScrollButtons(false);
    tabs->tabBar()->setExpanding(false);
}

// The entry list, the comparison grids and the syllable-row table all share this look: single
// whole-row selection and no row numbers.
QTableView* entryGrid(QWidget* parent, const char* name, EntryRowsModel* model)
{
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(24);
    v->horizontalHeader()->setDefaultSectionSize(60);
    v->setFont(app::chineseFont());
    return v;
}

} // namespace

// check_ is bound to the data and to the site that is current in the shared state at construction;
// every later use reads the site back through check_.site().
TFormCheckSYD::TFormCheckSYD(app::AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), check_(context.core.data(), context.core.state().CurrentSiteName)
{
    setObjectName(QStringLiteral("TFormCheckSYD"));
    setWindowTitle(QStringLiteral("Lirra——Quennet     声韵调校验"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1265, 722);
    // The four models must exist before buildLayout, because entryGrid attaches each one to its
    // view there.
    entries_ = new EntryRowsModel(this);
    compare1_ = new EntryRowsModel(this);
    compare2_ = new EntryRowsModel(this);
    rowsModel_ = new EntryRowsModel(this);
    buildLayout();
    // No button answers Enter: typed in "只修改" or a comparison box, it once
    // ran the first button ("修改" of 修改任一音段) on the current entry.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // A tick in the confirm column goes to setConfirm and any other toggle goes to setSelected.
    // The row returned by check_ replaces the model row, so the list shows what was stored.
    // ticked_ is raised only when a selection box goes from off to on.
    entries_->onToggle = [this](int row, int column, bool on) {
        const EntryRow before = entries_->row(row);
        auto r = column == EntryRowsModel::ColConfirm ? check_.setConfirm(kind_, before, on)
                                                      : check_.setSelected(kind_, before, on);
        if (!r)
            return showError(r.error());
        entries_->replaceRow(row, *r);
        if (column == EntryRowsModel::ColSel && on && !before.sel)
            ticked_ = true;
    };
    // The model's column is mapped to the stored field through middleChineseColumns(). After
    // storing, showMiddleChinese copies the value into every model that lists the entry.
    entries_->onMiddleChinese = [this](int row, int column, const QString& text) {
        const EntryRow e = entries_->row(row);
        if (auto r = check_.setMiddleChinese(e.id, middleChineseColumns()[column], text); !r)
            return showError(r.error());
        showMiddleChinese(e.id, column, text);
    };
}

// pairStage_ is cleared first so that pairPlayDone returns at once if it runs during the stop.
TFormCheckSYD::~TFormCheckSYD()
{
    pairStage_ = 0;
    if (WavePlot1 && WavePlot1->Playing())
        WavePlot1->PlayStop();
}

// Builds the tool bar, the two nested splitters (inventory and comparison above, entries and
// results below, plots to the right) and the status bar, then wires the signals. The widgets must
// exist before the connections at the end are made.
void TFormCheckSYD::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 2);

    // Tool bar
    auto* tools = new QHBoxLayout;
    auto* kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("RGrpCheckType"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(6, 2, 6, 2);
    RGrpCheckType = new QButtonGroup(this);
    // Each radio button's id is the CheckKind value, and idClicked casts it back, so the buttons
    // must be added in CheckKind order.
    for (int k = 0; k < kCheckKindCount; ++k) {
        auto* b = new QRadioButton(checkKindName(CheckKind(k)), kinds);
        b->setFont(app::chineseFont());
        RGrpCheckType->addButton(b, k);
        kindsLayout->addWidget(b);
    }
    RGrpCheckType->button(0)->setChecked(true);
    tools->addWidget(kinds);
    // Creates the tool button through app::toolButton and stores it in the given member pointer.
    auto button = [this, tools](QPushButton*& b, const QString& text, const char* name) {
        b = app::toolButton(this, tools, text, name);
    };
    button(BtnMaxTable, QStringLiteral("最大化 校音表"), "BtnMaxTable");
    button(BtnRefresh, QStringLiteral("刷新声韵调表"), "BtnRefresh");
    button(BtnNotes, QStringLiteral("调查笔记"), "BtnNotes");
    button(BtnStandard, QStringLiteral("规范记音"), "BtnStandard");
    button(BtnBackup, QStringLiteral("备份此词表"), "BtnBackup");
    button(BtnBackREC, QStringLiteral("回录音界面"), "BtnBackREC");
    button(BtnIME, QStringLiteral("输入法设定"), "BtnIME");
    // The 规范记音 button stays disabled and has no connection.
    BtnStandard->setEnabled(false);
    tools->addStretch(1);
    root->addLayout(tools);

    // Inventory and comparison above, entries and results below; plots right.
    mainSplit_ = new QSplitter(Qt::Horizontal, this);
    // leftSplit_ widget 0 is the upper half and widget 1 the lower half; toggleMaximised hides
    // widget 1 and upperRight_ by those positions.
    leftSplit_ = new QSplitter(Qt::Vertical, mainSplit_);
    auto* upper = new QSplitter(Qt::Horizontal, leftSplit_);
    upper->setChildrenCollapsible(false);
    upper->addWidget(buildInventoryPages());
    upperRight_ = buildComparePages();
    upper->addWidget(upperRight_);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 1);
    auto* lower = new QSplitter(Qt::Horizontal, leftSplit_);
    lower->setChildrenCollapsible(false);
    auto* entryPane = new QWidget(lower);
    auto* el = new QVBoxLayout(entryPane);
    el->setContentsMargins(0, 0, 0, 0);
    auto* labels = new QHBoxLayout;
    LabelOriginPH = new QLabel(kNoElement, entryPane);
    LabelOriginPH->setObjectName(QStringLiteral("LabelOriginPH"));
    LabelOriginPH->setFont(app::ipaFont(16));
    LabelOldPH = new QLabel(entryPane);
    LabelOldPH->setObjectName(QStringLiteral("LabelOldPH"));
    LabelOldPH->setFont(app::ipaFont(16));
    labels->addWidget(LabelOriginPH);
    labels->addSpacing(24);
    labels->addWidget(LabelOldPH, 1);
    el->addLayout(labels);
    // The filter gives the entry list its keys (play, Enter, Ctrl copy); the middle Chinese
    // reconstruction column is never shown here.
    cxGridExample = entryGrid(entryPane, "cxGridExample", entries_);
    cxGridExample->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGridExample->installEventFilter(this);
    cxGridExample->hideColumn(EntryRowsModel::ColMidReconstruction);
    el->addWidget(cxGridExample, 1);
    lower->addWidget(entryPane);
    lowerRight_ = buildResultPages();
    lower->addWidget(lowerRight_);
    lower->setStretchFactor(0, 3);
    lower->setStretchFactor(1, 2);
    leftSplit_->setStretchFactor(0, 1);
    leftSplit_->setStretchFactor(1, 1);

    // The plot panes become mainSplit_'s second widget. player_ is built on the same plots, so a
    // recording loaded through the player is the one the wave, spectrogram and pitch panes show.
    const sig::EntryPlots plots = sig::makeEntryPlots(mainSplit_, -88);
    PlotPanes = plots.panes;
    WavePlot1 = plots.wave;
    TFPlot1 = plots.tf;
    F0Plot1 = plots.f0;
    player_ = sig::EntryPlayer(plots, kWaitMs);
    PlotPanes->setMinimumWidth(240);
    mainSplit_->setStretchFactor(0, 3);
    mainSplit_->setStretchFactor(1, 1);
    // Starting widths of 940 for the tables and 320 for the plots; the stretch factors then share
    // any extra space 3:1.
    mainSplit_->setSizes({940, 320});
    root->addWidget(mainSplit_, 1);

    // Status bar
    auto* status = new QHBoxLayout;
    auto* siteLabel = new QLabel(QStringLiteral("当前语言点为："), this);
    siteLabel->setFont(app::chineseFont());
    StatusPaneSite = new QLabel(check_.site(), this);
    StatusPaneSite->setObjectName(QStringLiteral("StatusPaneSite"));
    StatusPaneSite->setFont(app::chineseFont(10, true));
    StatusPaneListCount = new QLabel(this);
    StatusPaneListCount->setObjectName(QStringLiteral("StatusPaneListCount"));
    StatusPaneListCount->setFont(app::chineseFont());
    StatusPaneListCount->setFrameShape(QFrame::StyledPanel);
    auto* maker = new QLabel(app::kMakerStatusLine, this);
    maker->setFont(app::chineseFont());
    status->addWidget(siteLabel);
    status->addWidget(StatusPaneSite);
    status->addSpacing(16);
    status->addWidget(StatusPaneListCount, 1);
    status->addWidget(maker);
    root->addLayout(status);

    // Wiring
    connect(RGrpCheckType, &QButtonGroup::idClicked, this, [this](int id) { applyKind(CheckKind(id)); });
    connect(BtnMaxTable, &QPushButton::clicked, this, &TFormCheckSYD::toggleMaximised);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFormCheckSYD::refresh);
    // The notes file is the site's name with ".doc" in the data folder under the program folder. A
    // missing file and a failed open give the same message.
    connect(BtnNotes, &QPushButton::clicked, this, [this] {
        const QString doc =
            ctx_.core.state().ProgramFolder + QStringLiteral("data/") + check_.site() + QStringLiteral(".doc");
        if (!QFileInfo::exists(doc) || !ctx_.shell.openUrl(QUrl::fromLocalFile(doc)))
            ctx_.dialogs.information(this, QStringLiteral("无法打开调查笔记：") + doc);
    });
    // Cancelling the folder dialog gives an empty string and does nothing; a failed backup shows
    // its error as a warning.
    connect(BtnBackup, &QPushButton::clicked, this, [this] {
        const QString folder = ctx_.dialogs.chooseFolder(this, QStringLiteral("备份此词表"));
        if (folder.isEmpty())
            return;
        if (auto r = recording::backupWordList(ctx_.core.data(), check_.site(), folder); !r)
            return ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        ctx_.dialogs.information(this, QStringLiteral(" 本词表备份完毕！"));
    });
    connect(BtnBackREC, &QPushButton::clicked, this, &TFormCheckSYD::backToRecording);
    connect(BtnIME, &QPushButton::clicked, this, [this] { recording::showImeSettings(ctx_, this); });
    // An invalid current index, as after the model is emptied, becomes row -1, and showEntry then
    // clears the panes and fields.
    connect(cxGridExample->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { showEntry(now.isValid() ? now.row() : -1); });
    // The cell text for the copy action is read when the menu opens, so it stays the same even if
    // the selection changes while the menu is up.
    connect(cxGridExample, &QTableView::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("打开本词条所在目录"), this, [this] {
            const QString file = WavePlot1->FileName();
            if (file.isEmpty() || !QFileInfo::exists(file))
                return ctx_.dialogs.information(this, QStringLiteral(" 该词条没有录音！"));
            ctx_.shell.showInFileManager(file);
        });
        const QString cell = cxGridExample->currentIndex().data().toString();
        menu.addAction(QStringLiteral("复制： ") + cell + QStringLiteral(" (也可直接按Ctrl复制)"), this,
                       [cell] { QApplication::clipboard()->setText(cell); });
        menu.addAction(QStringLiteral("用 Praat 打开此声波"), this, &TFormCheckSYD::openWithPraat);
        menu.exec(cxGridExample->viewport()->mapToGlobal(p));
    });
    // Each time the wave plot finishes playing, pairPlayDone may start the second recording of a
    // pair.
    connect(WavePlot1, &sig::TWavePlot::playDone, this, &TFormCheckSYD::pairPlayDone);
}

// The pages must be added in CheckKind order (initials, finals, initial–final, tones, syllables,
// syllable rows), because applyKind selects the page with setCurrentIndex(int(kind)).
QWidget* TFormCheckSYD::buildInventoryPages()
{
    PageInventory = new QStackedWidget(this);
    PageInventory->setObjectName(QStringLiteral("PageInventory"));
    // Wraps content in a titled group box, adds it as the next stacked page and returns its layout
    // so more widgets can go under the content.
    auto page = [this](const QString& title, QWidget* content) {
        auto* box = new QGroupBox(title, PageInventory);
        box->setFont(app::chineseFont());
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(content, 1);
        PageInventory->addWidget(box);
        return l;
    };
    ListIni = cardList(this, "ListIni");
    page(QStringLiteral("声母表"), ListIni);
    GridFinals = chartGrid(this, "GridFinals");
    auto* finals = page(QStringLiteral("韵母表"), GridFinals);
    // Lists under the finals chart any finals the chart has no cell for; fillPages hides it when
    // there are none.
    LabelUnplaced = new QLabel(this);
    LabelUnplaced->setObjectName(QStringLiteral("LabelUnplaced"));
    LabelUnplaced->setFont(app::ipaFont(12));
    LabelUnplaced->setWordWrap(true);
    finals->addWidget(LabelUnplaced);
    GridIniFn = chartGrid(this, "GridIniFn");
    page(QStringLiteral("声韵配合表"), GridIniFn);
    auto* tones = new QWidget(this);
    auto* tl = new QGridLayout(tones);
    tl->setContentsMargins(0, 0, 0, 0);
    // kToneListCount tone lists side by side, each with its title above. Clicking a card chooses
    // its raw value, as the other card lists do.
    for (int i = 0; i < kToneListCount; ++i) {
        auto* label = new QLabel(toneListName(i), tones);
        label->setFont(app::chineseFont());
        ListTones[i] = new QListWidget(tones);
        ListTones[i]->setObjectName(QStringLiteral("ListTones%1").arg(i));
        ListTones[i]->setFont(app::ipaFont(14));
        tl->addWidget(label, 0, i);
        tl->addWidget(ListTones[i], 1, i);
        connect(ListTones[i], &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
            chooseElement(it->data(Qt::UserRole).toString());
        });
    }
    // The measured tone values beside the tone lists; a suspect entry shows and plays in the panes.
    auto* toneTabs = new QTabWidget(this);
    toneTabs->addTab(tones, QStringLiteral("调类"));
    toneTabs->addTab(PageToneValues = new TToneValuePage(ctx_, check_.site(), toneTabs), QStringLiteral("调值"));
    // Tone-value recordings load straight into WavePlot1 instead of going through player_. They
    // play at once, or the plot's last error is shown as a warning.
    PageToneValues->showRecording = [this](const QString& file) {
        stopPlayback();
        WavePlot1->SetFileName(file) ? playLoaded() : ctx_.dialogs.warning(this, WavePlot1->LastError());
    };
    page(QStringLiteral("连调表"), toneTabs);
    ListSyllables = cardList(this, "ListSyllables");
    ListSyllables->setGridSize(QSize(96, 40));
    page(QStringLiteral("音节表"), ListSyllables);
    // The syllable-row table keeps only the columns before ColConfirm. A click chooses the row's
    // syRecNo as text, and chooseElement then treats it as a number under CheckKind::SyllableRow.
    GridRows = entryGrid(this, "GridRows", rowsModel_);
    for (int c = EntryRowsModel::ColConfirm; c < EntryRowsModel::ColumnCount; ++c)
        GridRows->hideColumn(c);
    page(QStringLiteral("切音表"), GridRows);

    for (QListWidget* cards : {ListIni, ListSyllables})
        connect(cards, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* it) { chooseElement(it->data(Qt::UserRole).toString()); });
    connect(GridFinals, &QTableWidget::cellClicked, this, [this](int r, int c) { chooseFinalsCell(r, c); });
    connect(GridIniFn, &QTableWidget::cellClicked, this, [this](int r, int c) { chooseIniFnCell(r, c); });
    connect(GridRows, &QTableView::clicked, this, [this](const QModelIndex& i) {
        chooseElement(QString::number(rowsModel_->row(i.row()).syRecNo));
    });
    return PageInventory;
}

// Three tabs: minimal pairs from a list, two typed elements, and query with export. applyKind
// retitles tab 2 for the current kind.
QWidget* TFormCheckSYD::buildComparePages()
{
    PageCompare = new QTabWidget(this);
    PageCompare->setObjectName(QStringLiteral("PageCompare"));
    PageCompare->setFont(app::chineseFont());
    keepTitlesWhole(PageCompare);
    // Buttons made here never act as the default button, so Enter in a nearby edit does not click
    // them.
    auto pushButton = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };

    auto* pairs = new QWidget(PageCompare);
    auto* pl = new QGridLayout(pairs);
    BtnAddCompare = pushButton(QStringLiteral("加入比较"), "BtnAddCompare");
    BtnRemoveCompare = pushButton(QStringLiteral("移除比较"), "BtnRemoveCompare");
    ListBoxCompare = new QListWidget(pairs);
    ListBoxCompare->setObjectName(QStringLiteral("ListBoxCompare"));
    ListBoxCompare->setFont(app::ipaFont(12));
    BtnStartCompare = pushButton(kStart, "BtnStartCompare");
    BtnPlayCompare = pushButton(QStringLiteral("播放比较词条"), "BtnPlayCompare");
    pl->addWidget(BtnAddCompare, 0, 0);
    pl->addWidget(BtnRemoveCompare, 1, 0);
    pl->addWidget(ListBoxCompare, 0, 1, 3, 1);
    pl->addWidget(BtnStartCompare, 3, 0);
    pl->addWidget(BtnPlayCompare, 3, 1);
    PageCompare->addTab(pairs, QStringLiteral("最小对立比较"));

    auto* manual = new QWidget(PageCompare);
    auto* ml = new QGridLayout(manual);
    ml->addWidget(new QLabel(QStringLiteral("手动输入任意比较音素："), manual), 0, 0, 1, 2);
    EditCompare1 = new QLineEdit(manual);
    EditCompare1->setObjectName(QStringLiteral("EditCompare1"));
    EditCompare2 = new QLineEdit(manual);
    EditCompare2->setObjectName(QStringLiteral("EditCompare2"));
    for (QLineEdit* e : {EditCompare1, EditCompare2}) {
        e->setFont(app::ipaFont(14));
        // Both comparison edits type with the IPA input method.
        recording::bindIme(e, [] { return recording::ImeKind::Ipa; });
    }
    ml->addWidget(EditCompare1, 1, 0);
    ml->addWidget(EditCompare2, 1, 1);
    BtnStartManual = pushButton(kStart, "BtnStartManual");
    BtnPlayManual = pushButton(QStringLiteral("播放比较词条"), "BtnPlayManual");
    ml->addWidget(BtnStartManual, 2, 0);
    ml->addWidget(BtnPlayManual, 2, 1);
    PageCompare->addTab(manual, QStringLiteral("自定义比较"));

    auto* query = new QWidget(PageCompare);
    auto* ql = new QGridLayout(query);
    LabelSearch = new QLabel(query);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    EditSearch = new QLineEdit(query);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setFont(app::ipaFont(14));
    recording::bindIme(EditSearch, [] { return recording::ImeKind::Ipa; });
    BtnSearch = pushButton(QStringLiteral("查  询"), "BtnSearch");
    GroupExport = new QGroupBox(query);
    GroupExport->setObjectName(QStringLiteral("GroupExport"));
    auto* gl = new QGridLayout(GroupExport);
    gl->addWidget(new QLabel(kLabelExportFolder, GroupExport), 0, 0, 1, 2);
    EditBtnExport = new QLineEdit(GroupExport);
    EditBtnExport->setObjectName(QStringLiteral("EditBtnExport"));
    EditBtnExport->setReadOnly(true);
    BtnExportFolder = pushButton(QStringLiteral("..."), "BtnExportFolder");
    BtnExportFolder->setMaximumWidth(32);
    ChBoxAllTb = new QCheckBox(kLabelExportAll, GroupExport);
    ChBoxAllTb->setObjectName(QStringLiteral("ChBoxAllTb"));
    BtnExport = pushButton(QStringLiteral("导   出"), "BtnExport");
    // Export stays off until EditBtnExportClickBtn has filled in a folder.
    BtnExport->setEnabled(false);
    gl->addWidget(EditBtnExport, 1, 0);
    gl->addWidget(BtnExportFolder, 1, 1);
    gl->addWidget(ChBoxAllTb, 2, 0);
    gl->addWidget(BtnExport, 2, 1);
    ql->addWidget(LabelSearch, 0, 0, 1, 2);
    ql->addWidget(EditSearch, 1, 0);
    ql->addWidget(BtnSearch, 1, 1);
    ql->addWidget(GroupExport, 2, 0, 1, 2);
    PageCompare->addTab(query, QStringLiteral("查询·导出"));

    connect(BtnAddCompare, &QPushButton::clicked, this, &TFormCheckSYD::addCompare);
    connect(BtnRemoveCompare, &QPushButton::clicked, this, &TFormCheckSYD::removeCompare);
    connect(BtnStartCompare, &QPushButton::clicked, this, &TFormCheckSYD::startCompare);
    connect(BtnStartManual, &QPushButton::clicked, this, &TFormCheckSYD::startManual);
    connect(BtnPlayCompare, &QPushButton::clicked, this, &TFormCheckSYD::playPair);
    connect(BtnPlayManual, &QPushButton::clicked, this, &TFormCheckSYD::playPair);
    connect(BtnSearch, &QPushButton::clicked, this, &TFormCheckSYD::search);
    connect(EditSearch, &QLineEdit::returnPressed, this, &TFormCheckSYD::search);
    connect(BtnExportFolder, &QPushButton::clicked, this, &TFormCheckSYD::EditBtnExportClickBtn);
    connect(ChBoxAllTb, &QCheckBox::toggled, this, &TFormCheckSYD::setExportTitle);
    connect(BtnExport, &QPushButton::clicked, this, &TFormCheckSYD::BtnExportClick);
    return PageCompare;
}

// Tab 0 holds comparison results and tab 1 remarks and corrections. Tab 1 is shown first, and
// pairPlayDone only continues a pair while tab 0 is current.
QWidget* TFormCheckSYD::buildResultPages()
{
    PageResult = new QTabWidget(this);
    PageResult->setObjectName(QStringLiteral("PageResult"));
    PageResult->setFont(app::chineseFont());
    keepTitlesWhole(PageResult);

    auto* results = new QWidget(PageResult);
    auto* rl = new QGridLayout(results);
    rl->setContentsMargins(2, 2, 2, 2);
    ListBoxCompSame = new QListWidget(results);
    ListBoxCompSame->setObjectName(QStringLiteral("ListBoxCompSame"));
    ListBoxCompSame->setFont(app::ipaFont(12));
    ListBoxCompSame->setMaximumWidth(150);
    DBGridEhCompare1 = entryGrid(results, "DBGridEhCompare1", compare1_);
    DBGridEhCompare2 = entryGrid(results, "DBGridEhCompare2", compare2_);
    // The comparison grids show only the columns before ColConfirm, and the event filter turns
    // their play keys and Enter into pair playback.
    for (QTableView* v : {DBGridEhCompare1, DBGridEhCompare2}) {
        for (int c = EntryRowsModel::ColConfirm; c < EntryRowsModel::ColumnCount; ++c)
            v->hideColumn(c);
        v->installEventFilter(this);
    }
    LabelCompareStatus = new QLabel(results);
    LabelCompareStatus->setObjectName(QStringLiteral("LabelCompareStatus"));
    LabelCompareStatus->setFont(app::chineseFont(10, true));
    LabelCompareStatus->setStyleSheet(QStringLiteral("color: red"));
    LabelCompareStatus->setWordWrap(true);
    rl->addWidget(ListBoxCompSame, 0, 0, 2, 1);
    rl->addWidget(DBGridEhCompare1, 0, 1);
    rl->addWidget(DBGridEhCompare2, 1, 1);
    rl->addWidget(LabelCompareStatus, 2, 0, 1, 2);
    PageResult->addTab(results, QStringLiteral("比较结果"));

    auto* remarks = new QWidget(PageResult);
    auto* ml = new QGridLayout(remarks);
    ml->setContentsMargins(2, 2, 2, 2);
    ml->addWidget(new QLabel(QStringLiteral("备  注"), remarks), 0, 0);
    MemoRemark = app::dataMemo(new QPlainTextEdit(remarks));
    MemoRemark->setObjectName(QStringLiteral("MemoRemark"));
    MemoRemark->setMaximumHeight(60);
    // The filter stores the remark whenever the memo loses focus.
    MemoRemark->installEventFilter(this);
    recording::bindIme(MemoRemark, [] { return recording::ImeKind::Chinese; });
    ml->addWidget(MemoRemark, 0, 1, 1, 2);
    ChBoxSelectAll = new QCheckBox(kSelectAll, remarks);
    ChBoxSelectAll->setObjectName(QStringLiteral("ChBoxSelectAll"));
    ChBoxEditMid = new QCheckBox(QStringLiteral("编辑中古音"), remarks);
    ChBoxEditMid->setObjectName(QStringLiteral("ChBoxEditMid"));
    ChBoxAutoPlay = new QCheckBox(QStringLiteral("记录改变自动放音"), remarks);
    ChBoxAutoPlay->setObjectName(QStringLiteral("ChBoxAutoPlay"));
    ml->addWidget(ChBoxSelectAll, 1, 0);
    ml->addWidget(ChBoxEditMid, 1, 1);
    ml->addWidget(ChBoxAutoPlay, 1, 2);
    GroupModifyWhole = new QGroupBox(QStringLiteral("修改任一音段"), remarks);
    auto* wl = new QHBoxLayout(GroupModifyWhole);
    EditModifySyllable = new QLineEdit(GroupModifyWhole);
    EditModifySyllable->setObjectName(QStringLiteral("EditModifySyllable"));
    BtnModifyWhole = new QPushButton(QStringLiteral("修改"), GroupModifyWhole);
    BtnModifyWhole->setObjectName(QStringLiteral("BtnModifyWhole"));
    // LabelOldPH (the entry's transcription) stands over the entry list.
    wl->addWidget(new QLabel(QStringLiteral("—>"), GroupModifyWhole));
    wl->addWidget(EditModifySyllable, 1);
    wl->addWidget(BtnModifyWhole);
    GroupModifyItem = new QGroupBox(QStringLiteral("只修改  声母"), remarks);
    auto* il = new QGridLayout(GroupModifyItem);
    EditModifyItem = new QLineEdit(GroupModifyItem);
    EditModifyItem->setObjectName(QStringLiteral("EditModifyItem"));
    BtnModifyAlone = new QPushButton(QStringLiteral("修改"), GroupModifyItem);
    BtnModifyAlone->setObjectName(QStringLiteral("BtnModifyAlone"));
    BtnPreviewModify = new QPushButton(QStringLiteral("预览"), GroupModifyItem);
    BtnPreviewModify->setObjectName(QStringLiteral("BtnPreviewModify"));
    BtnUndoModify = new QPushButton(QStringLiteral("撤销修改"), GroupModifyItem);
    BtnUndoModify->setObjectName(QStringLiteral("BtnUndoModify"));
    CheckBoxAllList = new QCheckBox(QStringLiteral("全部替换"), GroupModifyItem);
    CheckBoxAllList->setObjectName(QStringLiteral("CheckBoxAllList"));
    ChBoxSelList = new QCheckBox(QStringLiteral("替换已选择"), GroupModifyItem);
    ChBoxSelList->setObjectName(QStringLiteral("ChBoxSelList"));
    LabelItemCount = new QLabel(GroupModifyItem);
    LabelItemCount->setObjectName(QStringLiteral("LabelItemCount"));
    // LabelOriginPH (the old value) stands over the entry list.
    il->addWidget(new QLabel(QStringLiteral("—>"), GroupModifyItem), 0, 0);
    il->addWidget(EditModifyItem, 0, 1);
    il->addWidget(BtnModifyAlone, 0, 2);
    il->addWidget(CheckBoxAllList, 1, 0, 1, 2);
    il->addWidget(ChBoxSelList, 1, 2);
    auto* more = new QHBoxLayout;
    more->addStretch(1);
    more->addWidget(BtnPreviewModify);
    more->addWidget(BtnUndoModify);
    il->addLayout(more, 2, 0, 1, 3);
    il->addWidget(LabelItemCount, 3, 0, 1, 3);
    il->setColumnStretch(1, 1);
    for (QLineEdit* e : {EditModifySyllable, EditModifyItem}) {
        e->setFont(app::ipaFont(14));
        recording::bindIme(e, [] { return recording::ImeKind::Ipa; });
    }
    // Filtered so that F1 fills the edit with the previous row's transcription.
    EditModifySyllable->installEventFilter(this);
    // Off until a list holds an entry to work on.
    for (QPushButton* b : {BtnModifyWhole, BtnModifyAlone, BtnPreviewModify})
        b->setEnabled(false);
    ml->addWidget(GroupModifyWhole, 2, 0, 1, 3);
    ml->addWidget(GroupModifyItem, 3, 0, 1, 3);
    ml->setRowStretch(4, 1);
    // The two scopes exclude each other; both may be off (the current row only).
    connect(CheckBoxAllList, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            ChBoxSelList->setChecked(false);
    });
    connect(ChBoxSelList, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            CheckBoxAllList->setChecked(false);
    });
    connect(BtnModifyAlone, &QPushButton::clicked, this, &TFormCheckSYD::modifyAlone);
    connect(BtnPreviewModify, &QPushButton::clicked, this, &TFormCheckSYD::previewModify);
    connect(BtnModifyWhole, &QPushButton::clicked, this, &TFormCheckSYD::modifyWhole);
    connect(BtnUndoModify, &QPushButton::clicked, this, &TFormCheckSYD::undoModify);
    PageResult->addTab(remarks, QStringLiteral("备注·修改"));
    PageResult->setCurrentIndex(1);

    connect(ChBoxSelectAll, &QCheckBox::clicked, this, &TFormCheckSYD::toggleSelectAll);
    // Middle Chinese cells become editable, in the model and in the view's edit triggers, only
    // while this box is ticked.
    connect(ChBoxEditMid, &QCheckBox::toggled, this, [this](bool on) {
        entries_->setMiddleChineseEditable(on);
        cxGridExample->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    });
    cxGridExample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clearing the pair list reports row -1, which is ignored.
    connect(ListBoxCompSame, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            choosePair(row);
    });
    // Moving in either comparison grid loads that entry's recording without playing it.
    connect(DBGridEhCompare1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { compareRowChanged(compare1_, DBGridEhCompare1); });
    connect(DBGridEhCompare2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { compareRowChanged(compare2_, DBGridEhCompare2); });
    return PageResult;
}

void TFormCheckSYD::showError(const std::string& message)
{
    ctx_.dialogs.error(this, QString::fromStdString(message));
}

// Every showing clears the export folder. A new window, or inventories marked stale in the shared
// state, gets a full rebuild. A reused window only reselects the entry with LastEntryId; if no
// listed row has that id, the current row stays.
void TFormCheckSYD::prepareShow(bool reused)
{
    // Every showing asks for the export folder again.
    EditBtnExport->clear();
    BtnExport->setEnabled(false);
    if (!reused || ctx_.core.state().InventoriesStale) {
        rebuild();
        return;
    }
    const qint64 last = ctx_.core.state().LastEntryId;
    for (int i = 0; i < entries_->rowCount(); ++i)
        if (entries_->row(i).id == last) {
            setCurrentEntryRow(i);
            break;
        }
}

void TFormCheckSYD::rebuild()
{
    // The progress window belongs to this window when it is visible and otherwise to its parent,
    // so it is shown over whichever window is on screen.
    app::TFormProgress progress(isVisible() ? this : parentWidget());
    progress.setText(kProgressBuilding);
    progress.setPercent(10);
    progress.show();
    progress.step();
    // The callback passes each percentage from the build on to the progress window. A failed build
    // shows its error, but the pages are still filled from whatever check_ holds.
    auto built = check_.build([&](int p) {
        progress.setPercent(p);
        progress.step();
    });
    progress.setPercent(100);
    progress.hide();
    if (!built)
        showError(built.error());
    fillPages();
    // QPoint holds (column, row). In the finals chart, column 2 row 1 is the first cell past the
    // header row and columns. In the initial–final table it is initials[1] with finals[0].
    finalsCell_ = iniFnCell_ = QPoint(2, 1);
    ctx_.core.state().InventoriesStale = false;
    // Comparison starts and playback stay off after a rebuild until a new comparison allows them.
    BtnStartCompare->setEnabled(false);
    BtnPlayCompare->setEnabled(false);
    BtnPlayManual->setEnabled(false);
    // Re-choosing under the current kind refills the entry list from the new inventories.
    applyKind(kind_);
}

// Fills each inventory page from check_.inventories() and sets row-count tooltips. Chart cells are
// looked up by their raw text, so the count lookups must happen before the headers are converted
// for display.
void TFormCheckSYD::fillPages()
{
    const Inventories& inv = check_.inventories();
    fillCards(ListIni, inv.initials);
    fillCards(ListSyllables, inv.syllables);
    QHash<QString, int> finalRows;
    for (const InventoryItem& f : inv.finals)
        finalRows.insert(f.value, f.rows);
    fillGrid(GridFinals, inv.chart.texts());
    // Tooltips go on finals cells from row 1 and column 2 on. A text with no entry in finalRows
    // shows a count of 0.
    for (int r = 1; r < GridFinals->rowCount(); ++r)
        for (int c = 2; c < GridFinals->columnCount(); ++c)
            if (QTableWidgetItem* it = GridFinals->item(r, c); it && !it->text().isEmpty())
                it->setToolTip(QStringLiteral("%1 条").arg(finalRows.value(it->text())));
    QStringList unplaced;
    for (const QString& f : inv.chart.unplaced)
        unplaced << shownElement(f);
    LabelUnplaced->setText(unplaced.isEmpty() ? QString() : QStringLiteral("未入表韵母：") + unplaced.join(QStringLiteral("  ")));
    LabelUnplaced->setVisible(!unplaced.isEmpty());
    fillGrid(GridIniFn, inv.iniFnTable());
    // The key is the header-row initial followed by the header-column final. It is read while row
    // 0 still holds raw values, which is why the loop that converts row 0 for display comes after
    // this one.
    for (int r = 1; r < GridIniFn->rowCount(); ++r)
        for (int c = 1; c < GridIniFn->columnCount(); ++c)
            if (QTableWidgetItem* it = GridIniFn->item(r, c); it && !it->text().isEmpty())
                it->setToolTip(QStringLiteral("%1 条").arg(inv.rowsOf(
                    CheckKind::IniFn, GridIniFn->item(0, c)->text() + GridIniFn->item(r, 0)->text())));
    for (int c = 1; c < GridIniFn->columnCount(); ++c)
        GridIniFn->item(0, c)->setText(shownElement(GridIniFn->item(0, c)->text()));
    for (int i = 0; i < kToneListCount; ++i)
        fillCards(ListTones[i], inv.tones[i]);
    // If reading the syllable rows fails, the 切音表 page is left empty and no error is shown.
    auto rows = check_.syllableRows();
    rowsModel_->setRows(rows ? *rows : QList<EntryRow>{});
}

// Switches everything that depends on the kind, then chooses an element straight away so the entry
// list always matches the page. Searching is only possible for initials, syllables and syllable
// rows.
void TFormCheckSYD::applyKind(CheckKind kind)
{
    kind_ = kind;
    RGrpCheckType->button(int(kind))->setChecked(true);
    chosen_ = false;
    element_.clear();
    LabelOriginPH->setText(kNoElement);
    // Indexed by int(kind). There is one title per kind, and the last two kinds share the syllable
    // title.
    static const char* const modify[] = {"只修改  声母", "只修改  韵母", "只修改  声韵",
                                         "只修改 声调",  "只修改  音节", "只修改  音节"};
    GroupModifyItem->setTitle(QString::fromUtf8(modify[int(kind)]));
    setExportTitle();
    const bool searchable = kind == CheckKind::Initial || kind == CheckKind::Syllable || kind == CheckKind::SyllableRow;
    EditSearch->setEnabled(searchable);
    BtnSearch->setEnabled(searchable);
    PageCompare->setTabText(2, kind == CheckKind::Initial    ? QStringLiteral("查询  声母")
                               : kind == CheckKind::Syllable ? QStringLiteral("查询  音节")
                               : kind == CheckKind::SyllableRow ? QStringLiteral("查询  词条")
                                                                : QStringLiteral("查询"));
    LabelSearch->setText(kind == CheckKind::Initial    ? QStringLiteral("请输入 声母音标：")
                         : kind == CheckKind::Syllable ? QStringLiteral("请输入 音节音标：")
                         : kind == CheckKind::SyllableRow ? QStringLiteral("请输入词条ID号：")
                                                          : QString());
    const Inventories& inv = check_.inventories();
    StatusPaneListCount->setText(countPaneText(kind, inv.count(kind)));
    PageInventory->setCurrentIndex(int(kind));

    // Selecting a card with setCurrentRow does not emit itemClicked, so the element is chosen
    // explicitly. An empty card list just empties the entry list.
    auto chooseCard = [this](QListWidget* list) {
        if (list->count() == 0)
            return fillEntries({});
        if (!list->currentItem())
            list->setCurrentRow(0);
        chooseElement(list->currentItem()->data(Qt::UserRole).toString());
    };
    switch (kind) {
    case CheckKind::Initial: chooseCard(ListIni); break;
    case CheckKind::Final: chooseFinalsCell(finalsCell_.y(), finalsCell_.x()); break;
    case CheckKind::IniFn: chooseIniFnCell(iniFnCell_.y(), iniFnCell_.x()); break;
    case CheckKind::Tone: chooseCard(ListTones[0]); break;
    case CheckKind::Syllable: chooseCard(ListSyllables); break;
    case CheckKind::SyllableRow: {
        if (rowsModel_->rowCount() == 0)
            return fillEntries({});
        // The previously selected syllable row is kept, or row 0 when there is none.
        int row = GridRows->currentIndex().isValid() ? GridRows->currentIndex().row() : 0;
        GridRows->selectRow(row);
        chooseElement(QString::number(rowsModel_->row(row).syRecNo));
        break;
    }
    }
}

// Lists the entries of one element of the current kind. refilling_ is raised around fillEntries so
// the automatic row selection does not play sound, and it is dropped again on the error path.
void TFormCheckSYD::chooseElement(const QString& value)
{
    // Refilling the list plays nothing; only a later move does.
    refilling_ = true;
    auto rows = check_.entries(kind_, value);
    if (!rows) {
        refilling_ = false;
        return showError(rows.error());
    }
    // The card of the element shows as chosen, however it was chosen.
    QListWidget* cards = kind_ == CheckKind::Initial ? ListIni : kind_ == CheckKind::Syllable ? ListSyllables : nullptr;
    if (cards)
        for (int r = 0; r < cards->count(); ++r)
            if (cards->item(r)->data(Qt::UserRole).toString() == value) {
                cards->setCurrentRow(r);
                break;
            }
    chosen_ = true;
    // For syllable rows the value is a syRecNo and element_ becomes the first row's syllable,
    // while listValue_ keeps the number. Clicking a row with syRecNo 57 gives listValue_ "57", the
    // list used by later reloads, and element_ is the text that corrections replace.
    element_ = kind_ == CheckKind::SyllableRow && !rows->isEmpty() ? rows->first().syllable : value;
    listValue_ = value;
    ticked_ = false;
    LabelOriginPH->setText(shownElement(element_));
    EditModifyItem->setText(element_);
    const QString firstPh = rows->isEmpty() ? QString() : rows->first().ph;
    // For tones the comparison edits get the first row's full transcription instead of the tone
    // value itself.
    EditCompare1->setText(kind_ == CheckKind::Tone ? firstPh : element_);
    EditCompare2->setText(kind_ == CheckKind::Tone ? firstPh : element_);
    LabelItemCount->setText(elementCountText(kind_, shownElement(element_), int(rows->size())));
    // A new list starts with the select-all box back in its 全选 state.
    ChBoxSelectAll->setText(kSelectAll);
    ChBoxSelectAll->setChecked(false);
    fillEntries(*rows);
    refilling_ = false;
}

void TFormCheckSYD::chooseFinalsCell(int gridRow, int gridColumn)
{
    // Stored as (column, row); applyKind and reloadEntries pass y() as the row.
    finalsCell_ = QPoint(gridColumn, gridRow);
    const QString final = check_.inventories().chart.finalAt(gridRow, gridColumn);
    // Cells outside the filled texts have no item and are not marked current.
    if (GridFinals->item(gridRow, gridColumn))
        GridFinals->setCurrentCell(gridRow, gridColumn);
    if (final.isEmpty()) {
        // A cell without final lists nothing.
        chosen_ = false;
        LabelOriginPH->setText(kNoElement);
        LabelItemCount->clear();
        return fillEntries({});
    }
    chooseElement(final);
}

// Column c of the table maps to initials[c-1] and row r to finals[r-1]. For example, row 1 column
// 2 chooses initials[1]+finals[0]. Header cells and pairs for which inv.combines fails list
// nothing.
void TFormCheckSYD::chooseIniFnCell(int gridRow, int gridColumn)
{
    iniFnCell_ = QPoint(gridColumn, gridRow);
    const Inventories& inv = check_.inventories();
    if (GridIniFn->item(gridRow, gridColumn))
        GridIniFn->setCurrentCell(gridRow, gridColumn);
    const int i = gridColumn - 1, f = gridRow - 1;
    if (i < 0 || f < 0 || i >= inv.initials.size() || f >= inv.finals.size()
        || !inv.combines(inv.initials[i].value, inv.finals[f].value)) {
        chosen_ = false;
        LabelOriginPH->setText(kNoElement);
        LabelItemCount->clear();
        return fillEntries({});
    }
    chooseElement(inv.initials[i].value + inv.finals[f].value);
}

// Saving and restoring refilling_ lets a caller that has already raised it (chooseElement,
// reloadEntries) keep it raised. The correction buttons are enabled only while rows exist.
void TFormCheckSYD::fillEntries(const QList<EntryRow>& rows)
{
    const bool was = refilling_;
    refilling_ = true;
    entries_->setRows(rows);
    for (QPushButton* b : {BtnModifyWhole, BtnModifyAlone, BtnPreviewModify})
        b->setEnabled(!rows.isEmpty());
    if (rows.isEmpty())
        showEntry(-1);
    else
        setCurrentEntryRow(0);
    refilling_ = was;
}

// The row is checked against the model as well, because the selection's index can still point past
// a model that has just shrunk.
int TFormCheckSYD::currentEntryRow() const
{
    const QModelIndex i = cxGridExample->selectionModel()->currentIndex();
    return i.isValid() && i.row() < entries_->rowCount() ? i.row() : -1;
}

// Rows out of range are ignored. If the row is already current, currentRowChanged will not fire,
// so showEntry is called directly; otherwise the selection change calls it.
void TFormCheckSYD::setCurrentEntryRow(int row)
{
    if (row < 0 || row >= entries_->rowCount())
        return;
    const QModelIndex at = entries_->index(row, 0);
    if (cxGridExample->selectionModel()->currentIndex().row() == row) {
        showEntry(row);
        return;
    }
    cxGridExample->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    cxGridExample->scrollTo(at);
}

// Row -1 clears the recording, labels, edit and remark. Otherwise the row's transcription and
// remark are shown, and it plays only with auto-play ticked and outside a refill.
void TFormCheckSYD::showEntry(int row)
{
    if (row < 0) {
        stopPlayback();
        WavePlot1->SetFileName(QString());
        LabelOldPH->clear();
        EditModifySyllable->clear();
        MemoRemark->setPlainText(QString());
        return;
    }
    const EntryRow& e = entries_->row(row);
    LabelOldPH->setText(e.ph);
    EditModifySyllable->setText(e.ph);
    MemoRemark->setPlainText(e.beiZhu);
    loadRecording(e, ChBoxAutoPlay->isChecked() && !refilling_);
}

QString TFormCheckSYD::recordingOf(const EntryRow& row) const
{
    return comm::findRecording(ctx_.core.state().ProgramFolder, check_.site(), row.notes, row.id);
}

// Any load cancels a pair in progress. A failed load shows a warning and never plays. An empty
// path loads without playing.
void TFormCheckSYD::loadRecording(const EntryRow& row, bool autoPlay)
{
    // A stop is never the end of the first of a pair.
    pairStage_ = 0;
    const QString path = recordingOf(row);
    if (auto r = player_.load(path); !r)
        return ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
    if (autoPlay && !path.isEmpty())
        playLoaded();
}

void TFormCheckSYD::stopPlayback()
{
    // A stop is never the end of the first of a pair.
    pairStage_ = 0;
    player_.stop();
}

void TFormCheckSYD::playLoaded()
{
    // Clearing the stage means a single play is never taken for part of a pair. playPair and
    // pairPlayDone set the stage only after this call.
    pairStage_ = 0;
    if (auto r = player_.play(); !r)
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
}

void TFormCheckSYD::search()
{
    // Kinds without search disable the edit; this guard also covers the Return key.
    if (!EditSearch->isEnabled())
        return;
    auto found = check_.search(kind_, EditSearch->text());
    if (!found) {
        // An empty error message means nothing to report, and the failure is silent.
        if (!found.error().empty())
            ctx_.dialogs.information(this, QString::fromStdString(found.error()));
        return;
    }
    if (kind_ == CheckKind::SyllableRow) {
        // No break: if several rows or cards match, the last match stays selected before
        // chooseElement lists it.
        for (int r = 0; r < rowsModel_->rowCount(); ++r)
            if (QString::number(rowsModel_->row(r).syRecNo) == *found)
                GridRows->selectRow(r);
    } else {
        QListWidget* cards = kind_ == CheckKind::Initial ? ListIni : ListSyllables;
        for (int r = 0; r < cards->count(); ++r)
            if (cards->item(r)->data(Qt::UserRole).toString() == *found)
                cards->setCurrentRow(r);
    }
    chooseElement(*found);
}

// The box's text decides the direction: 全选 ticks every entry of listValue_ and 取消全选 clears them.
// On failure the tick is undone and the text stays. Without a chosen element only the box flips.
// The list is re-read and returns to the same row, or row 0.
void TFormCheckSYD::toggleSelectAll()
{
    const bool on = ChBoxSelectAll->text() == kSelectAll;
    if (chosen_) {
        auto n = check_.selectAll(kind_, listValue_, on);
        if (!n) {
            ChBoxSelectAll->setChecked(!on);
            return showError(n.error());
        }
        const int keep = currentEntryRow();
        auto rows = check_.entries(kind_, listValue_);
        if (rows) {
            refilling_ = true;
            entries_->setRows(*rows);
            setCurrentEntryRow(std::max(0, keep));
            refilling_ = false;
        }
        if (on)
            ticked_ = true;
    }
    ChBoxSelectAll->setText(on ? kUnselectAll : kSelectAll);
    ChBoxSelectAll->setChecked(on);
    EditModifyItem->setFocus();
}

// Writes the memo only when it differs from the row's remark. The remark belongs to the entry, so
// the entry's other listed rows are re-read to show the new value.
void TFormCheckSYD::storeRemark()
{
    const int row = currentEntryRow();
    if (row < 0)
        return;
    const EntryRow e = entries_->row(row);
    if (MemoRemark->toPlainText() == e.beiZhu)
        return;
    auto r = check_.setRemark(kind_, e, MemoRemark->toPlainText());
    if (!r)
        return showError(r.error());
    entries_->replaceRow(row, *r);
    // Every listed row of the entry carries the entry's remark.
    for (int i = 0; i < entries_->rowCount(); ++i)
        if (i != row && entries_->row(i).id == e.id) {
            auto again = check_.reread(kind_, entries_->row(i));
            if (again)
                entries_->replaceRow(i, *again);
        }
}

void TFormCheckSYD::addCompare()
{
    // The current row's transcription goes with the chosen element. comparisonList_ may refuse the
    // addition, and its message is then shown as information.
    const int row = currentEntryRow();
    const QString ph = row >= 0 ? entries_->row(row).ph : QString();
    if (auto r = comparisonList_.add(kind_, chosen_ ? element_ : QString(), ph); !r)
        return ctx_.dialogs.information(this, QString::fromStdString(r.error()));
    ListBoxCompare->clear();
    for (const CompareItem& i : comparisonList_.items())
        ListBoxCompare->addItem(i.text());
    BtnStartCompare->setEnabled(comparisonList_.canStart());
}

void TFormCheckSYD::removeCompare()
{
    // Removing an item leaves comparison mode: results give way to the remarks tab and starting
    // stays off until a new addition allows it.
    const int row = ListBoxCompare->currentRow();
    if (row < 0)
        return;
    comparisonList_.remove(row);
    delete ListBoxCompare->takeItem(row);
    PageResult->setCurrentIndex(1);
    BtnStartCompare->setText(kStart);
    BtnStartCompare->setEnabled(false);
    BtnPlayCompare->setEnabled(false);
}

// Both start buttons share one label. Ending stops playback and clears the comparison list and
// both list boxes, so a new comparison starts from nothing.
void TFormCheckSYD::setComparing(bool on)
{
    BtnStartCompare->setText(on ? kEnd : kStart);
    BtnStartManual->setText(on ? kEnd : kStart);
    BtnPlayCompare->setEnabled(on);
    BtnPlayManual->setEnabled(on);
    if (on) {
        BtnStartCompare->setEnabled(true);
        PageResult->setCurrentIndex(0);
        return;
    }
    stopPlayback();
    PageResult->setCurrentIndex(1);
    comparisonList_.clear();
    ListBoxCompare->clear();
    ListBoxCompSame->clear();
    BtnStartCompare->setEnabled(false);
}

void TFormCheckSYD::startCompare()
{
    // A second click on the same button ends the comparison.
    if (BtnStartCompare->text() == kEnd)
        return setComparing(false);
    if (!comparisonList_.canStart())
        return;
    const CompareField field = comparisonList_.field();
    QString a = comparisonList_.items()[0].value, b = comparisonList_.items()[1].value;
    // The first two items are compared. Values for CompareField::Pt and CompareField::Syllable are
    // converted with elementKey first.
    if (field == CompareField::Pt || field == CompareField::Syllable) {
        a = elementKey(a);
        b = elementKey(b);
    }
    auto c = MinimalPairs(check_).compare(field, a, b);
    if (!c)
        return showError(c.error());
    showComparison(*c);
    setComparing(true);
}

void TFormCheckSYD::startManual()
{
    if (BtnStartManual->text() == kEnd)
        return setComparing(false);
    // Compares the two typed texts directly; the pair list is hidden because the manual comparison
    // has no pair list.
    auto c = MinimalPairs(check_).manual(EditCompare1->text(), EditCompare2->text());
    if (!c)
        return showError(c.error());
    showComparison(*c);
    ListBoxCompSame->hide();
    setComparing(true);
}

// comparison_ is kept for choosePair. The signal blocker stops the clear and the row-0 selection
// from calling choosePair, so the first lists come straight from c. Selecting row 0 in both grids
// loads each recording in turn, so the second grid's first entry is left loaded.
void TFormCheckSYD::showComparison(const Comparison& c)
{
    comparison_ = c;
    QSignalBlocker block(ListBoxCompSame);
    ListBoxCompSame->clear();
    for (const SyllablePair& p : c.pairs)
        ListBoxCompSame->addItem(p.text());
    ListBoxCompSame->setVisible(!c.pairs.isEmpty());
    if (!c.pairs.isEmpty())
        ListBoxCompSame->setCurrentRow(0);
    // For tones the syllable-number and transcription columns are hidden in both grids.
    const bool tone = kind_ == CheckKind::Tone;
    for (QTableView* v : {DBGridEhCompare1, DBGridEhCompare2}) {
        v->setColumnHidden(EntryRowsModel::ColSyid, tone);
        v->setColumnHidden(EntryRowsModel::ColPh, tone);
    }
    compare1_->setRows(c.list1);
    compare2_->setRows(c.list2);
    if (!c.list1.isEmpty())
        DBGridEhCompare1->selectRow(0);
    if (!c.list2.isEmpty())
        DBGridEhCompare2->selectRow(0);
    LabelCompareStatus->setText(c.status);
}

// Rebuilds both lists for one pair from the stored comparison; indexes outside the pairs are
// ignored.
void TFormCheckSYD::choosePair(int index)
{
    if (index < 0 || index >= comparison_.pairs.size())
        return;
    auto c = MinimalPairs(check_).choosePair(comparison_, comparison_.pairs[index]);
    if (!c)
        return showError(c.error());
    compare1_->setRows(c->list1);
    compare2_->setRows(c->list2);
    if (!c->list1.isEmpty())
        DBGridEhCompare1->selectRow(0);
    if (!c->list2.isEmpty())
        DBGridEhCompare2->selectRow(0);
}

void TFormCheckSYD::compareRowChanged(EntryRowsModel* model, QTableView* view)
{
    const QModelIndex i = view->selectionModel()->currentIndex();
    if (i.isValid() && i.row() < model->rowCount())
        loadRecording(model->row(i.row()), false);
}

// Plays the two grids' current entries one after the other. Stage 1 means the first is playing and
// the second is waiting in pairSecond_. Stage 2 means the last is playing. If the first side has
// no entry, no recording, or does not start, the second plays alone; if neither plays, the status
// reports the end at once.
void TFormCheckSYD::playPair()
{
    stopPlayback();
    auto current = [](EntryRowsModel* m, QTableView* v) -> const EntryRow* {
        const QModelIndex i = v->selectionModel()->currentIndex();
        return i.isValid() && i.row() < m->rowCount() ? &m->row(i.row()) : nullptr;
    };
    const EntryRow* one = current(compare1_, DBGridEhCompare1);
    const EntryRow* two = current(compare2_, DBGridEhCompare2);
    pairIds_[0] = one ? QString::number(one->id) : QString();
    pairIds_[1] = two ? QString::number(two->id) : QString();
    LabelCompareStatus->setText(QStringLiteral("正在播放第 ") + pairIds_[0] + QStringLiteral(" 个和第 ") + pairIds_[1]
                                + QStringLiteral(" 个词条，请稍候...."));
    // A side without entry or recording is skipped.
    for (int side = 0; side < 2; ++side) {
        const EntryRow* e = side == 0 ? one : two;
        if (!e)
            continue;
        loadRecording(*e, false);
        if (WavePlot1->FileName().isEmpty())
            continue;
        playLoaded();
        if (!WavePlot1->Playing())
            continue;
        pairStage_ = side + 1;
        pairSecond_ = side == 0 && two ? *two : std::optional<EntryRow>();
        return;
    }
    pairStage_ = 0;
    LabelCompareStatus->setText(QStringLiteral("播放第 ") + pairIds_[0] + QStringLiteral(" 个和第 ") + pairIds_[1]
                                + QStringLiteral(" 个词条完毕"));
}

// Only acts while a pair is in progress and the results tab is showing. After stage 1 it loads and
// plays the waiting second entry; otherwise it ends the pair and reports completion.
void TFormCheckSYD::pairPlayDone()
{
    if (pairStage_ == 0 || PageResult->currentIndex() != 0)
        return;
    const QString done = QStringLiteral("播放第 ") + pairIds_[0] + QStringLiteral(" 个和第 ") + pairIds_[1]
        + QStringLiteral(" 个词条完毕");
    if (pairStage_ == 1 && pairSecond_) {
        // The first ended by itself: now the second.
        const EntryRow second = *pairSecond_;
        pairSecond_.reset();
        loadRecording(second, false);
        if (!WavePlot1->FileName().isEmpty()) {
            playLoaded();
            if (WavePlot1->Playing()) {
                pairStage_ = 2;
                return;
            }
        }
    }
    pairStage_ = 0;
    LabelCompareStatus->setText(done);
}

// Gives the inventory charts the whole window by hiding the plots, the comparison pages and the
// lower half, and uses larger fonts and cells. GridIniFn's row height is 40 in both states.
void TFormCheckSYD::toggleMaximised()
{
    maximised_ = !maximised_;
    PlotPanes->setVisible(!maximised_);
    upperRight_->setVisible(!maximised_);
    leftSplit_->widget(1)->setVisible(!maximised_);
    BtnMaxTable->setText(maximised_ ? QStringLiteral("还原 校音表") : QStringLiteral("最大化 校音表"));
    QFont chartFont = app::ipaFont(maximised_ ? 16 : 14);
    QFont tableFont = app::ipaFont(maximised_ ? 14 : 12);
    GridFinals->setFont(chartFont);
    GridIniFn->setFont(tableFont);
    const int width = maximised_ ? 55 : 50;
    GridFinals->horizontalHeader()->setDefaultSectionSize(width);
    GridIniFn->horizontalHeader()->setDefaultSectionSize(width);
    GridFinals->verticalHeader()->setDefaultSectionSize(maximised_ ? 40 : 35);
    GridIniFn->verticalHeader()->setDefaultSectionSize(40);
}

// LastEntryId changes only when a row is current, and the site position only when it is positive.
// Both values are then written to the settings under the keys LastRecord and LastYYD.
void TFormCheckSYD::rememberPosition()
{
    app::SharedState& st = ctx_.core.state();
    // An empty list keeps the entry last worked on.
    if (const int row = currentEntryRow(); row >= 0)
        st.LastEntryId = int(entries_->row(row).id);
    if (const int position = ctx_.core.sitePosition(check_.site()); position > 0)
        st.LastSitePosition = position;
    ctx_.core.settings().writeInt(QStringLiteral("LastRecord"), st.LastEntryId);
    ctx_.core.settings().writeInt(QStringLiteral("LastYYD"), st.LastSitePosition);
}

void TFormCheckSYD::backToRecording()
{
    // close() runs finishClosing before the callback opens the recording window.
    close();
    if (onBackToRecording)
        onBackToRecording();
}

void TFormCheckSYD::refresh()
{
    // The window closes first, then onRefresh runs if it is set.
    close();
    if (onRefresh)
        onRefresh();
}

void TFormCheckSYD::openWithPraat()
{
    app::openWithPraat(ctx_, this, WavePlot1->FileName());
}

// Puts a stored middle Chinese value into all four models, replacing only the rows of that entry
// whose value differs.
void TFormCheckSYD::showMiddleChinese(qint64 id, int column, const QString& text)
{
    // The value went to the word table and every syllable row of the entry.
    for (EntryRowsModel* m : {entries_, compare1_, compare2_, rowsModel_})
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->row(i).id == id && m->row(i).middleChinese[column] != text) {
                EntryRow changed = m->row(i);
                changed.middleChinese[column] = text;
                m->replaceRow(i, changed);
            }
}

void TFormCheckSYD::setExportTitle()
{
    // Indexed by int(kind_). When the export-all box is ticked, kCaptionExportAll is used instead.
    static const char* const titles[] = {"导出声母表", "导出韵母表", "导出声韵配合表",
                                         "导出声调表", "导出音节表", "导出切音表"};
    GroupExport->setTitle(ChBoxAllTb->isChecked() ? kCaptionExportAll : QString::fromUtf8(titles[int(kind_)]));
}

void TFormCheckSYD::EditBtnExportClickBtn()
{
    // Cancelling keeps the previous folder and leaves the export button as it was.
    const QString folder = ctx_.dialogs.chooseFolder(this, kLabelExportFolder);
    if (folder.isEmpty())
        return;
    EditBtnExport->setText(QDir::toNativeSeparators(folder));
    BtnExport->setEnabled(true);
}

// Exports every table or only the current kind's table into the chosen folder. Playback stops, and
// export and the cursor are blocked until it ends. Errors are kept in failed so the cursor and
// button are restored before any message is shown.
void TFormCheckSYD::BtnExportClick()
{
    const QString folder = QDir::fromNativeSeparators(EditBtnExport->text());
    if (folder.isEmpty())
        return;
    stopPlayback();
    PhonologyExport ex(ctx_.core.data(), check_.site());
    app::TFormProgress progress(this);
    auto report = [&progress](int percent, const QString& text) {
        progress.setText(text);
        progress.setPercent(percent);
        progress.step();
    };
    BtnExport->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string failed;
    if (ChBoxAllTb->isChecked()) {
        progress.show();
        if (auto r = ex.exportAll(folder, report); !r)
            failed = r.error();
    } else {
        // The syllable table is the long one: it alone shows progress.
        if (kind_ == CheckKind::SyllableRow) {
            progress.show();
            report(0, kProgressSyllableTable);
        }
        if (auto r = ex.exportTable(kind_, QDir(folder).filePath(singleTableFileName(check_.site(), kind_))); !r)
            failed = r.error();
        else if (progress.isVisible())
            report(100, kProgressSyllableTable);
    }
    progress.hide();
    QApplication::restoreOverrideCursor();
    BtnExport->setEnabled(true);
    if (!failed.empty())
        return showError(failed);
    ctx_.dialogs.information(this, kMsgExportDone);
}

// The scope follows the two boxes: All, else Ticked, else Current. A target is added only for the
// Current scope or for syllable rows. Its syllable number is 0 for tones and at least 1 otherwise,
// so syid 0 becomes 1. With no current row, targets stay empty.
CorrectionRequest TFormCheckSYD::modifyRequest() const
{
    CorrectionRequest req;
    req.kind = kind_;
    req.from = element_;
    req.to = EditModifyItem->text();
    req.scope = CheckBoxAllList->isChecked() ? CorrectionScope::All
                : ChBoxSelList->isChecked()  ? CorrectionScope::Ticked
                                             : CorrectionScope::Current;
    req.onlyRepresentative = ctx_.core.state().OnlyRepresentative;
    // The current row, and for 切音表 the chosen row in every scope. A row
    // without syllable number counts as the entry's first.
    const int row = currentEntryRow();
    if (row >= 0 && (req.scope == CorrectionScope::Current || kind_ == CheckKind::SyllableRow)) {
        const EntryRow& e = entries_->row(row);
        req.targets.append({e.id, kind_ == CheckKind::Tone ? 0 : std::max(1, e.syid)});
    }
    return req;
}

// Messages whose caption is 警告错误 are shown as warnings; all others as information.
void TFormCheckSYD::showCorrectionMessage(const std::string& message)
{
    const QString text = QString::fromStdString(message);
    if (messageCaption(message) == QStringLiteral("警告错误"))
        ctx_.dialogs.warning(this, text);
    else
        ctx_.dialogs.information(this, text);
}

// Lists the same element again for the current kind. chooseElement drops refilling_ when it ends,
// which is why it is raised a second time before moving. The row is clamped to the new list's last
// row, and an empty list leaves no row chosen.
void TFormCheckSYD::reloadEntries(int row)
{
    // -1: the list's first row.
    // The list is read again for the same element; moving in it plays nothing.
    const bool was = refilling_;
    refilling_ = true;
    if (kind_ == CheckKind::IniFn)
        chooseIniFnCell(iniFnCell_.y(), iniFnCell_.x());
    else if (kind_ == CheckKind::Final)
        chooseFinalsCell(finalsCell_.y(), finalsCell_.x());
    else if (chosen_)
        chooseElement(listValue_);
    refilling_ = true;
    if (row >= 0)
        setCurrentEntryRow(std::min(row, entries_->rowCount() - 1));
    refilling_ = was;
}

// Replaces element_ with the edit's text in the chosen scope. Auto-play is turned off during the
// change and restored after it. The list and buttons are disabled while Correction runs, and both
// scope boxes are cleared afterwards, whether it succeeded or not.
void TFormCheckSYD::modifyAlone()
{
    if (!chosen_ || entries_->rowCount() == 0)
        return;
    const bool autoPlay = ChBoxAutoPlay->isChecked();
    ChBoxAutoPlay->setChecked(false);
    const CorrectionRequest req = modifyRequest();
    // Where the list goes afterwards: the current row (unless it is the last)
    // for the current scope, the last ticked row but the list's last for the
    // ticked scope, nowhere in particular for all.
    const int rowCount = entries_->rowCount(), current = currentEntryRow();
    // ticked counts every ticked row, while remembered ends at the last ticked row that is not the
    // list's last. With ticked rows 2 and 4 in a list of 5, remembered is 2 and ticked is 2.
    int remembered = -1, ticked = 0;
    if (req.scope == CorrectionScope::Current && current < rowCount - 1)
        remembered = current;
    if (req.scope == CorrectionScope::Ticked)
        for (int i = 0; i < rowCount; ++i)
            if (entries_->row(i).sel) {
                ++ticked;
                if (i < rowCount - 1)
                    remembered = i;
            }
    for (QPushButton* b : {BtnModifyWhole, BtnModifyAlone, BtnPreviewModify, BtnUndoModify})
        b->setEnabled(false);
    cxGridExample->setEnabled(false);
    // Undo is enabled after the attempt whatever its outcome.
    auto r = Correction(ctx_.core.data(), check_.site()).modifyElement(req);
    cxGridExample->setEnabled(true);
    BtnUndoModify->setEnabled(true);
    CheckBoxAllList->setChecked(false);
    ChBoxSelList->setChecked(false);
    if (r) {
        reloadEntries(-1);
        // The list is shorter now; the position is taken within the new list.
        if (remembered >= 0) {
            // The target row comes from listRowAfterModify, with the remembered row, the ticked
            // count and the new row count.
            const int to = listRowAfterModify(remembered, ticked, entries_->rowCount());
            const bool was = refilling_;
            refilling_ = true;
            setCurrentEntryRow(to);
            refilling_ = was;
        }
    } else {
        for (QPushButton* b : {BtnModifyWhole, BtnModifyAlone, BtnPreviewModify})
            b->setEnabled(entries_->rowCount() > 0);
    }
    ChBoxAutoPlay->setChecked(autoPlay);
    if (!r)
        return showCorrectionMessage(r.error());
    ctx_.dialogs.information(this, kMsgModifyDone);
}

// Runs the same request as modifyAlone as a dry run and reports what it would change. Nothing is
// written and the list is not reloaded.
void TFormCheckSYD::previewModify()
{
    if (!chosen_ || entries_->rowCount() == 0)
        return;
    CorrectionRequest req = modifyRequest();
    req.dryRun = true;
    auto r = Correction(ctx_.core.data(), check_.site()).modifyElement(req);
    if (!r)
        return showCorrectionMessage(r.error());
    // A box shows a screenful; the rest is counted.
    constexpr int kShown = 30;
    QStringList lines;
    lines << QStringLiteral("预览：将修改 %1 个词条、%2 个音节（尚未写入）。").arg(r->entries).arg(r->rows);
    // At most kShown changes are listed, one per line as id, old and new transcription; the
    // remainder is counted in one line.
    for (int i = 0; i < r->changed.size() && i < kShown; ++i) {
        const ChangedEntry& c = r->changed[i];
        lines << QStringLiteral("%1  %2 —> %3").arg(c.id).arg(c.before, c.ph);
    }
    if (r->changed.size() > kShown)
        lines << QStringLiteral("……另有 %1 个词条").arg(r->changed.size() - kShown);
    if (!r->skipped.isEmpty())
        lines << QStringLiteral("不修改 %1 个词条（记音已在切分后改动，或不是音系字）。").arg(r->skipped.size());
    ctx_.dialogs.information(this, lines.join(u'\n'));
}

// Replaces the current entry's whole transcription with the edit's text and keeps the list at the
// same row after reloading. Auto-play is off during the change.
void TFormCheckSYD::modifyWhole()
{
    const int row = currentEntryRow();
    if (row < 0)
        return;
    const bool autoPlay = ChBoxAutoPlay->isChecked();
    ChBoxAutoPlay->setChecked(false);
    auto r = Correction(ctx_.core.data(), check_.site()).modifyWhole(entries_->row(row).id, EditModifySyllable->text());
    // The list shows the entry as it now stands (its other rows may have come or gone).
    if (r)
        reloadEntries(row);
    ChBoxAutoPlay->setChecked(autoPlay);
    if (!r)
        return showCorrectionMessage(r.error());
    ctx_.dialogs.information(this, r->message);
}

// Undoes the last correction, then reloads at the current row, or row 0 when none is current.
void TFormCheckSYD::undoModify()
{
    const bool autoPlay = ChBoxAutoPlay->isChecked();
    ChBoxAutoPlay->setChecked(false);
    auto r = Correction(ctx_.core.data(), check_.site()).undoLast();
    if (r)
        reloadEntries(std::max(0, currentEntryRow()));
    ChBoxAutoPlay->setChecked(autoPlay);
    if (!r)
        return showCorrectionMessage(r.error());
    ctx_.dialogs.information(this, QStringLiteral("已撤销修改（%1 个词条）。").arg(r->entries));
}

void TFormCheckSYD::showEvent(QShowEvent* e)
{
    // The sound source is attached on every showing, so playback uses whatever audioSource returns
    // at that time.
    QDialog::showEvent(e);
    player_.attach(audioSource);
    cxGridExample->setFocus();
}

// The remark is stored first, while the current row is still the one it belongs to;
// rememberPosition then reads that same row.
void TFormCheckSYD::finishClosing()
{
    storeRemark();
    stopPlayback();
    rememberPosition();
}

void TFormCheckSYD::closeEvent(QCloseEvent* e)
{
    finishClosing();
    QDialog::closeEvent(e);
}

// Esc ends a dialog through done without a close event, so the closing steps run here as well.
void TFormCheckSYD::done(int result)
{
    // Esc ends the dialog here without a close event.
    finishClosing();
    QDialog::done(result);
}

bool TFormCheckSYD::eventFilter(QObject* watched, QEvent* event)
{
    // Losing focus stores the remark; the event still goes on to the default handling.
    if (watched == MemoRemark && event->type() == QEvent::FocusOut)
        storeRemark();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == cxGridExample) {
        // Alt+P/C always plays. Enter plays only when auto-play is off, and with auto-play on it
        // goes to the view's default handling.
        if (isPlayKey(k) || (isEnter(k) && !ChBoxAutoPlay->isChecked())) {
            playLoaded();
            return true;
        }
        // Ctrl alone copies the current cell and is not consumed, so Ctrl shortcuts keep working.
        if (k->key() == Qt::Key_Control) {
            QApplication::clipboard()->setText(cxGridExample->currentIndex().data().toString());
            return false;
        }
    }
    if ((watched == DBGridEhCompare1 || watched == DBGridEhCompare2) && (isPlayKey(k) || isEnter(k))) {
        playPair();
        return true;
    }
    // F1 copies the previous row's transcription into the edit. On the first row nothing changes,
    // but the key is still consumed.
    if (watched == EditModifySyllable && k->key() == Qt::Key_F1) {
        if (const int row = currentEntryRow(); row > 0)
            EditModifySyllable->setText(entries_->row(row - 1).ph);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lirra::phonology
