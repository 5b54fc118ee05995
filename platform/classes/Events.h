// Events: delegates that bind a member function of an object (or any callable), can be tested
// for "assigned", compared for identity (same object and same method), copied, and cleared.
// They are plain values: a copy compares equal to its source, and moving an event leaves an
// empty one behind (equal to TEvent()).
// `var` parameters of an event are reference parameters: TEvent<TObject*, bool&>.
//
// Threads: events belong to the GUI thread, like the components that hold them. Making,
// copying, calling and destroying events happens on that one thread, so neither the identity
// counter of callables nor the share count of a callable's block is atomic.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>

namespace vcl {

class TObject;

namespace detail {
// One counter for all event types, so two different callables never share an identity. Used
// on the GUI thread only (see above).
inline unsigned long long NextEventIdentity() {
    static unsigned long long next = 0;
    return ++next;
}
} // namespace detail

template <class... Args>
class TEvent {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}

    // Binds obj->method. Two events are equal when they bind the same object and method. The
    // object and method are all the event keeps (no heap block): every component binds a few.
    template <class C, class M>
    TEvent(C* obj, M method) {
        static_assert(std::is_member_function_pointer_v<M>);
        static_assert(sizeof(M) <= sizeof(Code), "member pointer too large");
        data_ = obj;
        std::memcpy(code_.data(), &method, sizeof(M));
        call_ = &CallMember<C, M>;
    }

    // Binds a callable, kept in a heap block that copies of the event share. Each call makes a
    // distinct identity; copies of the event compare equal, and they are one handler: they
    // call the same callable object, so state it carries (a lambda's mutable captures) is
    // shared by all copies, not copied with the event.
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, TEvent>>>
    TEvent(F f) {
        const unsigned long long id = detail::NextEventIdentity();
        std::memcpy(code_.data(), &id, sizeof id);
        data_ = new TCallable{std::function<void(Args...)>(std::move(f))};
    }

    TEvent(const TEvent& other) : call_(other.call_), data_(other.data_), code_(other.code_) {
        if (const TCallable* callable = Callable()) ++callable->Shares;
    }
    TEvent(TEvent&& other) noexcept : call_(other.call_), data_(other.data_), code_(other.code_) {
        other.call_ = nullptr;
        other.data_ = nullptr;
        other.code_ = {};
    }
    TEvent& operator=(TEvent other) noexcept {
        std::swap(call_, other.call_);
        std::swap(data_, other.data_);
        std::swap(code_, other.code_);
        return *this;
    }
    ~TEvent() {
        if (const TCallable* callable = Callable()) Release(callable);
    }

    bool Assigned() const { return call_ || data_; }
    explicit operator bool() const { return Assigned(); }
    void Clear() { *this = TEvent(); }

    // The object a member-function event is bound to (nullptr for callables).
    const void* Data() const { return call_ ? data_ : nullptr; }

    // A call holds a share of the callable until it returns: a handler may clear or reassign
    // its own event, or free the object that holds it, and go on using its captures. A member
    // event reads its object and method before the call, so it needs nothing of the event.
    void operator()(Args... args) const {
        if (call_) {
            call_(data_, code_, std::forward<Args>(args)...);
        } else if (const TCallable* callable = Callable()) {
            const TCallShare share(callable);
            callable->Fn(std::forward<Args>(args)...);
        }
    }

    bool operator==(const TEvent& other) const {
        return !call_ == !other.call_ && data_ == other.data_ && code_ == other.code_;
    }
    bool operator!=(const TEvent& other) const { return !(*this == other); }

private:
    using Code = std::array<unsigned char, 2 * sizeof(void*)>;
    using Call = void (*)(const void*, const Code&, Args...);
    struct TCallable {
        std::function<void(Args...)> Fn;
        mutable size_t Shares = 1;
    };
    static void Release(const TCallable* Callable) {
        if (--Callable->Shares == 0) delete Callable;
    }
    // The share a running call holds; the last share to go deletes the callable.
    class TCallShare {
    public:
        explicit TCallShare(const TCallable* Callable) : FCallable(Callable) { ++FCallable->Shares; }
        ~TCallShare() { Release(FCallable); }
        TCallShare(const TCallShare&) = delete;
        TCallShare& operator=(const TCallShare&) = delete;

    private:
        const TCallable* FCallable;
    };

    template <class C, class M>
    static void CallMember(const void* obj, const Code& code, Args... args) {
        M method{};
        std::memcpy(&method, code.data(), sizeof(M));
        (static_cast<C*>(const_cast<void*>(obj))->*method)(std::forward<Args>(args)...);
    }

    const TCallable* Callable() const { return call_ ? nullptr : static_cast<const TCallable*>(data_); }

    // A member event has call_ (data_ is its object); a callable event has only data_ (its
    // TCallable); an empty event has neither.
    Call call_ = nullptr;
    const void* data_ = nullptr;
    Code code_{};
};

using TNotifyEvent = TEvent<TObject*>;

} // namespace vcl
