#pragma once
// The new-site window, in one of three modes: create a site (then import its
// word list), import a word list into the current site, or edit the current
// site's speaker data. Modal; freed when it closes.

#include "base/ui/AppContext.h"
#include "sites/SourceTable.h"
#include "workbook/Workbook.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace lirra::sites {

class SourceTableModel;

class TFormNewYYD : public QDialog {
    Q_OBJECT
public:
    enum class Mode { NewSite, Import, SpeakerData };
    enum class Survey { Excel = 0, Characters = 1, Vocabulary = 2 };

    TFormNewYYD(app::AppContext& context, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }

    // Page TabSheet2: site and speaker.
    QLineEdit* EditYYDName = nullptr;
    QComboBox* ComBoxProvince = nullptr;
    QComboBox* ComboxCity = nullptr;
    QComboBox* ComBoxCountry = nullptr;
    QLineEdit* EditTown = nullptr;
    QLineEdit* EditVillage = nullptr;
    QLineEdit* EditFYRName = nullptr;
    QComboBox* ComBoxSex = nullptr;
    QDateEdit* DateTimeBirthday = nullptr;
    QLineEdit* EditTel = nullptr;
    QLineEdit* EditJob = nullptr;
    QLineEdit* EditAddress = nullptr;
    QLineEdit* EditEducation = nullptr;
    QLineEdit* EditUseLanguage = nullptr;
    QPlainTextEdit* MemoNotes = nullptr;
    QCheckBox* ChBoxNonePt = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Page TabSheet1: the word list.
    QButtonGroup* RgrpSelDiaoChaTb = nullptr;
    QLineEdit* RzBtnEditXLS = nullptr;
    QPushButton* BtnChooseXLS = nullptr;
    QGroupBox* GroupSheets = nullptr;
    QListWidget* RzListBoxSheet = nullptr;
    QTableView* GridPreview = nullptr;
    QCheckBox* ChBoxAutoNum = nullptr;
    QProgressBar* RzProgressStatusXLS = nullptr;
    QPushButton* BtnMoreTips = nullptr;
    QPushButton* BitBtnImport = nullptr;
    QPushButton* BtnExit = nullptr;

    QStackedWidget* Pages = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;

    // The actions behind the buttons, callable by tests.
    void BtnOKClick();
    void chooseSurvey(Survey survey);
    void openWorkbook(const QString& path);
    void chooseSheet(const QString& sheet);
    void BitBtnImportClick();

    QString importSource() const { return importSource_; }
    QString countyAreaCode() const { return countyAreaCode_; }

private:
    QWidget* makeSitePage();
    QWidget* makeImportPage();
    void fillFromSite();
    void provinceChanged();
    void cityChanged();
    void countyChanged();
    void showImportPage();
    void showError(const std::string& message);
    void fitRowNumbers();

    app::AppContext& ctx_;
    Mode mode_;
    QString provinceAreaId_, cityAreaId_, countyAreaCode_;
    QString importSource_;
    QString storedBirthday_;       // kept when the stored date cannot be read
    bool birthdayTouched_ = false;
    std::optional<workbook::Workbook> workbook_;
    SourceTableModel* preview_ = nullptr;
};

} // namespace lirra::sites
