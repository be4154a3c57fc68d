#pragma once
// The game's hand-off of SDK callbacks to the main thread. An SDK may raise its callbacks on a
// thread of its own; every handler the game gives an SDK is wrapped here, so that on another
// thread it only copies its arguments and posts the call to the world's main-thread queue, and
// on the main thread it runs at once. The service notes the main thread when it is made, which is
// on the main thread, as every game component is.
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/engine/World.h"

namespace game {

class MainThreadHandoff final : public engine::Service {
public:
    explicit MainThreadHandoff(engine::World& world) : world_(world) {}

    bool onMainThread() const { return std::this_thread::get_id() == main_; }

    // A handler taking `Args...` that runs `fn` with copies of them on the main thread.
    template <class... Args, class Fn> auto wrap(Fn fn) {
        return [this, fn = std::move(fn)](Args... args) {
            if (onMainThread()) return fn(args...);
            world_.mainThread().post([fn, ... copies = std::decay_t<Args>(args)] { fn(copies...); });
        };
    }

private:
    engine::World& world_;
    std::thread::id main_ = std::this_thread::get_id();
};

inline MainThreadHandoff& handoffOf(engine::World& world) { return world.ownedService<MainThreadHandoff>(); }

} // namespace game
