#pragma once
// A Subway level in the middle of its fight: the level at that index started seven seconds
// ago, its soldiers closing in on a player whose hit points do not run out, so the fight lasts
// as long as a benchmark.
#include <memory>

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"

namespace bench {

inline constexpr double kFrame = 1.0 / 60;

inline std::unique_ptr<engine::World> subwayFight(int levelIndex) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->settings().setInt("Selectedlevel", levelIndex);
    w->loadScene(w->scenes().startupScene()); // the ad manager lives there
    w->frame(kFrame);
    w->loadScene("Subway");
    for (int i = 0; i < 7 * 60; ++i) w->frame(kFrame); // the level has started and the soldiers close in
    framework::FPSPlayer::instance->invulnerable = true;
    return w;
}

} // namespace bench
