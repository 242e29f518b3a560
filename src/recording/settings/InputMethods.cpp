/*
 * Keeps the three per-kind input-method names, stores them as one '+'-joined settings value, and
 * switches the backend when a bound field gains focus. load() fills the names from settings or
 * from the backend's default, choose() changes one name and rewrites the value, and each focus
 * event on a bound field calls apply() for the kind the field asks for at that moment.
 */
#include "recording/settings/InputMethods.h"

#include "base/comm/Unit_Comm.h"

#include <QEvent>

namespace lirra::recording {

namespace {
const QString kColumn = QStringLiteral("IMEName");
const QChar kPlus = QLatin1Char('+');

class ImeFocusFilter final : public QObject {
public:
    // The filter is parented to the field, so it is deleted with the field; `methods` is held by
    // reference and must outlive the field.
    ImeFocusFilter(QObject* field, std::function<ImeKind()> kind, InputMethods& methods)
        : QObject(field), kind_(std::move(kind)), methods_(methods)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            methods_.apply(kind_());
        // Delegating to the base class lets the focus event through unchanged, so the field still
        // receives focus.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<ImeKind()> kind_;
    InputMethods& methods_;
};
} // namespace

ImeNames splitImeName(const QString& stored)
{
    ImeNames n;
    QString rest = stored;
    // Example: "A+B+C+D" gives "A", "B" and "C+D", because only the first two '+' split.
    if (const int p = rest.indexOf(kPlus); p >= 0) {
        n.ChineseImeName = rest.left(p);
        rest = rest.mid(p + 1);
    }
    if (const int p = rest.indexOf(kPlus); p >= 0) {
        n.IpaImeName = rest.left(p);
        rest = rest.mid(p + 1);
    }
    n.NationImeName = rest;
    return n;
}

QString joinImeName(const ImeNames& n)
{
    // Both separators are always written, so {"", "", "A"} becomes "++A"; splitting returns the
    // same names only when the first two names contain no '+'.
    return n.ChineseImeName + kPlus + n.IpaImeName + kPlus + n.NationImeName;
}

InputMethods& InputMethods::program()
{
    static InputMethods methods;
    return methods;
}

void InputMethods::setManager(std::unique_ptr<ImeManager> manager)
{
    // A null manager is replaced by NullImeManager, so manager() and apply() never dereference
    // null.
    manager_ = manager ? std::move(manager) : std::make_unique<NullImeManager>();
}

QString InputMethods::nameFor(ImeKind kind) const
{
    switch (kind) {
    case ImeKind::Chinese: return names_.ChineseImeName;
    case ImeKind::Ipa: return names_.IpaImeName;
    case ImeKind::Nation: return names_.NationImeName;
    }
    return {};
}

void InputMethods::apply(ImeKind kind)
{
    manager_->activate(nameFor(kind));
}

Result<bool> InputMethods::load(store::TDataModuleAllUse& data)
{
    auto stored = data.settingsValue(kColumn);
    if (!stored)
        return fail(stored.error());
    const QString text = comm::trimBlanks(*stored);
    if (!text.isEmpty()) {
        names_ = splitImeName(text);
        return false;
    }
    const QString d = manager_->defaultName();
    names_ = ImeNames{d, d, d};
    if (auto r = data.setSettingsValue(kColumn, joinImeName(names_)); !r)
        return fail(r.error());
    return true;
}

Result<void> InputMethods::choose(store::TDataModuleAllUse& data, ImeKind kind, const QString& name)
{
    switch (kind) {
    case ImeKind::Chinese: names_.ChineseImeName = name; break;
    case ImeKind::Ipa: names_.IpaImeName = name; break;
    case ImeKind::Nation: names_.NationImeName = name; break;
    }
    return data.setSettingsValue(kColumn, joinImeName(names_));
}

void bindIme(QObject* field, std::function<ImeKind()> kind, InputMethods& methods)
{
    field->installEventFilter(new ImeFocusFilter(field, std::move(kind), methods));
}

} // namespace lirra::recording
