#pragma once
// "输入法设定": one installed input method for each kind of typing. Created
// hidden at start-up (it loads the stored choice, and on the first start shows
// itself), shown modally from the recording window's "输入法设定".

#include "base/ui/AppContext.h"
#include "recording/settings/InputMethods.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace lirra::recording {

class TFormSetIME : public QDialog {
    Q_OBJECT
public:
    // Fills the lists and loads IMEName; on the first start stores the default.
    explicit TFormSetIME(app::AppContext& context, InputMethods& methods = InputMethods::program(),
                         QWidget* parent = nullptr);
    ~TFormSetIME() override;

    // True when this creation found no stored input methods (the first start).
    bool firstStart() const { return firstStart_; }

    QComboBox* ComboBoxChIme = nullptr;
    QComboBox* ComboBoxIPAIme = nullptr;
    QComboBox* ComboBoxNationIme = nullptr;
    QLabel* LabelNoIme = nullptr;   // shown only when no input method is installed

    // A list's choice, as when the user picks an item.
    void choose(ImeKind kind, const QString& name);

    // The window created at start-up, if any (it unregisters itself when freed).
    static TFormSetIME* programWindow();
    static void setProgramWindow(TFormSetIME* window);

private:
    void selectNames();

    app::AppContext& ctx_;
    InputMethods& methods_;
    bool firstStart_ = false;
};

// Shows the start-up window modally, creating one when it is missing.
void showImeSettings(app::AppContext& context, QWidget* parent);

} // namespace lirra::recording
