/*
 * One dialog for three jobs chosen by mode: creating a site, importing a word list into the
 * current site, and editing the current site's speaker data. A stacked widget holds its two pages.
 * The site page collects place and speaker fields, and the import page picks a survey source,
 * previews it in a SourceTableModel and imports that preview. Creating a site moves on to the
 * import page instead of closing. The province, city and county combos cascade, each choice
 * looking up its area and filling the next level.
 */
#include "sites/windows/TFormNewYYD.h"

#include "base/ui/DataMemo.h"
#include "base/ui/Fonts.h"
#include "base/ui/TFormProgress.h"
#include "recording/settings/InputMethods.h"
#include "sites/BuiltinLists.h"
#include "sites/GisAreas.h"
#include "sites/ReferenceData.h"
#include "sites/SiteAdmin.h"
#include "sites/SiteNames.h"
#include "sites/WordListImport.h"
#include "sites/windows/SourceTableModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace lirra::sites {

namespace {

const QString kCaptionNew = QStringLiteral("Lirra_Quennet     新建语言点");
const QString kCaptionImport = QStringLiteral("Lirra_Quennet     导入词表");
const QString kCaptionSpeaker = QStringLiteral("Lirra_Quennet     修改发音人信息");
const QString kImportWarning = QStringLiteral(
    "注意：每个语言点只有一张调查表。导入词表将覆盖该语言点原有的全部语料（包括记音），但绝不会覆盖已有的录音。");

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

TFormNewYYD::TFormNewYYD(app::AppContext& context, Mode mode, QWidget* parent)
    : QDialog(parent), ctx_(context), mode_(mode)
{
    setObjectName(QStringLiteral("TFormNewYYD"));
    setModal(true);
    // The object survives closing, so the caller can still use it after exec returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(mode == Mode::NewSite ? kCaptionNew : mode == Mode::Import ? kCaptionImport : kCaptionSpeaker);
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    // Both pages are built before the steps below touch their widgets: ChBoxAutoNum lives on the
    // import page and MemoNotes on the site page.
    TabSheet2 = makeSitePage();
    TabSheet1 = makeImportPage();
    Pages->addWidget(TabSheet2);
    Pages->addWidget(TabSheet1);
    layout->addWidget(Pages);

    // Auto-numbering starts on; choosing a workbook sheet later sets it and may lock it.
    ChBoxAutoNum->setChecked(true);
    MemoNotes->clear();
    // Every text field but the telephone number takes the Chinese input method.
    for (QWidget* field : std::initializer_list<QWidget*>{EditYYDName, EditTown, EditVillage, EditFYRName, EditJob,
                                                         EditAddress, EditEducation, EditUseLanguage, MemoNotes})
        recording::bindIme(field, [] { return recording::ImeKind::Chinese; });
    // Import mode opens straight on the import page and loads the checked survey. Speaker-data
    // mode reuses the site page with the site name locked and the stored values loaded.
    if (mode == Mode::Import) {
        showImportPage();
    } else {
        Pages->setCurrentWidget(TabSheet2);
        if (mode == Mode::SpeakerData) {
            BtnOK->setText(QStringLiteral("确定"));
            EditYYDName->setEnabled(false);
            fillFromSite();
        }
    }
    resize(860, 600);
}

QWidget* TFormNewYYD::makeSitePage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);

    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(new QLabel(QStringLiteral("语言点："), page));
    EditYYDName = lineEdit(page, "EditYYDName");
    siteRow->addWidget(EditYYDName, 1);
    outer->addLayout(siteRow);

    auto* where = new QHBoxLayout;
    ComBoxProvince = new QComboBox(page);
    ComBoxProvince->setObjectName(QStringLiteral("ComBoxProvince"));
    ComBoxProvince->addItems(provinceNames());
    // No province is selected at first, so the city and county combos stay empty until the user
    // picks one.
    ComBoxProvince->setCurrentIndex(-1);
    ComboxCity = new QComboBox(page);
    ComboxCity->setObjectName(QStringLiteral("ComboxCity"));
    ComBoxCountry = new QComboBox(page);
    ComBoxCountry->setObjectName(QStringLiteral("ComBoxCountry"));
    EditTown = lineEdit(page, "EditTown");
    EditVillage = lineEdit(page, "EditVillage");
    for (QComboBox* c : {ComBoxProvince, ComboxCity, ComBoxCountry})
        c->setMinimumWidth(150);
    where->addWidget(ComBoxProvince);
    where->addWidget(ComboxCity);
    where->addWidget(ComBoxCountry);
    where->addWidget(EditTown);
    where->addWidget(new QLabel(QStringLiteral("镇"), page));
    where->addWidget(EditVillage);
    where->addWidget(new QLabel(QStringLiteral("村"), page));
    outer->addLayout(where);
    // Each combo change refills the level below it, so the three must be set top-down.
    connect(ComBoxProvince, &QComboBox::currentTextChanged, this, [this] { provinceChanged(); });
    connect(ComboxCity, &QComboBox::currentTextChanged, this, [this] { cityChanged(); });
    connect(ComBoxCountry, &QComboBox::currentTextChanged, this, [this] { countyChanged(); });

    auto* speaker = new QGroupBox(QStringLiteral("发音人信息"), page);
    auto* grid = new QGridLayout(speaker);
    EditFYRName = lineEdit(speaker, "EditFYRName");
    ComBoxSex = new QComboBox(speaker);
    ComBoxSex->setObjectName(QStringLiteral("ComBoxSex"));
    ComBoxSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    DateTimeBirthday = new QDateEdit(QDate(1960, 1, 1), speaker);
    DateTimeBirthday->setObjectName(QStringLiteral("DateTimeBirthday"));
    DateTimeBirthday->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    DateTimeBirthday->setCalendarPopup(true);
    // userDateChanged fires only on user edits, not on setDate. The flag thus records whether the
    // user set a birthday, and BtnOKClick uses it to keep an unreadable stored date.
    connect(DateTimeBirthday, &QDateEdit::userDateChanged, this, [this] { birthdayTouched_ = true; });
    EditTel = lineEdit(speaker, "EditTel");
    // Only digits are accepted; an empty number is allowed too.
    EditTel->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditTel));
    EditJob = lineEdit(speaker, "EditJob");
    EditAddress = lineEdit(speaker, "EditAddress");
    EditEducation = lineEdit(speaker, "EditEducation");
    EditUseLanguage = lineEdit(speaker, "EditUseLanguage");
    MemoNotes = app::dataMemo(new QPlainTextEdit(speaker));
    MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
    MemoNotes->setMaximumHeight(70);
    // Each labelled field takes two grid columns: logical column c puts the label in 2c and the
    // field in 2c + 1. The right-hand fields (c = 1) use grid columns 2 and 3, and the field
    // columns 1 and 3 take the stretch.
    auto add = [&](int row, int col, const QString& label, QWidget* w) {
        grid->addWidget(new QLabel(label, speaker), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };
    add(0, 0, QStringLiteral("姓       名"), EditFYRName);
    add(0, 1, QStringLiteral("性 别"), ComBoxSex);
    add(1, 0, QStringLiteral("出生日期"), DateTimeBirthday);
    add(1, 1, QStringLiteral("联系电话"), EditTel);
    add(2, 0, QStringLiteral("职      业"), EditJob);
    add(2, 1, QStringLiteral("联系地址"), EditAddress);
    add(3, 0, QStringLiteral("文化程度"), EditEducation);
    add(3, 1, QStringLiteral("使用语言"), EditUseLanguage);
    add(4, 0, QStringLiteral("备       注"), MemoNotes);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addWidget(speaker, 1);

    ChBoxNonePt = new QCheckBox(QStringLiteral("无声调语言"), page);
    ChBoxNonePt->setObjectName(QStringLiteral("ChBoxNonePt"));
    outer->addWidget(ChBoxNonePt);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("确认，导入词表"), page);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取  消"), page);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TFormNewYYD::makeImportPage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);

    auto* choose = new QGroupBox(QStringLiteral("选择所用的调查表"), page);
    auto* chooseRow = new QHBoxLayout(choose);
    RgrpSelDiaoChaTb = new QButtonGroup(this);
    const QStringList items = {QStringLiteral("自定义的 Excel调查表"), QStringLiteral("标准方言调查字表"),
                               QStringLiteral("5000词汇表")};
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], choose);
        RgrpSelDiaoChaTb->addButton(b, i);
        chooseRow->addWidget(b);
    }
    // The radio ids are their positions in items, and Survey(id) casts them back. The order of
    // items must therefore match the Survey values.
    RgrpSelDiaoChaTb->button(int(Survey::Characters))->setChecked(true);
    connect(RgrpSelDiaoChaTb, &QButtonGroup::idClicked, this, [this](int id) { chooseSurvey(Survey(id)); });
    outer->addWidget(choose);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("打开自定义Excel调查表："), page));
    RzBtnEditXLS = lineEdit(page, "RzBtnEditXLS");
    RzBtnEditXLS->setReadOnly(true);
    BtnChooseXLS = new QPushButton(QStringLiteral("…"), page);
    BtnChooseXLS->setObjectName(QStringLiteral("BtnChooseXLS"));
    fileRow->addWidget(RzBtnEditXLS, 1);
    fileRow->addWidget(BtnChooseXLS);
    outer->addLayout(fileRow);
    connect(BtnChooseXLS, &QPushButton::clicked, this, [this] {
        const QString file = ctx_.dialogs.openFile(this, QStringLiteral("打开自定义Excel调查表"),
                                                   QStringLiteral("Excel 工作簿 (*.xls *.xlsx)"));
        // Cancelling the file dialog re-previews the first sheet of the workbook already loaded,
        // if there is one.
        if (!file.isEmpty())
            openWorkbook(file);
        else if (RzListBoxSheet->count() > 0)
            chooseSheet(RzListBoxSheet->item(0)->text());
    });

    GroupSheets = new QGroupBox(QStringLiteral("选择表"), page);
    auto* sheets = new QHBoxLayout(GroupSheets);
    RzListBoxSheet = new QListWidget(GroupSheets);
    RzListBoxSheet->setObjectName(QStringLiteral("RzListBoxSheet"));
    RzListBoxSheet->setMaximumWidth(180);
    connect(RzListBoxSheet, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { chooseSheet(it->text()); });
    GridPreview = new QTableView(GroupSheets);
    GridPreview->setObjectName(QStringLiteral("GridPreview"));
    preview_ = new SourceTableModel(this);
    GridPreview->setModel(preview_);
    GridPreview->setFont(app::ipaFont(11));
    GridPreview->verticalHeader()->setDefaultSectionSize(22);
    GridPreview->horizontalHeader()->setStretchLastSection(true);
    GridPreview->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Every setTable resets the model, which refits the row-number column to the new row count.
    connect(preview_, &QAbstractItemModel::modelReset, this, [this] { fitRowNumbers(); });
    sheets->addWidget(RzListBoxSheet);
    sheets->addWidget(GridPreview, 1);
    outer->addWidget(GroupSheets, 1);

    ChBoxAutoNum = new QCheckBox(QStringLiteral("自动产生编号"), page);
    ChBoxAutoNum->setObjectName(QStringLiteral("ChBoxAutoNum"));
    outer->addWidget(ChBoxAutoNum);
    RzProgressStatusXLS = new QProgressBar(page);
    RzProgressStatusXLS->setRange(0, 100);
    RzProgressStatusXLS->setValue(0);
    outer->addWidget(RzProgressStatusXLS);
    auto* warning = new QLabel(kImportWarning, page);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: red;"));
    outer->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    BtnMoreTips = new QPushButton(QStringLiteral("加入中古音、词表制作说明"), page);
    BtnMoreTips->setObjectName(QStringLiteral("BtnMoreTips"));
    BitBtnImport = new QPushButton(QStringLiteral("导 入 使 用"), page);
    BitBtnImport->setObjectName(QStringLiteral("BitBtnImport"));
    BtnExit = new QPushButton(QStringLiteral("退  出"), page);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(BtnMoreTips);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnImport);
    buttons->addWidget(BtnExit);
    outer->addLayout(buttons);
    connect(BtnMoreTips, &QPushButton::clicked, this,
            [this] { ctx_.dialogs.information(this, import_text::kMoreTips); });
    connect(BitBtnImport, &QPushButton::clicked, this, [this] { BitBtnImportClick(); });
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

