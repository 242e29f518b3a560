#pragma once
// The data-management window: exporting the word lists of chosen sites to
// workbooks, cleaning up the database, and converting the sites of an older
// database. Thin over WordListExport, DatabaseCleanup and SiteConversion.

#include "base/ui/AppContext.h"
#include "sites/OldDatabase.h"

#include <QDialog>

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

    void BtnEditExpPathButtonClick();
    void BtnExportExcelClick();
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
