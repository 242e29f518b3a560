/*
 * Data-management dialog with three tabs: exporting word lists or per-site documents of chosen
 * sites, cleaning up the database, and converting sites from an older database. Each list pair is
 * driven by a MovePair that moves site names between an available list and a chosen list with four
 * arrow buttons. The export pair is filled from the current database at construction; the
 * conversion pair is filled only after an old database has been opened and confirmed. Long work
 * runs synchronously behind a TFormProgress window fed by callbacks. Export, document generation
 * and conversion close the dialog on success; cleanup reports and keeps it open.
 */
#include "sites/windows/TFormMore.h"

#include "base/comm/Unit_Comm.h"
#include "base/ui/TFormProgress.h"
#include "phonology/SyllableTable.h"
#include "sites/DatabaseCleanup.h"
#include "sites/SiteConversion.h"
#include "sites/SurveyTable.h"
#include "sites/WordListExport.h"
#include "sites/windows/MovePair.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lirra::sites {

namespace {

// Gives the button the same object name as the member it is stored in, with a minimum size that
// fits the ">>" and "<<" texts.
QToolButton* arrowButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(40, 28);
    return b;
}

QListWidget* list(const char* name, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Two lists with the four move buttons between them, under their captions.
QGridLayout* pairLayout(const QString& leftCaption, QListWidget* left, const QString& rightCaption, QListWidget* right,
                        QToolButton* const (&buttons)[4], QWidget* parent)
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(leftCaption, parent), 0, 0);
    grid->addWidget(new QLabel(rightCaption, parent), 0, 2);
    grid->addWidget(left, 1, 0);
    // Column 0 holds the left caption and list, column 2 the right ones, and column 1 the buttons,
    // centred vertically by the stretches above and below them.
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QToolButton* b : buttons)
        middle->addWidget(b);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(right, 1, 2);
    return grid;
}

// A line edit with a "…" button beside it: the path edits of the two pages.
QHBoxLayout* pathRow(const QString& caption, QLineEdit*& edit, QToolButton*& button, const char* name, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    // edit and button are out-parameters: the caller's member pointers are assigned here. The
    // button's object name is the edit's name plus "Button", e.g. "BtnEditOldButton".
    edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    button = new QToolButton(parent);
    button->setText(QStringLiteral("…"));
    button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

} // namespace