void TFormNewYYD::showError(const std::string& message)
{
    ctx_.dialogs.information(this, QString::fromStdString(message));
}

void TFormNewYYD::fitRowNumbers()
{
    // The header's own estimate leaves the widest number against the grid
    // line: give it the width of the last row's number and a digit on each side.
    QHeaderView* rows = GridPreview->verticalHeader();
    const QFontMetrics fm(rows->font());
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    // With 1234 rows the width is that of "1234" plus two digit widths; an empty table still
    // measures "1".
    rows->setMinimumWidth(fm.horizontalAdvance(QString::number(std::max(1, preview_->rowCount()))) + 2 * digit);
}

void TFormNewYYD::provinceChanged()
{
    provinceAreaId_.clear();
    // Clearing the city and county combos, when they held a selection, emits their change signals.
    // cityChanged and countyChanged then run with empty text and clear the city id and county code
    // as well.
    ComboxCity->clear();
    ComBoxCountry->clear();
    auto& data = ctx_.core.data();
    auto province = findArea(data, ComBoxProvince->currentText());
    if (!province)
        return showError(province.error());
    provinceAreaId_ = province->id;
    auto cities = childAreas(data, provinceAreaId_);
    if (!cities)
        return showError(cities.error());
    // Signals are blocked while filling, so adding the first city does not run cityChanged. The
    // combo is then left unselected, and the user's pick drives the next level.
    const QSignalBlocker block(ComboxCity);
    for (const Area& a : *cities)
        ComboxCity->addItem(a.name);
    ComboxCity->setCurrentIndex(-1);
}

