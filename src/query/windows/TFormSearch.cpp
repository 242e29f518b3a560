/*
 * Runs the modal search window. A tool row picks exact or fuzzy matching and one site or several,
 * two tab pages hold the fields for a simple and an advanced search, and a sortable, filterable
 * grid on a SearchResultModel sits beside the waveform, spectrum and F0 plots of the current row's
 * recording. A search builds a SearchRequest from one page, passes it to search(), loads the rows
 * into the model and keeps the first row of each site for firstRowPerSite. Each change of current
 * row, sort or filter stops playback and reloads the plots through connectToFile. Enter, Alt+P,
 * Alt+C or a double-click plays what is loaded.
 */
#include "query/windows/TFormSearch.h"

#include "base/comm/RecordingPaths.h"
#include "base/ui/Fonts.h"
#include "query/windows/CheckComboBox.h"
#include "query/windows/SearchResultModel.h"
#include "recording/settings/InputMethods.h"
#include "signal/widgets/EntryPlots.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lirra::query {

namespace {

constexpr int kWaitMs = 3000;   // longest wait for the player to stop

const QString kAllSites = QStringLiteral("———— 全部语言点 ————");
const QString kTips = QStringLiteral(
    "Tips：1.鼠标放在每列的 列标题 上，就有小箭头，可进行排序、筛选等操作！  2.回车、双击、Alt+c均可播放！");

// Return and the keypad's Enter both count, as does Alt with P or C; other modifiers may be held
// alongside Alt.
bool isPlayKey(const QKeyEvent* k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return true;
    return (k->modifiers() & Qt::AltModifier) && (k->key() == Qt::Key_P || k->key() == Qt::Key_C);
}

} // namespace

TFormSearch::TFormSearch(app::AppContext& context, SiteMode mode, QWidget* parent)
    : QDialog(parent), ctx_(context), mode_(mode)
{
    setObjectName(QStringLiteral("TFormSearch"));
    setWindowTitle(QStringLiteral("Lirra——Quennet     数据查询"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(1100, 700);
    // The model must exist before buildLayout, which hands it to the grid.
    model_ = new SearchResultModel(this);
    buildLayout();
}

TFormSearch::~TFormSearch()
{
    // Stops only when something is playing, and does not wait.
    if (WavePlot1 && WavePlot1->Playing())
        WavePlot1->PlayStop();
}

QWidget* TFormSearch::buildSimplePage()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    // Each field puts a label and an edit in row 0, the label at column 2*col and the edit at
    // 2*col+1. The five fields fill columns 0 to 9, which leaves column 10 for the button.
    auto field = [&](QLineEdit*& e, const char* name, const QString& title, int col) {
        auto* label = new QLabel(title, page);
        label->setFont(app::chineseFont());
        e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        label->setBuddy(e);
        g->addWidget(label, 0, col * 2);
        g->addWidget(e, 0, col * 2 + 1);
    };
    field(Edit1ID, "Edit1ID", QStringLiteral("序号"), 0);
    field(Edit1Phrase, "Edit1Phrase", QStringLiteral("字项"), 1);
    field(Edit1Notes, "Edit1Notes", QStringLiteral("义项"), 2);
    field(Edit1PH, "Edit1PH", QStringLiteral("读音"), 3);
    field(Edit1Beizhu, "Edit1Beizhu", QStringLiteral("备注"), 4);
    BtnSimpleSearch = new QPushButton(QStringLiteral("简单搜索"), page);
    BtnSimpleSearch->setObjectName(QStringLiteral("BtnSimpleSearch"));
    g->addWidget(BtnSimpleSearch, 0, 10);
    return page;
}

QWidget* TFormSearch::buildAdvancedPage()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    int at = 0;
    // Fields flow five to a row: field number at goes to row at/5, with its label at column
    // (at%5)*2. For example, the seventh field (at = 6) lands in row 1, columns 2 and 3. The nine
    // fields leave columns 8 and 9 of row 1 free, and the button takes column 9.
    auto field = [&](QLineEdit*& e, const char* name, const QString& title) {
        auto* label = new QLabel(title, page);
        label->setFont(app::chineseFont());
        e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        label->setBuddy(e);
        g->addWidget(label, at / 5, (at % 5) * 2);
        g->addWidget(e, at / 5, (at % 5) * 2 + 1);
        ++at;
    };
    field(EditID, "EditID", QStringLiteral("序号"));
    field(EditPhrase, "EditPhrase", QStringLiteral("字项"));
    field(EditNotes, "EditNotes", QStringLiteral("义项"));
    field(EditPH, "EditPH", QStringLiteral("读音"));
    field(EditBeizhu, "EditBeizhu", QStringLiteral("备注"));
    field(EditIni, "EditIni", QStringLiteral("声母"));
    field(EditFn, "EditFn", QStringLiteral("韵母"));
    field(EditPt, "EditPt", QStringLiteral("声调"));
    field(EditSyllable, "EditSyllable", QStringLiteral("音节"));
    BtnAdvancedSearch = new QPushButton(QStringLiteral("高级搜索"), page);
    BtnAdvancedSearch->setObjectName(QStringLiteral("BtnAdvancedSearch"));
    g->addWidget(BtnAdvancedSearch, 1, 9);
    return page;
}

