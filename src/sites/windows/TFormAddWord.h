#pragma once
// Inserts a new entry after the current entry of the recording window.

#include "base/ui/AppContext.h"
#include "sites/AddEntry.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lirra::sites {

class TFormAddWord : public QDialog {
    Q_OBJECT
public:
    // `currentId` is the entry the new one follows.
    TFormAddWord(app::AppContext& context, qint64 currentId, QWidget* parent = nullptr);

    QLabel* labelLastZX = nullptr;
    QPlainTextEdit* MemoLastNotes = nullptr;
    QLineEdit* EditNewZX = nullptr;
    QPlainTextEdit* MemoNewNotes = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
    // The entry made by "确 定"; empty until then.
    const std::optional<AddedEntry>& added() const { return added_; }

private:
    app::AppContext& ctx_;
    qint64 currentId_;
    std::optional<AddedEntry> added_;
};

} // namespace lirra::sites