void TFormNewYYD::cityChanged()
{
    cityAreaId_.clear();
    ComBoxCountry->clear();
    // An emptied city combo only clears the level below; it is not an error.
    if (ComboxCity->currentText().isEmpty())
        return;
    auto& data = ctx_.core.data();
    // The province id is passed with the name, so the lookup is made under the selected province.
    auto city = findArea(data, ComboxCity->currentText(), provinceAreaId_);
    if (!city)
        return showError(city.error());
    cityAreaId_ = city->id;
    auto counties = childAreas(data, cityAreaId_);
    if (!counties)
        return showError(counties.error());
    const QSignalBlocker block(ComBoxCountry);
    for (const Area& a : *counties)
        ComBoxCountry->addItem(a.name);
    ComBoxCountry->setCurrentIndex(-1);
}

void TFormNewYYD::countyChanged()
{
    countyAreaCode_.clear();
    if (ComBoxCountry->currentText().isEmpty())
        return;
    auto county = findArea(ctx_.core.data(), ComBoxCountry->currentText(), cityAreaId_);
    if (!county)
        return showError(county.error());
    // Only the county's code is kept for saving; province and city go into the record by their
    // displayed names.
    countyAreaCode_ = county->code;
}

void TFormNewYYD::fillFromSite()
{
    auto d = readSpeakerData(ctx_.core.data(), ctx_.core.state().CurrentSiteName);
    if (!d)
        return showError(d.error());
    EditYYDName->setText(d->siteName);
    EditFYRName->setText(d->speaker);
    // Any stored sex other than "男" selects the second item.
    ComBoxSex->setCurrentIndex(d->sex == QStringLiteral("男") ? 0 : 1);
    storedBirthday_ = d->birthday;
    // The raw stored text is kept in storedBirthday_. The date edit changes only when that text
    // parses, and with signals blocked so that loading does not count as a user edit.
    if (const QDate date = parseBirthday(d->birthday); date.isValid()) {
        const QSignalBlocker block(DateTimeBirthday);
        DateTimeBirthday->setDate(date);
    }
    EditJob->setText(d->job);
    EditEducation->setText(d->education);
    EditUseLanguage->setText(d->languages);
    MemoNotes->setPlainText(d->notes);
    EditTel->setText(d->tel);
    ChBoxNonePt->setChecked(d->noTones);
    EditAddress->setText(d->address);
    // Set top-down because each setting refills the next combo through the cascade. A name missing
    // from the refilled list leaves that level unselected.
    ComBoxProvince->setCurrentText(d->province);
    ComboxCity->setCurrentText(d->city);
    ComBoxCountry->setCurrentText(d->county);
    EditTown->setText(d->town);
    EditVillage->setText(d->village);
}