void TFormSearch::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto* tools = new QHBoxLayout;
    auto label = [this, tools](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFont(app::chineseFont());
        tools->addWidget(l);
    };
    label(QStringLiteral("搜索方式："));
    ComboBoxSearchWay = new QComboBox(this);
    ComboBoxSearchWay->setObjectName(QStringLiteral("ComboBoxSearchWay"));
    ComboBoxSearchWay->addItems({QStringLiteral("精确搜索"), QStringLiteral("模糊搜索")});
    tools->addWidget(ComboBoxSearchWay);
    tools->addSpacing(16);
    label(QStringLiteral("选择语言点："));
    // A failed read gives an empty site list instead of an error.
    auto sites = ctx_.core.siteNames(store::SiteOrder::Table);
    const QStringList names = sites ? *sites : QStringList();
    // Only the site box matching mode_ is built, and request reads only that one.
    if (mode_ == SiteMode::Multi) {
        CheckComBoxSelYYD = new CheckComboBox(this);
        CheckComBoxSelYYD->setObjectName(QStringLiteral("CheckComBoxSelYYD"));
        CheckComBoxSelYYD->setEmptyText(kAllSites);
        CheckComBoxSelYYD->setItems(names);
        CheckComBoxSelYYD->setMinimumWidth(260);
        tools->addWidget(CheckComBoxSelYYD);
    } else {
        ComboxSelYYD = new QComboBox(this);
        ComboxSelYYD->setObjectName(QStringLiteral("ComboxSelYYD"));
        ComboxSelYYD->addItems(names);
        // Starts with no site chosen, in which case request adds no site.
        ComboxSelYYD->setCurrentIndex(-1);
        ComboxSelYYD->setMinimumWidth(200);
        tools->addWidget(ComboxSelYYD);
    }
    tools->addStretch(1);
    root->addLayout(tools);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildSimplePage(), QStringLiteral("简单词表查询"));
    PageControl1->addTab(buildAdvancedPage(), QStringLiteral("复杂音素查询"));
    PageControl1->setFont(app::chineseFont());
    root->addWidget(PageControl1);

    // Fields: digits for the numbers, the IPA font and input method for sounds.
    for (QLineEdit* id : {Edit1ID, EditID})
        id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), id));
    for (QLineEdit* e : {Edit1Phrase, Edit1Notes, Edit1Beizhu, EditPhrase, EditNotes, EditBeizhu}) {
        e->setFont(app::chineseFont());
        recording::bindIme(e, [] { return recording::ImeKind::Chinese; });
    }
    for (QLineEdit* e : {Edit1PH, EditPH, EditIni, EditFn, EditSyllable}) {
        e->setFont(app::ipaFont(12));
        recording::bindIme(e, [] { return recording::ImeKind::Ipa; });
    }
    EditPt->setFont(app::ipaFont(12));

    auto* split = new QSplitter(Qt::Horizontal, this);
    DBGridSearch = new QTableView(split);
    DBGridSearch->setObjectName(QStringLiteral("DBGridSearch"));
    DBGridSearch->setModel(model_);
    DBGridSearch->setFont(app::ipaFont(12));
    DBGridSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridSearch->setSortingEnabled(true);
    DBGridSearch->horizontalHeader()->setSortIndicatorShown(true);
    // Indicator -1 marks no column as sorted, and the model's sort ignores column -1, so rows
    // appear in the order search() gave them.
    DBGridSearch->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBGridSearch->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridSearch->verticalHeader()->hide();
    DBGridSearch->installEventFilter(this);
    // One width for each model column, in Column order.
    const int widths[SearchResultModel::ColumnCount] = {48, 64, 130, 120, 80, 90, 52, 52, 52, 90};
    for (int c = 0; c < SearchResultModel::ColumnCount; ++c)
        DBGridSearch->setColumnWidth(c, widths[c]);
    // The phoneme columns, ColIni to ColSyllable, stay hidden until an advanced result shows them.
    for (int c = SearchResultModel::ColIni; c <= SearchResultModel::ColSyllable; ++c)
        DBGridSearch->setColumnHidden(c, true);

    const sig::EntryPlots plots = sig::makeEntryPlots(split, -88);
    PlotPanes = plots.panes;
    WavePlot1 = plots.wave;
    // Plays through the same plots, waiting at most kWaitMs for a stop.
    player_ = sig::EntryPlayer(plots, kWaitMs);
    TFPlot1 = plots.tf;
    F0Plot1 = plots.f0;
    TFPlot1->Set_bw(300);
    TFPlot1->Set_dB_range(64);
    TFPlot1->Set_ncoef(26);
    F0Plot1->Set_chan(1);
    // Neither side can collapse to nothing. The grid and the plots start at 800:400 and share
    // extra width 3:2.
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({800, 400});
    PlotPanes->setSizes({160, 200, 150});
    root->addWidget(split, 1);

    LabelTips = new QLabel(kTips, this);
    LabelTips->setObjectName(QStringLiteral("LabelTips"));
    LabelTips->setFont(app::chineseFont());
    LabelTips->setFrameShape(QFrame::StyledPanel);
    root->addWidget(LabelTips);

    for (QPushButton* b : {BtnSimpleSearch, BtnAdvancedSearch}) {
        b->setFont(app::chineseFont());
        b->setAutoDefault(false);   // Enter belongs to the grid
    }
    connect(BtnSimpleSearch, &QPushButton::clicked, this, &TFormSearch::BtnSimpleSearchClick);
    connect(BtnAdvancedSearch, &QPushButton::clicked, this, &TFormSearch::BtnAdvancedSearchClick);
    // Enter in a field searches its page (the buttons are no default buttons: Enter on the grid plays).
    for (QLineEdit* e : {Edit1ID, Edit1Phrase, Edit1Notes, Edit1PH, Edit1Beizhu})
        connect(e, &QLineEdit::returnPressed, this, &TFormSearch::BtnSimpleSearchClick);
    for (QLineEdit* e : {EditID, EditPhrase, EditNotes, EditPH, EditBeizhu, EditIni, EditFn, EditPt, EditSyllable})
        connect(e, &QLineEdit::returnPressed, this, &TFormSearch::BtnAdvancedSearchClick);
    // The signal's indexes are dropped, because connectToFile reads the current row itself.
    connect(DBGridSearch->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { connectToFile(); });
    connect(DBGridSearch, &QTableView::doubleClicked, this, [this] { playLoaded(); });
    connect(DBGridSearch->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &TFormSearch::showColumnMenu);
    // Sorting keeps the row number, not the row: the pane follows the row now in focus.
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { connectToFile(); });
}

