#pragma once
// The signal library's own counted base class and the smart pointer that
// holds it. Every interface of the library derives from IUnknown; whoever
// stores an interface holds a Ref, which takes a reference on the way in and
// gives it back on the way out. Counts are atomic because a capture thread
// may hold an image while the UI thread drops its own reference.

#include <atomic>
#include <cstdint>
#include <utility>

namespace lirra::sig {

inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

class IUnknown {
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    // Returns the new count.
    int32_t AddRef() { return ref_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    // Returns the new count; frees the object when it falls to 0 or below.
    int32_t Release()
    {
        const int32_t n = ref_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n <= 0)
            delete this;
        return n;
    }

    // The library has one interface per class: there is never another to hand out.
    int32_t QueryInterface(void** out)
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }

    int32_t RefCount() const { return ref_count.load(std::memory_order_relaxed); }

protected:
    virtual ~IUnknown() = default;

private:
    std::atomic<int32_t> ref_count{0};
};

// Intrusive counted pointer. Ref<T>(new T) leaves the count at 1.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) { if (p_) p_->AddRef(); }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() { if (p_) p_->Release(); }

    Ref& operator=(const Ref& o) { Ref(o).swap(*this); return *this; }
    Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
    Ref& operator=(T* p) { Ref(p).swap(*this); return *this; }
    Ref& operator=(std::nullptr_t) { reset(); return *this; }

    void reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }
    bool operator==(const T* p) const { return p_ == p; }

private:
    T* p_ = nullptr;
};

template <typename T, typename... A>
Ref<T> makeRef(A&&... a) { return Ref<T>(new T(std::forward<A>(a)...)); }

} // namespace lirra::sig
