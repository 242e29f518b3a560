#pragma once
// One window to delete or to rename a site, told apart by its mode.

#include "base/ui/AppContext.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lirra::sites {

class TFormDeletYYD : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Delete, Rename };
    TFormDeletYYD(app::AppContext& context, Mode mode, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* LabelYYDOldName = nullptr;
    QLabel* LabelYYDNewName = nullptr;
    QLineEdit* EditYYDNewName = nullptr;
    QListWidget* ListBoxYYD = nullptr;
    QPushButton* BtnDelOK = nullptr;
    QPushButton* BtnDelCancel = nullptr;

    void BtnDelOKClick();

private:
    void deleteSelected(const QString& site);
    void renameSelected(const QString& site);

    app::AppContext& ctx_;
    Mode mode_;
};

} // namespace lirra::sites
