#pragma once
// The desktop shell as a service: open a document or link with its default
// program, show a file in the file manager, start a helper program with an
// argument list (never a shell string).

#include <QString>
#include <QStringList>
#include <QUrl>

namespace lirra::app {

class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    // Selects the file in the file manager, or opens its folder when the file
    // manager cannot select.
    virtual bool showInFileManager(const QString& path) = 0;
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

class DesktopShell final : public Shell {
public:
    bool openUrl(const QUrl& url) override;
    bool showInFileManager(const QString& path) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace lirra::app
