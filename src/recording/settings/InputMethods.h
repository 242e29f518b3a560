#pragma once
// The three input-method names every text field follows, and the rule that
// applies them on focus.
//
// errlog.IMEName holds Chinese + "+" + IPA + "+" + minority script. The split
// is at the first "+" and then the first "+" of the rest; a missing "+" leaves
// the leading names empty ("A" -> "", "", "A"; "A+B" -> "A", "", "B").
//
// One InputMethods object serves the whole program (program()); the program
// installs the detected backend at start-up, tests install a scripted one.
//
//     bindIme(EditPH, [] { return ImeKind::Ipa; });   // switches on every focus

#include "common/Result.h"
#include "recording/settings/ImeManager.h"
#include "store/Unit_DataModelAllUse.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace lirra::recording {

enum class ImeKind { Chinese, Ipa, Nation };

struct ImeNames {
    QString ChineseImeName;
    QString IpaImeName;
    QString NationImeName;
    bool operator==(const ImeNames&) const = default;
};

ImeNames splitImeName(const QString& stored);
QString joinImeName(const ImeNames& names);

class InputMethods {
public:
    static InputMethods& program();

    void setManager(std::unique_ptr<ImeManager> manager);
    ImeManager& manager() { return *manager_; }

    const ImeNames& names() const { return names_; }
    QString nameFor(ImeKind kind) const;
    // Switches to the input method of the kind (nothing for an empty name).
    void apply(ImeKind kind);

    // Reads IMEName. When it is blank, stores default+default+default and
    // answers true: this is the first start, and the window is to be shown.
    Result<bool> load(store::TDataModuleAllUse& data);
    // One list's choice: the name changes and IMEName is written at once.
    Result<void> choose(store::TDataModuleAllUse& data, ImeKind kind, const QString& name);

private:
    std::unique_ptr<ImeManager> manager_ = std::make_unique<NullImeManager>();
    ImeNames names_;
};

// Makes the field switch to the input method of `kind()` whenever it gets the
// focus. The kind is asked each time, so a field can follow a mode (the
// search field follows its search kind). The filter belongs to the field.
void bindIme(QObject* field, std::function<ImeKind()> kind, InputMethods& methods = InputMethods::program());

} // namespace lirra::recording
