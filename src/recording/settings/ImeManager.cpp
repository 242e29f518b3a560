/*
 * Finds which input-method framework answers and wraps it behind ImeManager: Fcitx5 is asked over
 * the session D-Bus, and IBus through its `ibus` command run as a child process. Each factory
 * makes its look-ups once, each bounded by kImeLookupTimeoutMs, and hands the installed names and
 * the current name to a manager that only caches them, so list() and defaultName() never reach the
 * framework again. activate() checks a name against that cache and then starts a switch it does
 * not wait for. detectImeManager tries Fcitx5, then IBus, then the null manager.
 */
#include "recording/settings/ImeManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace lirra::recording {

namespace {

const QString kFcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString kFcitxPath = QStringLiteral("/controller");
const QString kFcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");

// Every Fcitx5 request goes to the same service, object path and interface; only the method name
// changes.
QDBusMessage fcitxCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kFcitxService, kFcitxPath, kFcitxInterface, method);
}

class Fcitx5Manager final : public ImeManager {
public:
    Fcitx5Manager(QStringList names, QString current) : names_(std::move(names)), default_(std::move(current)) {}
    QString backendName() const override { return QStringLiteral("fcitx5"); }
    QStringList list() const override { return names_; }
    QString defaultName() const override { return default_; }
    void activate(const QString& name) override
    {
        // Names outside the list cached at detection are ignored, so a stale or mistyped setting
        // never reaches the bus; the asynchronous reply is neither awaited nor checked.
        if (name.isEmpty() || !names_.contains(name))
            return;
        QDBusMessage m = fcitxCall(QStringLiteral("SetCurrentIM"));
        m << name;
        QDBusConnection::sessionBus().asyncCall(m, kImeLookupTimeoutMs);
    }

private:
    QStringList names_;
    QString default_;
};

// Runs `ibus args...` and answers its output; empty optional-like flag on failure.
bool runIBus(const QStringList& args, QString* output)
{
    QProcess p;
    p.start(QStringLiteral("ibus"), args, QIODevice::ReadOnly);
    // Each of the two waits has its own timeout, so a hung command costs at most twice
    // kImeLookupTimeoutMs; it is then killed and given 200 ms to exit before false is returned.
    if (!p.waitForStarted(kImeLookupTimeoutMs) || !p.waitForFinished(kImeLookupTimeoutMs)) {
        p.kill();
        p.waitForFinished(200);
        return false;
    }
    // A crash or a non-zero exit counts as failure even when output was produced; *output is
    // written only on success.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *output = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

class IBusManager final : public ImeManager {
public:
    IBusManager(QStringList names, QString current) : names_(std::move(names)), default_(std::move(current)) {}
    QString backendName() const override { return QStringLiteral("ibus"); }
    QStringList list() const override { return names_; }
    QString defaultName() const override { return default_; }
    void activate(const QString& name) override
    {
        if (name.isEmpty() || !names_.contains(name))
            return;
        // An argument list, never a shell string; not waited for.
        QProcess::startDetached(QStringLiteral("ibus"), {QStringLiteral("engine"), name});
    }

private:
    QStringList names_;
    QString default_;
};

} // namespace

std::unique_ptr<ImeManager> makeFcitx5Manager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return nullptr;
    // isServiceRegistered is itself a bus call; an invalid reply, from an error or a timeout, is
    // treated like an absent service.
    const auto registered = bus.interface()->isServiceRegistered(kFcitxService);
    if (!registered.isValid() || !registered.value())
        return nullptr;
    const QDBusMessage reply = bus.call(fcitxCall(QStringLiteral("AvailableInputMethods")), QDBus::Block,
                                        kImeLookupTimeoutMs);
    // An error reply, a timeout or a reply without arguments gives no Fcitx5 manager, so detection
    // moves on to IBus.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    // a(ssssssb): unique name, name, native name, icon, label, language, configurable.
    QStringList names;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString unique, name, native, icon, label, lang;
        bool configurable = false;
        arg.beginStructure();
        // All seven fields are read in order to step through the structure, but only the unique
        // name is kept, because it is the name that activate later sends to SetCurrentIM.
        arg >> unique >> name >> native >> icon >> label >> lang >> configurable;
        arg.endStructure();
        names << unique;
    }
    arg.endArray();
    QString current;
    const QDBusMessage cur = bus.call(fcitxCall(QStringLiteral("CurrentInputMethod")), QDBus::Block,
                                      kImeLookupTimeoutMs);
    // The current input method is optional: if this call fails, the manager is still built, with
    // an empty default.
    if (cur.type() == QDBusMessage::ReplyMessage && !cur.arguments().isEmpty())
        current = cur.arguments().constFirst().toString();
    return std::make_unique<Fcitx5Manager>(names, current);
}

