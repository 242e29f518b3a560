#pragma once
// The update list: incremental work of many clients, run round-robin on the
// UI thread, one bounded slice per turn.
//
// A client schedules itself with SetUpdate(client, id) and gets
// UpdateEvent(id) once per round until it calls EndUpdate(client, id). Turns
// come from a ticker thread: while the list is bound to a poster, the ticker
// waits on an auto-reset event (at most one second) and posts a call of
// UpdateCmd to the UI thread. UpdateCmd serves one entry and wakes the ticker
// again, so a busy list turns as fast as the UI thread allows and an idle list
// ticks once a second. Clients are not counted: a client must end its updates
// before it dies.
//
//     TUpdList upd;
//     upd.Set_upd_wH(&poster);      // starts the ticker
//     upd.SetUpdate(&client, 1001); // client.UpdateEvent(1001) on each round
//     ...
//     upd.EndUpdate(&client, 1001);
//     upd.Set_upd_wH(nullptr);      // joins the ticker (at most one wait period)

#include "signal/core/Services.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::sig {

class EUpdateEvent {
public:
    virtual ~EUpdateEvent() = default;
    virtual void UpdateEvent(int id) { (void)id; }
};

class IUpdList {
public:
    virtual ~IUpdList() = default;
    virtual void UpdateCmd() = 0;
};

// An auto-reset event: set() wakes one wait, which clears it.
class AutoResetEvent {
public:
    void set();
    // Waits until set or the timeout; answers whether it was set.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool flag_ = false;
};

class TUpdList final : public IUpdList {
public:
    static constexpr int kMaxEntries = 64;
    static constexpr std::chrono::milliseconds kTickPeriod{1000};

    TUpdList();
    ~TUpdList() override;   // unbinds
    TUpdList(const TUpdList&) = delete;
    TUpdList& operator=(const TUpdList&) = delete;

    void SetUpdate(EUpdateEvent* updI, int id);
    void EndUpdate(EUpdateEvent* updI, int id);
    // Entry ix (1-based); false outside 1..nSMsg.
    bool GetUpdate(EUpdateEvent*& updI, int& id, int ix) const;
    int Get_nUpdate() const { return static_cast<int>(lSMsg.size()); }
    // Binds the list to the poster that runs its turns (nullptr unbinds and joins the ticker).
    void Set_upd_wH(IPoster* poster);
    IPoster* Get_upd_wH() const;
    // One turn: the next entry in round-robin order gets UpdateEvent.
    void UpdateCmd() override;

private:
    struct Entry {
        EUpdateEvent* client;
        int id;
    };
    void Ticker();

    std::vector<Entry> lSMsg;     // nSMsg = size
    int iSMsg = 0;                // entry served last, 1-based; 0 before the first
    bool in_update = false;       // a client's slice may run a nested event loop

    mutable std::mutex bind_m;    // guards upd_wH against the ticker
    IPoster* upd_wH = nullptr;
    std::thread upd_threadH;
    std::unique_ptr<AutoResetEvent> upd_nextH;
    // Posted turns hold a weak token, so a turn arriving after the list is gone does nothing.
    std::shared_ptr<TUpdList*> alive;
};

} // namespace lirra::sig