void TFormNewYYD::BtnOKClick()
{
    SpeakerData d;
    d.siteName = EditYYDName->text();
    d.speaker = EditFYRName->text();
    d.sex = ComBoxSex->currentText();
    // The edit's date is always formatted first; the next step may swap in the stored text.
    d.birthday = formatBirthday(DateTimeBirthday->date());
    // A stored date this window could not read is kept unless the user set one.
    if (mode_ == Mode::SpeakerData && !birthdayTouched_ && !parseBirthday(storedBirthday_).isValid())
        d.birthday = storedBirthday_;
    d.job = EditJob->text();
    d.education = EditEducation->text();
    d.languages = EditUseLanguage->text();
    d.notes = MemoNotes->toPlainText();
    d.tel = EditTel->text();
    d.noTones = ChBoxNonePt->isChecked();
    d.address = EditAddress->text();
    // Stays empty unless a county was chosen through the cascade.
    d.areaCode = countyAreaCode_;
    d.province = ComBoxProvince->currentText();
    d.city = ComboxCity->currentText();
    d.county = ComBoxCountry->currentText();
    d.town = EditTown->text();
    d.village = EditVillage->text();

    // Speaker-data mode saves to the current site and closes, without the new-site checks below.
    if (mode_ == Mode::SpeakerData) {
        if (auto r = updateSpeakerData(ctx_.core, ctx_.core.state().CurrentSiteName, d); !r)
            return showError(r.error());
        accept();
        return;
    }
    if (auto r = checkSpeakerForm(d, true); !r)
        return showError(r.error());
    EditYYDName->setText(normalizeNewSiteName(d.siteName));
    auto created = createSite(ctx_.core, d);
    if (!created)
        return showError(created.error());
    // On success the dialog stays open and moves on to the import page, which then works on the
    // current site.
    showImportPage();
}