QStringList parseIBusEngineList(const QString& output)
{
    QStringList names;
    const QStringList lines = output.split(QLatin1Char('\n'));
    // The full listing indents engines under (translated) language headings.
    const bool grouped = std::any_of(lines.cbegin(), lines.cend(), [](const QString& l) {
        return l.startsWith(QLatin1Char(' ')) || l.startsWith(QLatin1Char('\t'));
    });
    for (const QString& raw : lines) {
        if (grouped && !(raw.startsWith(QLatin1Char(' ')) || raw.startsWith(QLatin1Char('\t'))))
            continue;
        QString line = raw.trimmed();   // command output, not survey data
        if (line.isEmpty())
            continue;
        // Text after the first " - " is a description; a line without that separator is taken
        // whole as the name.
        const int dash = line.indexOf(QStringLiteral(" - "));
        if (dash >= 0)
            line = line.left(dash).trimmed();
        if (!line.isEmpty() && !names.contains(line))
            names << line;
    }
    return names;
}

std::unique_ptr<ImeManager> makeIBusManager()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ibus")).isEmpty())
        return nullptr;
    QString current;
    if (!runIBus({QStringLiteral("engine")}, &current))   // fails when the daemon is not running
        return nullptr;
    QString listing;
    if (!runIBus({QStringLiteral("list-engine")}, &listing))
        return nullptr;
    // The engine output is trimmed so that a trailing newline does not become part of the default
    // name.
    return std::make_unique<IBusManager>(parseIBusEngineList(listing), current.trimmed());
}

std::unique_ptr<ImeManager> detectImeManager()
{
    // Fcitx5 wins when both frameworks run; the result is never null, so callers need no null
    // check.
    if (auto m = makeFcitx5Manager())
        return m;
    if (auto m = makeIBusManager())
        return m;
    return std::make_unique<NullImeManager>();
}

QString missingInputMethodHint(const ImeManager& manager)
{
    // Any installed input method means there is nothing to advise, and the empty string tells the
    // window so.
    if (!manager.list().isEmpty())
        return {};
    const QString install = QStringLiteral(
        "  Fcitx5：sudo apt install fcitx5 fcitx5-chinese-addons fcitx5-table-ipa-x-sampa\n"
        "  IBus：sudo apt install ibus ibus-libpinyin ibus-table-ipa-x-sampa\n"
        "（ipa-x-sampa 为国际音标输入法。）安装后在系统设置中把它设为输入法框架，重新登录，再重启本程序。\n"
        "没有输入法时各输入框照常可用，只是不会按字段自动切换输入法。");
    const QString backend = manager.backendName();
    if (backend == QLatin1String("none"))
        return QStringLiteral("没有找到输入法：本程序查找了 Fcitx5（会话 D-Bus 上的 org.fcitx.Fcitx5）"
                              "和 IBus（ibus 命令），两者都没有运行。请安装其中一种，例如：\n")
            + install;
    // A running framework with no input methods is named by its display name; an unrecognised
    // backend name is shown as it stands.
    const QString name = backend == QLatin1String("fcitx5") ? QStringLiteral("Fcitx5")
        : backend == QLatin1String("ibus")                  ? QStringLiteral("IBus")
                                                            : backend;
    return QStringLiteral("%1 正在运行，但其中没有任何输入法。请在 %1 的设置中添加输入法；"
                          "若还没有中文或国际音标输入法，可以安装：\n")
               .arg(name)
        + install;
}

} // namespace lirra::recording
