#pragma once
// Input methods: the installed ones, and switching to one by name.
//
// Linux has no per-field input method; switching is global (per input context
// in Fcitx5). A backend is detected once at start-up:
//   - Fcitx5 over the session D-Bus (org.fcitx.Fcitx5, /controller);
//   - IBus through its `ibus` command (IBus keeps a private bus of its own);
//   - a null backend when neither runs: nothing is installed, the default is "".
// Every call returns within a moment: look-ups are made with a short timeout
// at detection and cached, switching is asynchronous. Switching to an empty or
// unknown name does nothing (the field keeps whatever input method is active).

#include <QString>
#include <QStringList>

#include <memory>

namespace lirra::recording {

class ImeManager {
public:
    virtual ~ImeManager() = default;
    // "fcitx5", "ibus" or "none".
    virtual QString backendName() const = 0;
    // Names of the installed input methods, as the backend names them.
    virtual QStringList list() const = 0;
    // The input method active when the program started ("" when none).
    virtual QString defaultName() const = 0;
    // Switches without waiting; nothing for "" or a name that is not installed.
    virtual void activate(const QString& name) = 0;
};

class NullImeManager final : public ImeManager {
public:
    QString backendName() const override { return QStringLiteral("none"); }
    QStringList list() const override { return {}; }
    QString defaultName() const override { return {}; }
    void activate(const QString&) override {}
};

// How long a look-up made at detection may take before it counts as no answer.
inline constexpr int kImeLookupTimeoutMs = 1500;

std::unique_ptr<ImeManager> makeFcitx5Manager();   // nullptr when Fcitx5 does not answer
std::unique_ptr<ImeManager> makeIBusManager();     // nullptr when IBus does not answer
// Fcitx5, else IBus, else the null backend.
std::unique_ptr<ImeManager> detectImeManager();

// What the input-method window says when there is nothing to choose from:
// which frameworks were looked for and how to install one (Chinese text for
// the window). "" when some input method is installed.
QString missingInputMethodHint(const ImeManager& manager);

// Parses `ibus list-engine` output (with or without --name-only) into engine names.
QStringList parseIBusEngineList(const QString& output);

} // namespace lirra::recording
