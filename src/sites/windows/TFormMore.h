#pragma once
// The data-management window: exporting the word lists of chosen sites to
// workbooks, cleaning up the database, and converting the sites of an older
// database. Thin over WordListExport, DatabaseCleanup and SiteConversion.

#include "base/ui/AppContext.h"
#include "sites/OldDatabase.h"
#include "sites/PhonologicalDescription.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace lirra::sites {

class MovePair;

class TFormMore : public QDialog {
    Q_OBJECT
public:
    explicit TFormMore(app::AppContext& context, QWidget* parent = nullptr);
    ~TFormMore() override;

    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet4 = nullptr;   // "导出词表", shown first
    QWidget* TabSheet3 = nullptr;   // "数据库垃圾清理"
    QWidget* TabSheet5 = nullptr;   // "新-旧版数据库转换"

    QListWidget* ListBoxYYD = nullptr;
    QListWidget* ListBoxExportYYD = nullptr;
    QToolButton* SpeedBtnAddOne = nullptr;
    QToolButton* SpeedBtnAddAll = nullptr;
    QToolButton* SpeedBtnRemoveOne = nullptr;
    QToolButton* SpeedBtnRemoveAll = nullptr;
    QLineEdit* BtnEditExpPath = nullptr;
    QToolButton* BtnEditExpPathButton = nullptr;
    QPushButton* BtnExportExcel = nullptr;
    QPushButton* BtnDescription = nullptr;
    QPushButton* BtnSurveyTable = nullptr;
    QPushButton* BtnCancelExport = nullptr;

    QPushButton* BtnCleanUp = nullptr;

    QLineEdit* BtnEditOld = nullptr;
    QToolButton* BtnEditOldButton = nullptr;
    QListWidget* ListBoxYYDOld = nullptr;
    QListWidget* ListBoxOld_New = nullptr;
    QToolButton* SpdBtnAddOne = nullptr;
    QToolButton* SpdBtnAddAll = nullptr;
    QToolButton* SpdBtnRemoveOne = nullptr;
    QToolButton* SpdBtnRemoveAll = nullptr;
    QPushButton* BtnConvert = nullptr;
    QPushButton* BtnCancelConvert = nullptr;

    // The chosen old database names its register columns the first release's way.
    bool OldRegistryShortNames = false;

    MovePair& exportPair() { return *exportPair_; }
    MovePair& conversionPair() { return *conversionPair_; }

    // "切分 声韵调" of the main window, handed in by the launcher: segments
    // the current site (offered when a document's site is not segmented).
    std::function<void()> segmentCurrentSite;

    // A document written for each site of the export list.
    struct SiteDocument {
        QString (*progressText)(const QString& site);   // shown when the site's turn comes
        QString (*fileName)(const QString& site);       // under the program folder
        // Writes the site's document to the file; its error is shown and ends the run.
        std::function<Result<void>(const QString& site, const QString& file, const DocumentProgress& progress)> write;
        QString doneQuestion;                            // asked after the last site
    };
    // The run of a document button: every site of the export list in order,
    // with the progress window; a site without syllable table stops it (the
    // current site is offered to be segmented); at the end the folder may be
    // opened with the last document selected, and the window closes.
    void writeSiteDocuments(const SiteDocument& document);

    void BtnEditExpPathButtonClick();
    void BtnExportExcelClick();
    void BtnDescriptionClick();   // "生成标准描写文章"
    void BtnSurveyTableClick();   // "生成调查字表"
    void BtnCleanUpClick();
    // Opens a chosen old database (a test passes the file; the button asks for it).
    void openOldDatabase(const QString& file);
    void BtnConvertClick();

private:
    QWidget* buildExportPage();
    QWidget* buildCleanupPage();
    QWidget* buildConversionPage();

    app::AppContext& ctx_;
    MovePair* exportPair_ = nullptr;
    MovePair* conversionPair_ = nullptr;
    std::unique_ptr<OldDatabase> old_;
};

} // namespace lirra::sites
