// The screen fade of the campaigns' intro cutscenes, which scripts cannot see: it starts half a
// second before each intro gives the camera back, is black when it does, and clears 1 s later.
#include <gtest/gtest.h>

#include <cmath>

#include "missions/SubwayController.h"
#include "missions/UrbanCityController.h"
#include "platform/engine/World.h"
#include "platform/framework/CameraMover.h"
#include "platform/framework/FPSPlayer.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Rounds to whole frames: 5 - kFrame is 299 frames, even if the division lands just under that.
void run(engine::World& w, double seconds) {
    for (long i = std::lround(seconds / kFrame); i > 0; --i) w.frame(kFrame);
}

struct Intro {
    bool city;
    int level;
    double end; // seconds from StartLevel to the camera's return
};

class IntroFade : public ::testing::TestWithParam<Intro> {};

TEST_P(IntroFade, BlackWhenTheCameraComesBack) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World w(o);
    const Intro& intro = GetParam();
    // Stored before the mission scene loads, so that the choice is in place when its controller
    // starts.
    w.settings().setInt(intro.city ? "CitySelectedlevel" : "Selectedlevel", intro.level);
    w.loadScene(w.scenes().startupScene());
    w.frame(kFrame);
    w.loadScene(intro.city ? "Urban City" : "Subway");
    w.frame(kFrame);
    // One frame has already run since the load, so this completes exactly 5 s.
    run(w, 5 - kFrame); // StartLevel has run
    framework::FPSPlayer& player = *framework::FPSPlayer::instance;
    // The two controllers are separate types with the same member names; the generic lambda
    // reduces either to one pair type, which lets the conditional below choose between them.
    auto parts = [&](auto& c) {
        EXPECT_FALSE(c.InstructionPanel->activeInHierarchy());
        return std::pair<framework::CameraMover*, engine::Entity*>(c.PlayerPosition.get(), c.UI[0].get());
    };
    auto [moverPtr, hud] =
        intro.city ? parts(*game::UrbanCityController::instance) : parts(*game::SubwayController::instance);
    framework::CameraMover& mover = *moverPtr;

    // Stops one frame short of the fade's start. For an end of 8.5 that is 7.98 s; the next run
    // makes up the frame and reaches 8.25, and the one after it 8.5.
    run(w, GetParam().end - 0.5 - kFrame);
    EXPECT_EQ(player.fadeAmount(), 0.0f);
    run(w, 0.25 + kFrame);
    // Halfway through the half-second fade. One frame changes the amount by 1/30, so the tolerance
    // of 0.05 forgives one frame of drift but not two.
    EXPECT_NEAR(player.fadeAmount(), 0.5f, 0.05f);
    // The mover is released before the intro ends, while the HUD is still hidden.
    EXPECT_TRUE(mover.released);
    EXPECT_FALSE(hud->activeInHierarchy()) << "the HUD is away for the intro";
    run(w, 0.25);
    EXPECT_EQ(player.fadeAmount(), 1.0f);
    EXPECT_TRUE(hud->activeInHierarchy()) << "the intro has ended";
    // The fade clears over the second after the camera's return, twice as long as it took to
    // darken.
    run(w, 1.0);
    EXPECT_EQ(player.fadeAmount(), 0.0f);
}

// Urban City's intros start on the frame after StartLevel.
INSTANTIATE_TEST_SUITE_P(Levels, IntroFade,
                         ::testing::Values(Intro{false, 8, 8.5}, Intro{false, 9, 13.0}, Intro{true, 0, 23 + kFrame},
                                           Intro{true, 2, 7 + kFrame}, Intro{true, 3, 17 + kFrame},
                                           Intro{true, 4, 21.5 + kFrame}, Intro{true, 5, 41.5 + kFrame},
                                           Intro{true, 6, 30 + kFrame}, Intro{true, 7, 16.5 + kFrame},
                                           Intro{true, 8, 12 + kFrame}),
                         [](const auto& info) {
                             // Gives names such as SubwayLevel8, with letters and digits only, as
                             // GoogleTest requires of parameter names.
                             return std::string(info.param.city ? "UrbanCity" : "Subway") + "Level" +
                                 std::to_string(info.param.level);
                         });

} // namespace
