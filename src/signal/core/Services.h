#pragma once
// Small services through which the Qt-free signal library reaches the world:
// a clock and a way to run work later on the UI thread. The Qt layer posts an
// event for IPoster; tests and the command line drain a QueuedPoster by hand.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace lirra::sig {

// Monotonic time in nanoseconds. May be read from any thread.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t nowNs() const = 0;
};

class SteadyClock final : public IClock {
public:
    int64_t nowNs() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// Waits for the display's next refresh; cursor updates pace themselves with it.
class IVBlank {
public:
    virtual ~IVBlank() = default;
    virtual void WaitForVerticalBlank() = 0;
};

// Runs a function later on the UI thread. post() may be called from any
// thread; the function runs on the thread that owns the poster. A posted
// function must check that what it refers to still exists (the library's
// own posts carry a weak token for that). In Qt, a QObject living on the UI
// thread serves as receiver; Qt drops what is pending when it is deleted:
//
//     void post(std::function<void()> fn) override
//     { QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection); }
class IPoster {
public:
    virtual ~IPoster() = default;
    virtual void post(std::function<void()> fn) = 0;
};

// A poster whose queue the owner drains with runPending(): for tests and
// for the command line, which have no event loop.
class QueuedPoster final : public IPoster {
public:
    void post(std::function<void()> fn) override
    {
        std::lock_guard lock(m_);
        q_.push_back(std::move(fn));
    }
    // Runs what was queued before the call; returns how many ran.
    int runPending()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_);
            batch.swap(q_);
        }
        for (auto& f : batch)
            f();
        return static_cast<int>(batch.size());
    }
    size_t pending() const
    {
        std::lock_guard lock(m_);
        return q_.size();
    }

private:
    mutable std::mutex m_;
    std::deque<std::function<void()>> q_;
};

} // namespace lirra::sig
