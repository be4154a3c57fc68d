#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   engine::Sequence Door::openSlowly() {
//       co_await wait(2.0f);      // game time, held while the time scale is 0
//       co_await nextFrame();
//       co_await waitUntil([this] { return ready; });
//   }
//   startSequence(openSlowly());
//
// A started sequence runs at once up to its first wait; the world resumes it in frame step 8
// once the wait is over. It ends with its component, when stopped by its handle, and at its next
// wait once its entity is inactive.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Sequence {
public:
    enum class WaitKind { None, Seconds, Realtime, Frame, Until };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double amount = 0;
        std::function<bool()> until;
        std::exception_ptr error;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Sequence(Handle h) : h_(h) {}
    Handle h_;
};

struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(SequenceHandle a, SequenceHandle b) { return a.id == b.id; }
};

namespace detail {
struct SequenceAwait {
    Sequence::WaitKind kind;
    double amount = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept {
        h.promise().wait = kind;
        h.promise().amount = amount;
        h.promise().until = std::move(until);
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Game time; held while the time scale is 0.
inline detail::SequenceAwait waitSeconds(float seconds) { return {Sequence::WaitKind::Seconds, seconds, {}}; }
// Unscaled time: runs on while the game clock is stopped.
inline detail::SequenceAwait waitRealtime(float seconds) { return {Sequence::WaitKind::Realtime, seconds, {}}; }
inline detail::SequenceAwait waitNextFrame() { return {Sequence::WaitKind::Frame, 0, {}}; }
// Checked once a frame in step 8.
inline detail::SequenceAwait waitUntil(std::function<bool()> pred) {
    return {Sequence::WaitKind::Until, 0, std::move(pred)};
}

} // namespace engine
