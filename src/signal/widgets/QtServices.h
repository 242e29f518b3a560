#pragma once
// The Qt stand-ins for the signal library's services: a poster that turns
// "run this on the UI thread" into a posted event to a QObject (the update
// list's ticker and the recorder's capture thread post through it), and a
// vertical-blank wait that sleeps to the next refresh of the primary screen.

#include "signal/core/Services.h"

#include <QEvent>
#include <QObject>

namespace lirra::sig {

// Posted functions run on the thread of this object (the GUI thread).
// Events still queued when it is destroyed are dropped with it.
class TEventPoster final : public QObject, public IPoster {
public:
    explicit TEventPoster(QObject* parent = nullptr) : QObject(parent) {}
    void post(std::function<void()> fn) override;
    static QEvent::Type EventType();

protected:
    bool event(QEvent* e) override;
};

// Sleeps until the next multiple of the refresh period of the primary screen
// (60 Hz when none is known). Never busy-waits.
class TRefreshVBlank final : public IVBlank {
public:
    TRefreshVBlank();   // reads the refresh rate: construct on the GUI thread
    void WaitForVerticalBlank() override;
    double PeriodNs() const { return period_ns; }

private:
    double period_ns = 1e9 / 60.0;
};

// The one vertical-blank service of the process.
IVBlank* SharedVBlank();

} // namespace lirra::sig