// The customized hints leave only the title and the close button on the frame, with no minimize or
// maximize.
TFormMore::TFormMore(app::AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ctx_(context)
{
    setObjectName(QStringLiteral("TFormMore"));
    setWindowTitle(QStringLiteral("数 据 管 理"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Each builder creates and connects the member widgets of its page, so those members stay null
    // until these calls have run.
    TabSheet4 = buildExportPage();
    TabSheet3 = buildCleanupPage();
    TabSheet5 = buildConversionPage();
    PageControl->addTab(TabSheet4, QStringLiteral("导出词表"));
    PageControl->addTab(TabSheet3, QStringLiteral("数据库垃圾清理"));
    PageControl->addTab(TabSheet5, QStringLiteral("新-旧版数据库转换"));
    PageControl->setCurrentWidget(TabSheet4);
    layout->addWidget(PageControl);
    resize(664, 499);
}

TFormMore::~TFormMore() = default;

QWidget* TFormMore::buildExportPage()
{
    // Pages start as children of the dialog; addTab later reparents them into the tab widget.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet4"));
    auto* layout = new QVBoxLayout(page);
    ListBoxYYD = list("ListBoxYYD", page);
    ListBoxExportYYD = list("ListBoxExportYYD", page);
    SpeedBtnAddOne = arrowButton(QStringLiteral(">"), "SpeedBtnAddOne", page);
    SpeedBtnAddAll = arrowButton(QStringLiteral(">>"), "SpeedBtnAddAll", page);
    SpeedBtnRemoveOne = arrowButton(QStringLiteral("<"), "SpeedBtnRemoveOne", page);
    SpeedBtnRemoveAll = arrowButton(QStringLiteral("<<"), "SpeedBtnRemoveAll", page);
    QToolButton* const buttons[4] = {SpeedBtnAddOne, SpeedBtnAddAll, SpeedBtnRemoveOne, SpeedBtnRemoveAll};
    layout->addLayout(pairLayout(QStringLiteral("语言点列表："), ListBoxYYD, QStringLiteral("要导出的语言点："),
                                 ListBoxExportYYD, buttons, page),
                      1);
    layout->addLayout(pathRow(QStringLiteral("导出路径："), BtnEditExpPath, BtnEditExpPathButton, "BtnEditExpPath", page));
    auto* row = new QHBoxLayout;
    BtnExportExcel = new QPushButton(QStringLiteral("导出语料为Excel表"), page);
    BtnDescription = new QPushButton(QStringLiteral("生成标准描写文章"), page);
    BtnSurveyTable = new QPushButton(QStringLiteral("生成调查字表"), page);
    BtnCancelExport = new QPushButton(QStringLiteral("取  消"), page);
    for (QPushButton* b : {BtnExportExcel, BtnDescription, BtnSurveyTable, BtnCancelExport})
        row->addWidget(b);
    layout->addLayout(row);

    // The pair is parented to the dialog and lives as long as it; its chosen() names are what the
    // export and document buttons work on.
    exportPair_ = new MovePair(ListBoxYYD, ListBoxExportYYD,
                               {SpeedBtnAddOne, SpeedBtnAddAll, SpeedBtnRemoveOne, SpeedBtnRemoveAll}, ctx_.dialogs,
                               this, false);
    // If the site names cannot be read, the export pair stays empty and every export run finds
    // nothing chosen.
    if (auto names = ctx_.core.siteNames(store::SiteOrder::Name); names)
        exportPair_->reset(*names);
    connect(BtnEditExpPathButton, &QToolButton::clicked, this, [this] { BtnEditExpPathButtonClick(); });
    connect(BtnExportExcel, &QPushButton::clicked, this, [this] { BtnExportExcelClick(); });
    connect(BtnDescription, &QPushButton::clicked, this, [this] { BtnDescriptionClick(); });
    connect(BtnSurveyTable, &QPushButton::clicked, this, [this] { BtnSurveyTableClick(); });
    connect(BtnCancelExport, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TFormMore::buildCleanupPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QVBoxLayout(page);
    BtnCleanUp = new QPushButton(QStringLiteral("数据库 垃圾清理"), page);
    BtnCleanUp->setObjectName(QStringLiteral("BtnCleanUp"));
    BtnCleanUp->setMinimumSize(220, 64);
    layout->addStretch(1);
    layout->addWidget(BtnCleanUp, 0, Qt::AlignCenter);
    layout->addStretch(1);
    connect(BtnCleanUp, &QPushButton::clicked, this, [this] { BtnCleanUpClick(); });
    return page;
}

QWidget* TFormMore::buildConversionPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet5"));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(pathRow(QStringLiteral("请选择您的旧版数据库："), BtnEditOld, BtnEditOldButton, "BtnEditOld", page));
    // The path cannot be typed. It changes only through openOldDatabase, which writes it after a
    // successful open.
    BtnEditOld->setReadOnly(true);
    ListBoxYYDOld = list("ListBoxYYDOld", page);
    ListBoxOld_New = list("ListBoxOld_New", page);
    SpdBtnAddOne = arrowButton(QStringLiteral(">"), "SpdBtnAddOne", page);
    SpdBtnAddAll = arrowButton(QStringLiteral(">>"), "SpdBtnAddAll", page);
    SpdBtnRemoveOne = arrowButton(QStringLiteral("<"), "SpdBtnRemoveOne", page);
    SpdBtnRemoveAll = arrowButton(QStringLiteral("<<"), "SpdBtnRemoveAll", page);
    QToolButton* const buttons[4] = {SpdBtnAddOne, SpdBtnAddAll, SpdBtnRemoveOne, SpdBtnRemoveAll};
    layout->addLayout(pairLayout(QStringLiteral("旧版包含的语言点列表："), ListBoxYYDOld,
                                 QStringLiteral("需要转换的语言点列表："), ListBoxOld_New, buttons, page),
                      1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BtnConvert = new QPushButton(QStringLiteral("开始转换"), page);
    BtnCancelConvert = new QPushButton(QStringLiteral("取  消"), page);
    row->addWidget(BtnConvert);
    row->addWidget(BtnCancelConvert);
    layout->addLayout(row);

    conversionPair_ = new MovePair(ListBoxYYDOld, ListBoxOld_New,
                                   {SpdBtnAddOne, SpdBtnAddAll, SpdBtnRemoveOne, SpdBtnRemoveAll}, ctx_.dialogs, this,
                                   true);
    // Cancelling the file dialog returns an empty name and leaves the current old database and its
    // lists untouched.
    connect(BtnEditOldButton, &QToolButton::clicked, this, [this] {
        const QString file = ctx_.dialogs.openFile(this, QStringLiteral("请选择您的旧版数据库"),
                                                   QStringLiteral("旧版数据库 (*.mdb *.accdb *.abs *.db);;所有文件 (*)"));
        if (!file.isEmpty())
            openOldDatabase(file);
    });
    connect(BtnConvert, &QPushButton::clicked, this, [this] { BtnConvertClick(); });
    connect(BtnCancelConvert, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

void TFormMore::BtnEditExpPathButtonClick()
{
    const QString folder = ctx_.dialogs.chooseFolder(this, QStringLiteral("导出路径"));
    if (!folder.isEmpty())
        BtnEditExpPath->setText(folder);
}

void TFormMore::BtnExportExcelClick()
{
    const QString folder = BtnEditExpPath->text();
    const QStringList names = exportPair_->chosen();
    app::TFormProgress progress(this);
    // exportWordLists is called either way; only the progress window is skipped when the folder is
    // blank or no site is chosen.
    const bool work = !comm::IsBlankText(folder) && !names.isEmpty();
    if (work)
        progress.show();
    auto r = exportWordLists(ctx_.core.data(), names, folder, [&](const QString& text, int percent) {
        // An empty text keeps the previous caption and only advances the percentage.
        if (!text.isEmpty())
            progress.setText(text);
        progress.setPercent(percent);
        progress.step();
    });
    progress.hide();
    if (!r) {
        const QString message = QString::fromStdString(r.error());
        // Errors are sorted by their text. A message starting with export_text::failed's prefix
        // for an empty argument is shown as an error, and any other message as information.
        if (message.startsWith(export_text::failed(QString())))
            ctx_.dialogs.error(this, message);
        else
            ctx_.dialogs.information(this, message);
        return;
    }
    // The dialog closes only after a successful export; failures leave it open with the lists as
    // chosen.
    ctx_.dialogs.information(this, export_text::kDone);
    accept();
}

void TFormMore::writeSiteDocuments(const SiteDocument& document)
{
    const QStringList names = exportPair_->chosen();
    if (names.isEmpty()) {
        ctx_.dialogs.information(this, QStringLiteral("右侧列表框没有要导出的语言点！"));
        return;
    }
    const QString folder = ctx_.core.state().ProgramFolder;
    app::TFormProgress progress(this);
    progress.show();
    QString last;
    // Sites are processed in the order of the right-hand list. The percent shown before each site
    // is the share already done: the third of four sites shows lround(2 / 4 * 100) = 50.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& site = names.at(i);
        progress.setText(document.progressText(site));
        progress.setPercent(int(std::lround(double(i) / double(names.size()) * 100)));
        progress.step();
        // A site without its syllable table stops the whole run. Documents already written for
        // earlier sites are left as they are.
        if (!ctx_.core.data().tablePresent(phonology::syllableTableName(site))) {
            progress.hide();
            // Segmentation works on the current site only: another site must be made current first.
            if (site != ctx_.core.state().CurrentSiteName)
                ctx_.dialogs.information(this, notSegmentedMessage(site));
            else if (ctx_.dialogs.question(this, QStringLiteral("该点还没切分声、韵、调，请先点击“检查、切分声韵调”, "
                                                                "能生成音系描写文章。是否现在进行切分？"))
                     && segmentCurrentSite)
                segmentCurrentSite();
            // Whichever branch ran, the dialog stays open so the run can be repeated. When no
            // segmenting callback was handed in, answering yes does nothing.
            return;
        }
        // The file name is appended to ProgramFolder with no separator added, so fileName must
        // supply any leading separator and subfolder. mkpath then creates the file's directory.
        const QString file = folder + document.fileName(site);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The document callback takes the percent first, unlike the export callback. Its
        // per-document percent overwrites the per-site one until the next site starts.
        auto r = document.write(site, file, [&](int percent, const QString& text) {
            progress.setText(text);
            progress.setPercent(percent);
            progress.step();
        });
        if (!r) {
            progress.hide();
            ctx_.dialogs.error(this, QString::fromStdString(r.error()));
            return;
        }
        // Only the last written file is remembered; it is the one the file manager shows after the
        // run.
        last = file;
    }
    progress.hide();
    if (ctx_.dialogs.question(this, document.doneQuestion))
        ctx_.shell.showInFileManager(last);
    accept();
}

void TFormMore::BtnDescriptionClick()
{
    // The two document buttons differ only in the four parts handed to writeSiteDocuments. The
    // write lambda rewraps the writer's error in Result<void>, so it reaches the shared error
    // dialog.
    writeSiteDocuments({descriptionProgressText, descriptionFileName,
                        [this](const QString& site, const QString& file, const DocumentProgress& progress) -> Result<void> {
                            auto r = writeDescription(ctx_.core.data(), site, file, progress);
                            if (!r)
                                return fail(r.error());
                            return {};
                        },
                        QStringLiteral("  生成 描写文章完毕！是否打开存放的文件夹？ ")});
}

void TFormMore::BtnSurveyTableClick()
{
    writeSiteDocuments({surveyTableProgressText, surveyTableFileName,
                        [this](const QString& site, const QString& file, const DocumentProgress& progress) -> Result<void> {
                            auto r = writeSurveyTable(ctx_.core.data(), site, file, progress);
                            if (!r)
                                return fail(r.error());
                            return {};
                        },
                        QStringLiteral("  生成 调查字表完毕！是否打开存放的文件夹？ ")});
}

void TFormMore::BtnCleanUpClick()
{
    // Runs without a progress window and leaves the dialog open. The message shows the before and
    // after values carried in the result.
    auto r = cleanUpDatabase(ctx_.core.data());
    if (!r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    ctx_.dialogs.information(this, cleanup_text::done(r->before, r->after));
}

void TFormMore::openOldDatabase(const QString& file)
{
    // The namespace-qualified name reaches the free function that opens the file, not this member
    // of the same name.
    auto old = sites::openOldDatabase(file);
    if (!old) {
        ctx_.dialogs.warning(this, QString::fromStdString(old.error()));
        return;
    }
    // The question asked depends on whether the file opened as Access or as SQLite. Declining
    // drops the opened database with the local result.
    const QString question =
        (*old)->kind() == OldDatabase::Kind::Access ? convert_text::kAskAccess : convert_text::kAskSqlite;
    if (!ctx_.dialogs.question(this, question))
        return;
    auto list = listOldSites(**old);
    if (!list) {
        ctx_.dialogs.warning(this, QString::fromStdString(list.error()));
        return;
    }
    // State is replaced only after both the question and the listing succeed. A failed or declined
    // open therefore keeps the previous old database, its flag, its lists and the shown path.
    old_ = std::move(*old);
    OldRegistryShortNames = list->shortNames;
    conversionPair_->reset(list->sites);
    BtnEditOld->setText(file);
}

void TFormMore::BtnConvertClick()
{
    const QStringList names = conversionPair_->chosen();
    // Both conditions are checked, so neither an empty choice nor a missing old database reaches
    // convertSites.
    if (names.isEmpty() || !old_) {
        ctx_.dialogs.warning(this, convert_text::kNothingToConvert);
        return;
    }
    app::TFormProgress progress(this);
    progress.show();
    // Conversion writes through the core itself, not only its data, and finishes before the
    // progress window hides. On failure the warning is shown and the dialog stays open.
    auto r = convertSites(ctx_.core, *old_, names, [&](const QString& text, int percent) {
        progress.setText(text);
        progress.setPercent(percent);
        progress.step();
    });
    progress.hide();
    if (!r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        return;
    }
    ctx_.dialogs.information(this, convert_text::kConverted);
    accept();
}

} // namespace lirra::sites
