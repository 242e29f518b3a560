/*
 * Serves registered update clients one at a time on the UI thread. A ticker thread, started when a
 * poster is bound, wakes every tick period or when signalled and posts UpdateCmd, which calls the
 * next entry's UpdateEvent in round-robin order and signals the ticker again. bind_m guards the
 * poster and the event; the posted closure holds a weak token, so it does nothing once the list is
 * destroyed.
 */
#include "signal/core/UpdList.h"

#include <cassert>

namespace lirra::sig {

void AutoResetEvent::set()
{
    {
        std::lock_guard lock(m_);
        flag_ = true;
    }
    cv_.notify_one();
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_);
    const bool got = cv_.wait_for(lock, timeout, [this] { return flag_; });
    // Clearing after either outcome lets each set wake at most one wait; a set with no waiter
    // stays pending for the next one.
    flag_ = false;
    return got;
}

TUpdList::TUpdList() : alive(std::make_shared<TUpdList*>(this)) {}

TUpdList::~TUpdList()
{
    Set_upd_wH(nullptr);
}

void TUpdList::SetUpdate(EUpdateEvent* updI, int id)
{
    // Past kMaxEntries a registration is dropped without notice.
    if (static_cast<int>(lSMsg.size()) >= kMaxEntries)
        return;
    lSMsg.push_back({updI, id});
    std::lock_guard lock(bind_m);
    // Wakes the ticker only when the list goes from empty to one entry.
    if (upd_wH && lSMsg.size() == 1 && upd_nextH)
        upd_nextH->set();
}

void TUpdList::EndUpdate(EUpdateEvent* updI, int id)
{
    for (size_t i = 0; i < lSMsg.size(); ++i) {
        if (lSMsg[i].client == updI && lSMsg[i].id == id) {
            lSMsg.erase(lSMsg.begin() + static_cast<std::ptrdiff_t>(i));
            // Keep the round robin on the entry that followed the removed one.
            if (static_cast<int>(i) + 1 <= iSMsg)
                --iSMsg;
            return;
        }
    }
}

bool TUpdList::GetUpdate(EUpdateEvent*& updI, int& id, int ix) const
{
    if (ix < 1 || ix > static_cast<int>(lSMsg.size())) {
        updI = nullptr;
        id = 0;
        return false;
    }
    updI = lSMsg[ix - 1].client;
    id = lSMsg[ix - 1].id;
    return true;
}

IPoster* TUpdList::Get_upd_wH() const
{
    std::lock_guard lock(bind_m);
    return upd_wH;
}

void TUpdList::Set_upd_wH(IPoster* poster)
{
    std::unique_lock lock(bind_m);
    if (poster) {
        const bool was_bound = upd_wH != nullptr;
        upd_wH = poster;
        // Binding another poster while bound only swaps the pointer; the thread and event are
        // created once.
        if (!was_bound) {
            upd_nextH = std::make_unique<AutoResetEvent>();
            upd_threadH = std::thread(&TUpdList::Ticker, this);
            if (!lSMsg.empty())
                upd_nextH->set();
        }
        return;
    }
    if (!upd_wH)
        return;
    upd_wH = nullptr;
    upd_nextH->set();
    // The lock is released so the ticker can take bind_m, see the null poster and exit before
    // join.
    lock.unlock();
    upd_threadH.join();
    lock.lock();
    upd_nextH.reset();
}

void TUpdList::Ticker()
{
    std::weak_ptr<TUpdList*> token = alive;
    AutoResetEvent* next = upd_nextH.get();
    for (;;) {
        {
            std::lock_guard lock(bind_m);
            if (!upd_wH)
                return;
        }
        next->waitFor(kTickPeriod);
        std::this_thread::yield();
        std::this_thread::yield();
        std::lock_guard lock(bind_m);
        if (!upd_wH)
            return;
        upd_wH->post([token] {
            if (auto p = token.lock())
                (*p)->UpdateCmd();
        });
    }
}

void TUpdList::UpdateCmd()
{
    if (in_update || lSMsg.empty())
        return;
    const int n = static_cast<int>(lSMsg.size());
    // iSMsg is the 1-based index of the last entry served and wraps to 1 past the end.
    iSMsg = iSMsg >= n ? 1 : iSMsg + 1;
    const Entry e = lSMsg[iSMsg - 1];
    // in_update stops a nested UpdateCmd, run from within UpdateEvent, from serving another entry.
    in_update = true;
    e.client->UpdateEvent(e.id);
    in_update = false;
    std::lock_guard lock(bind_m);
    // Signalling right after a call starts the next tick at once instead of after a full period.
    if (upd_wH && upd_nextH)
        upd_nextH->set();
}

} // namespace lirra::sig
