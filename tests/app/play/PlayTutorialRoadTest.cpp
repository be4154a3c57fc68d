// The built-in player on the shipped tutorial scene: it finishes the tutorial by its prompts
// alone, and takes a trial station's gun only when it beats the one in hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/play/Autopilot.h"
#include "app/play/TrialOffer.h"
#include "app/screen/PlayScreen.h"
#include "platform/engine/World.h"

namespace app {
namespace {

TEST(TutorialRoad, TheAutopilotFinishesTheTutorialByItsPromptsAndCountsIt) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World world(std::move(o));
    PlayScreen screen(world);
    std::vector<std::string> steps;
    Autopilot pilot(world, screen, [&](const std::string& kind, const std::string& line, nlohmann::ordered_json) {
        if (kind == "tutorial") steps.push_back(line);
    });
    world.loadScene("StartCutscene");
    int frames = 0;
    for (; frames < 90 * 60 && world.sceneName() != "MainMenu"; ++frames) {
        pilot.act();
        world.frame(1.0 / 60);
        screen.refresh();
    }
    EXPECT_EQ(world.sceneName(), "MainMenu");
    EXPECT_EQ(world.settings().getInt("tutorial", 0), 1);
    EXPECT_TRUE(pilot.tutorialPlayed());
    // The intro alone is 44.5 s; the course a few seconds more.
    EXPECT_LT(frames, 60 * 60) << "took " << frames / 60.0 << " s";
    EXPECT_EQ(steps,
              (std::vector<std::string>{"swiped to look around", "turned back to the gate and walked on", "changed gun",
                                        "aimed through the sights"}));
}

TEST(TrialOffer, ReadsTheOfferAndTakesOnlyABetterGun) {
    EXPECT_EQ(offeredGun("Try the M416 for the rest of this level"), "M416");
    EXPECT_EQ(offeredGun("Try the  for a while"), std::nullopt);
    EXPECT_EQ(offeredGun("Buy the M416"), std::nullopt);

    const std::map<std::string, float> bars = {{"UMP", 0.2f}, {"ScarL", 0.5f}, {"M416", 0.6f}, {"Sniper1", 0.3f}};
    struct Case {
        const char *offered, *own;
        bool take;
    };
    const Case withBars[] = {{"M416", "UMP", true},
                             {"ScarL", "M416", false},
                             {"M416", "M416", false},
                             {"Sniper1", "ScarL", false},
                             {"ScarL", "", true}};
    for (const Case& c : withBars) EXPECT_EQ(betterGun(c.offered, c.own, bars), c.take) << c.offered << " vs " << c.own;
    // Without the shop's bars: the dearer gun in the shop's order, the UMP when the own is unknown.
    EXPECT_TRUE(betterGun("Sniper1", "ScarL", {}));
    EXPECT_FALSE(betterGun("UMP", "", {}));
    EXPECT_TRUE(betterGun("MiniUzi", "", {}));
}

} // namespace
} // namespace app
