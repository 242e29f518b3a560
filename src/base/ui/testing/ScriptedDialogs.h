#pragma once
// Test stand-ins for the desktop services: every box is recorded with its
// title, questions and pickers answer from a script, and the shell records
// what it was asked to open or start.

#include "base/ui/Dialogs.h"
#include "base/ui/Shell.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace lirra::testing {

class ScriptedDialogs final : public app::Dialogs {
public:
    QList<QPair<QString, QString>> shown;   // (title, text) in order
    QList<bool> answers;                    // next question answers; OK when empty
    QStringList files;                      // next picker answers; cancel when empty

    void information(QWidget*, const QString& text) override { shown.append({QStringLiteral("提示"), text}); }
    void warning(QWidget*, const QString& text) override { shown.append({QStringLiteral("警告"), text}); }
    bool question(QWidget*, const QString& text) override
    {
        shown.append({QStringLiteral("询问"), text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    bool confirm(QWidget*, const QString& text) override
    {
        shown.append({QStringLiteral("警告"), text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    void error(QWidget*, const QString& text) override { shown.append({QStringLiteral("错误"), text}); }
    QString openFile(QWidget*, const QString&, const QString&) override { return next(); }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return next(); }
    QString chooseFolder(QWidget*, const QString&) override { return next(); }

    QStringList texts() const
    {
        QStringList t;
        for (const auto& s : shown)
            t << s.second;
        return t;
    }

private:
    QString next() { return files.isEmpty() ? QString() : files.takeFirst(); }
};

class RecordingShell final : public app::Shell {
public:
    QList<QUrl> opened;
    QStringList shownFiles;
    QList<QPair<QString, QStringList>> started;
    bool succeed = true;

    bool openUrl(const QUrl& url) override { opened << url; return succeed; }
    bool showInFileManager(const QString& path) override { shownFiles << path; return succeed; }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        return succeed;
    }
};

} // namespace lirra::testing