void TFormNewYYD::showImportPage()
{
    Pages->setCurrentWidget(TabSheet1);
    // Re-applies the checked survey, so entering the page loads a built-in preview or, for Excel,
    // clears it.
    chooseSurvey(Survey(RgrpSelDiaoChaTb->checkedId()));
}

void TFormNewYYD::chooseSurvey(Survey survey)
{
    RgrpSelDiaoChaTb->button(int(survey))->setChecked(true);
    const bool excel = survey == Survey::Excel;
    RzBtnEditXLS->setEnabled(excel);
    BtnChooseXLS->setEnabled(excel);
    RzListBoxSheet->setEnabled(excel);   // the preview stays readable
    if (excel) {
        // For Excel nothing is importable until a sheet is chosen, so the button is disabled and
        // the preview and source are cleared.
        BitBtnImport->setEnabled(false);
        preview_->setTable({});
        importSource_.clear();
        return;
    }
    BitBtnImport->setEnabled(true);
    // importSource_ holds a built-in table's name here, or a sheet name after chooseSheet.
    importSource_ = survey == Survey::Characters ? kCharacterTable : kVocabularyTable;
    auto& data = ctx_.core.data();
    // If either built-in table is missing, both are made behind a progress window before the
    // selected one is read.
    if (!data.tablePresent(kCharacterTable) || !data.tablePresent(kVocabularyTable)) {
        app::TFormProgress progress(this);
        progress.setText(kFirstUseProgressText);
        progress.show();
        progress.step();
        auto made = ensureBuiltinTables(data, builtinListData(), [&](int p) {
            progress.setPercent(p);
            progress.step();
        });
        if (!made)
            return showError(made.error());
    }
    auto table = readBuiltinTable(data, importSource_);
    if (!table)
        return showError(table.error());
    preview_->setTable(std::move(*table));
}