SearchRequest TFormSearch::request(bool advanced) const
{
    SearchRequest r;
    r.advanced = advanced;
    // Single mode sends one site or none; multi mode sends every checked site.
    r.singleSite = mode_ == SiteMode::Single;
    if (r.singleSite) {
        if (ComboxSelYYD->currentIndex() >= 0)
            r.sites << ComboxSelYYD->currentText();
    } else {
        r.sites = CheckComBoxSelYYD->checkedItems();
    }
    // Index 1, the second item, is fuzzy; anything else, including no choice, is exact.
    const MatchMode m = ComboBoxSearchWay->currentIndex() == 1 ? MatchMode::Fuzzy : MatchMode::Exact;
    // Every field of the page is sent, empty or not, each with the same match mode.
    auto add = [&](SearchField f, const QLineEdit* e) { r.conditions.append({f, m, e->text()}); };
    if (!advanced) {
        add(SearchField::ID, Edit1ID);
        add(SearchField::Phrase, Edit1Phrase);
        add(SearchField::Notes, Edit1Notes);
        add(SearchField::PH, Edit1PH);
        add(SearchField::BeiZhu, Edit1Beizhu);
    } else {
        add(SearchField::ID, EditID);
        add(SearchField::Phrase, EditPhrase);
        add(SearchField::Notes, EditNotes);
        add(SearchField::PH, EditPH);
        add(SearchField::BeiZhu, EditBeizhu);
        add(SearchField::Ini, EditIni);
        add(SearchField::Fn, EditFn);
        add(SearchField::Pt, EditPt);
        add(SearchField::Syllable, EditSyllable);
    }
    return r;
}

void TFormSearch::BtnSimpleSearchClick()
{
    runSearch(false);
}

void TFormSearch::BtnAdvancedSearchClick()
{
    runSearch(true);
}

