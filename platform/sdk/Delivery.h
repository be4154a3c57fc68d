#pragma once
// What the simulated ad SDKs share in answering: the draws of the phone profile and the raising of
// callback lists.
//
// Raising: in the instant profile the lists are raised on the main thread, in frame step 3. In
// the phone profile they are raised on the SDK's thread, as a real SDK raises them; the handlers
// hand their work to the main thread (the game's own hand-off), and that work runs right after
// the raise, on the frame the answer was due on (Worker::raiseHere).
#include <cstddef>
#include <functional>

#include "platform/engine/Random.h"
#include "platform/engine/World.h"
#include "platform/sdk/Behaviour.h"
#include "platform/sdk/Worker.h"

namespace sdk {

class Delivery {
public:
    Delivery(engine::World& world, const Behaviour& behaviour, Worker& worker, engine::Random& random)
        : world_(world), behaviour_(behaviour), worker_(worker), random_(random) {}

    template <class CB, class... V> void raise(const CB& callbacks, const char* what, const V&... values) {
        auto guarded = [&](const auto& call) { world_.guard(nullptr, what, call); };
        if (!behaviour_.phone()) return callbacks.raise(guarded, values...);
        if (callbacks.empty()) return;
        handOver(what, [&] { callbacks.raise(guarded, values...); });
    }
    // One handler, raised the same way.
    template <class F> void call(const char* what, F&& handler) {
        if (!behaviour_.phone()) {
            world_.guard(nullptr, what, handler);
            return;
        }
        handOver(what, [&] { world_.guard(nullptr, what, handler); });
    }

    // Whether a chance comes true. 0 and 1 draw no number, so the instant profile draws none.
    bool happens(double chance) {
        if (chance >= 1.0) return true;
        if (chance <= 0.0) return false;
        return random_.value() < chance;
    }
    // Unscaled seconds a load of that kind takes.
    double loadTime(std::size_t kind) {
        const auto& range = behaviour_.loadLatency[kind];
        if (!range) return behaviour_.answerDelay();
        if (range->max <= range->min) return range->min;
        return range->min + (range->max - range->min) * static_cast<double>(random_.value());
    }
    // The revenue a paid impression reports now: -1 for "unknown".
    double revenue() {
        if (behaviour_.revenue < 0) return -1.0;
        if (happens(behaviour_.unknownRevenueChance)) return -1.0;
        if (happens(behaviour_.zeroRevenueChance)) return 0.0;
        return behaviour_.revenue;
    }

private:
    void handOver(const char* what, const std::function<void()>& raise) {
        for (auto& task : worker_.raiseHere(raise)) world_.guard(nullptr, what, task);
    }

    engine::World& world_;
    const Behaviour& behaviour_;
    Worker& worker_;
    engine::Random& random_;
};

} // namespace sdk
