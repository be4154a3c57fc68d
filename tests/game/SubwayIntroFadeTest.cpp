// The screen fade of the Subway intro cutscenes, which scripts cannot see: it starts half a
// second before each intro gives the camera back, is black when it does, and clears 1 s later.
#include <gtest/gtest.h>

#include <cmath>

#include "missions/SUBWAYController.h"
#include "platform/engine/World.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/FPSPlayer.h"

namespace {

constexpr double kFrame = 1.0 / 60;

void run(engine::World& w, double seconds) {
    for (long i = std::lround(seconds / kFrame); i > 0; --i) w.frame(kFrame);
}

struct Intro {
    int level;
    double end; // seconds from StartLevel to the camera's return
};

class SubwayIntroFade : public ::testing::TestWithParam<Intro> {};

TEST_P(SubwayIntroFade, BlackWhenTheCameraComesBack) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World w(o);
    w.settings().setInt("Selectedlevel", GetParam().level);
    w.loadScene(w.scenes().startupScene());
    w.frame(kFrame);
    w.loadScene("Subway");
    w.frame(kFrame);
    run(w, 5 - kFrame); // StartLevel has run
    ASSERT_FALSE(game::SUBWAYController::instance->InstructionPanel->activeInHierarchy());
    framework::FPSPlayer& player = *framework::FPSPlayer::instance;
    framework::CameraMover& mover = *game::SUBWAYController::instance->PlayerPosition;

    run(w, GetParam().end - 0.5 - kFrame);
    EXPECT_EQ(player.fadeAmount(), 0.0f);
    run(w, 0.25 + kFrame);
    EXPECT_NEAR(player.fadeAmount(), 0.5f, 0.05f);
    EXPECT_TRUE(mover.released);
    EXPECT_FALSE(game::SUBWAYController::instance->UI[0]->activeInHierarchy()) << "the HUD is away for the intro";
    run(w, 0.25);
    EXPECT_EQ(player.fadeAmount(), 1.0f);
    EXPECT_TRUE(game::SUBWAYController::instance->UI[0]->activeInHierarchy()) << "the intro has ended";
    run(w, 1.0);
    EXPECT_EQ(player.fadeAmount(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, SubwayIntroFade, ::testing::Values(Intro{8, 8.5}, Intro{9, 13.0}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

} // namespace
