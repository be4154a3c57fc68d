#pragma once
// Whether a full-screen ad the game asked for may be on screen: from the show request until the
// ad closes, fails to show or is dropped. A phone sends the game to the background for such an
// ad, and the return from it is no resume of the player's own; AdManager shows no app-open ad on
// it. Each ad manager reports its own asks, so one manager's close never clears the other's.
#include <array>
#include <cstddef>

#include "platform/engine/World.h"

namespace game {

class FullScreenAdWatch final : public engine::Service {
public:
    enum class Source : std::size_t { Mediation, SecondNetwork };

    explicit FullScreenAdWatch(engine::World&) {}

    void asked(Source s) { out_[static_cast<std::size_t>(s)] = true; }
    void ended(Source s) { out_[static_cast<std::size_t>(s)] = false; }
    bool out() const { return out_[0] || out_[1]; }

private:
    std::array<bool, 2> out_{};
};

inline FullScreenAdWatch& fullScreenAdWatchOf(engine::World& world) { return world.ownedService<FullScreenAdWatch>(); }

} // namespace game
