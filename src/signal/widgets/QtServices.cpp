/*
 * Runs posted functions on the GUI thread by wrapping each one in a custom event that the poster's
 * own event handler unpacks and calls. It also paces callers to the primary screen's refresh by
 * sleeping until the next whole multiple of the refresh period on the steady clock, measured from
 * the clock's epoch.
 */
#include "signal/widgets/QtServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cmath>
#include <thread>

namespace lirra::sig {

namespace {

class FnEvent final : public QEvent {
public:
    explicit FnEvent(std::function<void()> f) : QEvent(TEventPoster::EventType()), fn(std::move(f)) {}
    std::function<void()> fn;
};

} // namespace

QEvent::Type TEventPoster::EventType()
{
    // The event type is registered once per process, on the first call, and the same value is
    // returned afterwards.
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

void TEventPoster::post(std::function<void()> fn)
{
    QCoreApplication::postEvent(this, new FnEvent(std::move(fn)));
}

bool TEventPoster::event(QEvent* e)
{
    if (e->type() == EventType()) {
        // An empty function is consumed without a call, and the event still counts as handled.
        if (auto& fn = static_cast<FnEvent*>(e)->fn)
            fn();
        return true;
    }
    return QObject::event(e);
}

TRefreshVBlank::TRefreshVBlank()
{
    // Without a GUI application or a primary screen, and for rates outside 10 to 1000 Hz, the 60
    // Hz default stays.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const double hz = s->refreshRate();
            if (hz >= 10.0 && hz <= 1000.0)
                period_ns = 1e9 / hz;
        }
    }
}

void TRefreshVBlank::WaitForVerticalBlank()
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    // The +1 moves a time exactly on a boundary to the next one: with period 16,666,667 ns and now
    // 33,333,334, the quotient is just above 2, so the ceiling gives 3 and the sleep ends at
    // 50,000,001 ns.
    const double next = std::ceil((static_cast<double>(now) + 1.0) / period_ns) * period_ns;
    std::this_thread::sleep_until(steady_clock::time_point(nanoseconds(static_cast<int64_t>(next))));
}

IVBlank* SharedVBlank()
{
    // It is created on the first call, and its constructor reads the screen, so that first call
    // must come from the GUI thread.
    static TRefreshVBlank vblank;
    return &vblank;
}

} // namespace lirra::sig
