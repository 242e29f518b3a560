#pragma once
// The replace window of the segmentation check window ("整体替换"): a search
// text and its replacement, both typed with the IPA input method. "全部替换"
// hands them to the owner (which replaces in every listed transcription); the
// window stays open until "取  消".

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace lirra::phonology {

class TFormReplace final : public QDialog {
    Q_OBJECT
public:
    explicit TFormReplace(QWidget* parent = nullptr);

    QLineEdit* EditOld = nullptr;
    QLineEdit* EditNew = nullptr;
    QPushButton* BtnReplaceAll = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Run by "全部替换" with the search text and its replacement.
    std::function<void(const QString& search, const QString& replacement)> onReplaceAll;
};

} // namespace lirra::phonology
