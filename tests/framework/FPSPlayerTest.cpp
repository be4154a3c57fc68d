/*
 * Covers the player's timed effects and its death in a campaign and in an arena. The fixture binds
 * the death event to a counter and registers a game link, whose answers decide which kind of death
 * plays out. Fades, slow motion and the respawn delay advance with the world's frames, so the
 * tests step right up to a deadline and then one frame past it.
 */
#include "platform/framework/FPSPlayer.h"

#include <gtest/gtest.h>

#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::run;

struct PlayerFixture : ::testing::Test {
    fwtest::TestLink link;
    engine::World w;
    engine::Entity& playerObj = w.createEntity("Player");
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    engine::Entity& crosshair = w.createEntity("Crosshair");
    fwtest::FwEventCounter& deaths = w.createEntity("Deaths").add<fwtest::FwEventCounter>();

    PlayerFixture() {
        w.addService(&link);
        player.crosshair = &crosshair;
        // Binds by the names under which the counter is registered; a misspelt one makes bind fail
        // here rather than leave the count at 0.
        EXPECT_TRUE(player.onDie.bind(deaths.entity(), "FwEventCounter", "hit"));
        w.frame(fwtest::kFrame);
    }
};

// The amount rises linearly, so 0.25 s into the half second it is 0.5. Black then lasts from 0.5 s
// to 1.5 s after the call, with no fade back.
TEST_F(PlayerFixture, ScreenFadeGoesBlackOverHalfASecondHoldsASecondAndClearsAtOnce) {
    run(w, 1.0);
    player.ScreenFade();
    EXPECT_FLOAT_EQ(player.fadeAmount(), 0.0f);
    run(w, 0.25);
    EXPECT_NEAR(player.fadeAmount(), 0.5f, 1e-3);
    run(w, 0.25);
    EXPECT_FLOAT_EQ(player.fadeAmount(), 1.0f);
    run(w, 1.0 - fwtest::kFrame);
    EXPECT_FLOAT_EQ(player.fadeAmount(), 1.0f) << "still black one frame before 1.5 s";
    run(w, fwtest::kFrame);
    EXPECT_FLOAT_EQ(player.fadeAmount(), 0.0f) << "clear at once at 1.5 s";
}

// The second fade starts 1.0 s into the first, which would have cleared 0.5 s later. The check at
// 0.75 s into the second lies beyond that point and must still find black.
TEST_F(PlayerFixture, ASecondFadeStopsTheFirst) {
    player.ScreenFade();
    run(w, 1.0); // black
    player.ScreenFade();
    EXPECT_FLOAT_EQ(player.fadeAmount(), 0.0f) << "the new fade starts from clear";
    run(w, 0.25);
    EXPECT_NEAR(player.fadeAmount(), 0.5f, 1e-3);
    run(w, 0.5);
    EXPECT_FLOAT_EQ(player.fadeAmount(), 1.0f) << "past the first fade's end, the second still holds black";
    run(w, 0.75);
    EXPECT_FLOAT_EQ(player.fadeAmount(), 0.0f);
}

TEST_F(PlayerFixture, SlowMotionLastsItsGameTimeAndIgnoresRequestsWhileItRuns) {
    engine::Clock& clock = w.clock();
    player.StartSlowMotion(0.9f);
    EXPECT_FLOAT_EQ(clock.timeScale(), player.sloMoTimeScale);
    const double start = clock.time();
    player.StartSlowMotion(5.0f); // ignored: does not extend the running one
    while (clock.timeScale() != 1.0f && clock.time() - start < 10) w.frame(fwtest::kFrame);
    // Game time moves by the scaled step each frame, so the end may be late by one such step; the
    // loop above gives up after 10 s of game time.
    EXPECT_NEAR(clock.time() - start, 0.9, player.sloMoTimeScale * fwtest::kFrame + 1e-6);
    EXPECT_FALSE(player.slowMotionActive());

    player.StartSlowMotion(0.5f);
    EXPECT_TRUE(player.slowMotionActive()) << "a new one may start once the last has ended";
    playerObj.setActive(false); // its sequence ends with the entity ...
    w.frame(fwtest::kFrame);
    EXPECT_FLOAT_EQ(clock.timeScale(), 1.0f) << "... and gives the clock back";
    EXPECT_FALSE(player.slowMotionActive());
}

// From 200 hit points, 150 leaves 50 and a further 80 stops at 0 instead of going negative. The
// event fires within the lethal call, and later hits on the dead player do not fire it again.
TEST_F(PlayerFixture, CampaignDeathHidesTheControllerHudAndFiresTheDeathEventOnce) {
    std::vector<engine::Entity*> hud;
    for (const char* n : {"Controls", "Fire", "Map"}) hud.push_back(&w.createEntity(n));
    link.hud = hud;
    engine::Entity& other = w.createEntity("Other");

    player.invulnerable = true;
    player.ApplyDamage(500);
    EXPECT_FLOAT_EQ(player.hitPoints, 200.0f) << "invulnerable";
    player.invulnerable = false;
    player.ApplyDamage(150);
    EXPECT_FLOAT_EQ(player.hitPoints, 50.0f);
    EXPECT_EQ(deaths.count, 0);
    player.ApplyDamage(80);
    EXPECT_FLOAT_EQ(player.hitPoints, 0.0f);
    EXPECT_EQ(deaths.count, 1) << "at once";
    for (auto* e : hud) EXPECT_FALSE(e->activeSelf()) << e->name();
    EXPECT_TRUE(other.activeSelf());
    EXPECT_FALSE(crosshair.activeSelf());
    player.ApplyDamage(10);
    // Runs past the two seconds after which an arena death would place the player, so the zero
    // below is meaningful.
    run(w, 3);
    EXPECT_EQ(deaths.count, 1);
    EXPECT_EQ(link.placed, 0) << "no arena steps in a campaign";

    player.hitPoints = 200; // a new life
    run(w, fwtest::kFrame);
    player.ApplyDamage(200);
    EXPECT_EQ(deaths.count, 2);
}

// The HUD goes at once, but the panel and the placing wait 2 s, or 120 frames: nothing has
// happened after 119, and both are done after the next.
TEST_F(PlayerFixture, ArenaDeathShowsTheRespawnPanelTwoSecondsLater) {
    engine::Entity& ui = w.createEntity("ArenaUI");
    engine::Entity& panel = w.createEntity("RespawnPanel");
    panel.setActive(false);
    link.arena = true;
    link.arenaUi = &ui;
    link.respawnPanel = &panel;
    // A campaign HUD is supplied on purpose, to show that an arena death leaves it alone.
    link.hud = {&w.createEntity("CampaignHud")};

    player.ApplyDamage(250);
    EXPECT_FALSE(ui.activeSelf());
    EXPECT_TRUE(link.hud[0]->activeSelf()) << "no campaign HUD in the arena";
    EXPECT_EQ(deaths.count, 1);
    run(w, 2.0 - fwtest::kFrame);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(link.placed, 0);
    run(w, fwtest::kFrame);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(link.placed, 1);
}

} // namespace
