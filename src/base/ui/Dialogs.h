#pragma once
// Message boxes and pickers as a service, so that window logic can be driven
// by tests with scripted answers. Boxes carry one of three titles: "提示"
// (information), "警告" (warning), "询问" (question with OK and Cancel).
// Database errors are shown as the engine reports them, in a critical box.

#include <QString>

class QWidget;

namespace lirra::app {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // True for OK.
    virtual bool question(QWidget* parent, const QString& text) = 0;
    // A warning that asks before something is replaced or deleted: "警告",
    // OK and Cancel. True for OK.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Empty when the user cancels.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption) = 0;
};

// The real boxes and pickers.
class QtDialogs final : public Dialogs {
public:
    void information(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption) override;
};

// When the text is blank, shows `message` as information and answers true.
bool WarnIfBlank(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& message);

} // namespace lirra::app