void TFormSearch::runSearch(bool advanced)
{
    auto found = search(ctx_.core.data(), request(advanced));
    if (!found) {
        // The grid keeps the result it shows.
        const QString m = QString::fromStdString(found.error());
        // Results that isSearchNotice accepts get an information box; other errors get an error
        // box.
        if (isSearchNotice(found.error()))
            ctx_.dialogs.information(this, m);
        else
            ctx_.dialogs.error(this, m);
        return;
    }
    // Sound stops before the model reset invalidates the row being played.
    stopPlayback();
    firstRowPerSite_.clear();
    // Only a site's first row in result order is kept; for example, rows from sites A, B, A keep
    // A's first row and B's row.
    for (const SearchRow& r : found->rows)
        if (!firstRowPerSite_.contains(r.site))
            firstRowPerSite_.insert(r.site, r);
    // Clears the indicator before the new rows arrive, so no column looks sorted and the rows keep
    // search order.
    DBGridSearch->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_->setRows(std::move(found->rows));
    for (int c = SearchResultModel::ColIni; c <= SearchResultModel::ColSyllable; ++c)
        DBGridSearch->setColumnHidden(c, !found->advanced);
    if (model_->rowCount() == 0) {
        // With no rows there is no current row, so connectToFile only clears the plots.
        connectToFile();
        ctx_.dialogs.information(this, kMsgNothingFound);
        return;
    }
    // Making row 0 current loads its recording through currentRowChanged.
    setCurrentRow(0);
    DBGridSearch->setFocus();
}

int TFormSearch::currentRow() const
{
    const QModelIndex i = DBGridSearch->selectionModel()->currentIndex();
    // -1 when nothing is current or the index is past the end of a shrunken model.
    return i.isValid() && i.row() < model_->rowCount() ? i.row() : -1;
}

void TFormSearch::setCurrentRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex at = model_->index(row, 0);
    // If the row is already current, currentRowChanged would not fire. Clearing it first forces
    // the plots to reload, for instance when a new result's row 0 is a different entry.
    if (DBGridSearch->selectionModel()->currentIndex().row() == row)
        DBGridSearch->selectionModel()->clearCurrentIndex();
    DBGridSearch->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGridSearch->scrollTo(at);
}

void TFormSearch::setColumnFilter(int column, const QString& value)
{
    stopPlayback();
    model_->setColumnFilter(column, value);
    // After filtering, the first shown row becomes current; if none is left, the plots are
    // cleared.
    if (model_->rowCount() > 0)
        setCurrentRow(0);
    else
        connectToFile();
}

void TFormSearch::showColumnMenu(const QPoint& p)
{
    const int column = DBGridSearch->horizontalHeader()->logicalIndexAt(p);
    // No menu off a column or before any search has given rows.
    if (column < 0 || model_->allRowCount() == 0)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("（全部）"), this, [this] { setColumnFilter(-1, QString()); });
    menu.addSeparator();
    // Values come from every row, not just the shown ones, so another value can be picked directly
    // while a filter is on. An empty value is listed as "（空白）" but filters on the empty string.
    for (const QString& v : model_->distinctValues(column)) {
        QAction* a = menu.addAction(v.isEmpty() ? QStringLiteral("（空白）") : v, this,
                                    [this, column, v] { setColumnFilter(column, v); });
        a->setCheckable(true);
        // Checks the value the current filter uses, when that filter is on this column.
        a->setChecked(model_->filterColumn() == column && model_->filterValue() == v);
    }
    menu.exec(DBGridSearch->horizontalHeader()->mapToGlobal(p));
}

void TFormSearch::stopPlayback()
{
    // Waits up to kWaitMs for the player to stop.
    WavePlot1->PlayStopAndWait(kWaitMs);
}

void TFormSearch::connectToFile()
{
    stopPlayback();
    // The file name is emptied before any early return below, so none of them keeps the previous
    // row's file.
    WavePlot1->SetFileName(QString());
    const int row = currentRow();
    if (row < 0)
        return;
    const SearchRow& r = model_->row(row);
    bool ok = false;
    // Recordings are found by site, notes and a numeric id; an id that is not an integer loads
    // nothing.
    const qint64 id = r.id.toLongLong(&ok);
    if (!ok)
        return;
    const QString path = comm::findRecording(ctx_.core.state().ProgramFolder, r.site, r.notes, id,
                                             comm::RecordingReader::FirstTwo);
    if (path.isEmpty())
        return;
    // A file that is found but fails to load gets a warning; a missing file is silent.
    if (!WavePlot1->SetFileName(path))
        ctx_.dialogs.warning(this, WavePlot1->LastError());
}

void TFormSearch::playLoaded()
{
    if (auto r = player_.play(); !r)
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
}

void TFormSearch::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The audio source is attached on each show, after the opener has set audioSource before exec.
    player_.attach(audioSource);
}

void TFormSearch::closeEvent(QCloseEvent* e)
{
    // Stops the sound so it does not outlast the window.
    stopPlayback();
    QDialog::closeEvent(e);
}

bool TFormSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridSearch && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Returning true keeps the grid and the dialog from also handling a play key.
        if (isPlayKey(k)) {
            playLoaded();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lirra::query