void TFormNewYYD::openWorkbook(const QString& path)
{
    auto wb = workbook::Workbook::open(path);
    if (!wb) {
        showError(wb.error());
        return;
    }
    RzBtnEditXLS->setText(path);
    // The workbook is replaced only after it opens, so a failed open keeps the previous workbook,
    // its path and its sheet list.
    workbook_ = std::move(*wb);
    RzListBoxSheet->clear();
    RzListBoxSheet->addItems(workbook_->sheetNames());
    if (RzListBoxSheet->count() > 0) {
        // The first sheet is selected and previewed straight away.
        RzListBoxSheet->setCurrentRow(0);
        chooseSheet(RzListBoxSheet->item(0)->text());
    }
}

void TFormNewYYD::chooseSheet(const QString& sheet)
{
    // A sheet choice without an open workbook is ignored.
    if (!workbook_)
        return;
    auto s = workbook_->sheet(sheet);
    if (!s) {
        BitBtnImport->setEnabled(false);
        preview_->setTable({});
        return showError(s.error());
    }
    importSource_ = sheet;
    SourceTable t{s->header, s->rows};
    // When the sheet requires generated numbers, auto-numbering is forced on and locked. Otherwise
    // it is unchecked and left to the user.
    const bool forced = autoNumberForced(t);
    ChBoxAutoNum->setChecked(forced);
    ChBoxAutoNum->setEnabled(!forced);
    preview_->setTable(std::move(t));
    BitBtnImport->setEnabled(true);
}

void TFormNewYYD::BitBtnImportClick()
{
    const QString site = ctx_.core.state().CurrentSiteName;
    // Nothing happens without a current site or a chosen source.
    if (site.isEmpty() || importSource_.isEmpty())
        return;
    // Only entries can be overwritten: an empty site imports without the warning.
    auto hasEntries = siteHasEntries(ctx_.core.data(), site);
    if (!hasEntries)
        return showError(hasEntries.error());
    if (*hasEntries && !ctx_.dialogs.confirm(this, import_text::replaceQuestion(site)))
        return;
    ImportOptions options;
    options.autoNumber = ChBoxAutoNum->isChecked();
    options.middleChinese = middleChineseLookup();
    options.progress = [this](int p) {
        RzProgressStatusXLS->setValue(p);
        // Repainting at once is needed because the import runs on the GUI thread; queued updates
        // would not be drawn until it returns.
        RzProgressStatusXLS->repaint();
    };
    // The preview is detached while thousands of rows are written.
    GridPreview->setUpdatesEnabled(false);
    // The import writes the table held by the preview model, so exactly what was previewed is
    // imported.
    auto r = importWordList(ctx_.core, preview_->table(), options);
    GridPreview->setUpdatesEnabled(true);
    if (!r)
        return showError(r.error());
    ctx_.dialogs.information(this, import_text::kImported);
    accept();
}

} // namespace lirra::sites
