/*
 * Pins down the damage indicator service of a world: how long an indicator lasts, what it points
 * at, how many of one type may be active, and how a named descendant is looked up. Each test
 * builds its own world, fetches the service with sdk::of and steps frames by hand, so expiry is
 * checked to the exact frame. Indicators given a position run out on game time, while those given
 * an entity last until their handle is deactivated.
 */
#include "platform/sdk/Sdks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Steps of a sixtieth of a second turn frame counts into game time: 30 frames are 0.5 s at time
// scale 1.
void frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(1.0 / 60);
}

TEST(DamageIndicators, AnIndicatorForAPositionEndsByItselfOnGameTime) {
    engine::World world;
    auto& ind = sdk::of(world).indicators();
    // Half a second is 30 frames; the limit of 0 lets both shots below be active together.
    ind.configure("Shot", sdk::IndicatorType{0.5, 0});
    ind.activate("Shot", {1, 2, 3}, 0.25f);
    ind.activate("Shot", {0, 0, 0}, 7.0f);
    ind.activate("Magic", {0, 0, 0}, std::numeric_limits<float>::quiet_NaN()); // default type, 1.5 s
    ASSERT_EQ(ind.active().size(), 3u);
    EXPECT_EQ(ind.active()[0].sourcePosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(ind.active()[0].strength, 0.25f);
    EXPECT_EQ(ind.active()[1].strength, 1.0f); // kept in [0, 1]
    EXPECT_EQ(ind.active()[2].strength, 0.0f);

    // 29 frames are about 0.483 s, one short of the end, so the single frame run after the pause
    // must finish both shots.
    frames(world, 29);
    EXPECT_EQ(ind.activeCount("Shot"), 2u);
    world.clock().setTimeScale(0); // a stopped clock holds them
    frames(world, 100);
    EXPECT_EQ(ind.activeCount("Shot"), 2u);
    world.clock().setTimeScale(1);
    frames(world, 1);
    EXPECT_EQ(ind.activeCount("Shot"), 0u);
    EXPECT_EQ(ind.activeCount("Magic"), 1u);
    // Magic has 30 running frames behind it, and the 100 stopped ones do not count; 60 more make
    // 90, which is its 1.5 s.
    frames(world, 60);
    EXPECT_TRUE(ind.active().empty());
    EXPECT_EQ(ind.activations("Shot"), 2u); // what was activated stays counted
    EXPECT_EQ(ind.activations("Magic"), 1u);
    EXPECT_EQ(ind.activations("Radiation"), 0u);
}

TEST(DamageIndicators, AnIndicatorForASourceFollowsItUntilDeactivated) {
    engine::World world;
    auto& ind = sdk::of(world).indicators();
    auto& source = world.createEntity("Barrel");
    source.transform().setLocalPosition({5, 0, 0});
    const sdk::IndicatorHandle h = ind.activate("Radiation", source);
    ASSERT_TRUE(h);
    // Ten seconds is far beyond the default 1.5 s, so this shows that an indicator bound to an
    // entity has no time limit.
    frames(world, 600);
    ASSERT_EQ(ind.activeCount("Radiation"), 1u);
    source.transform().setLocalPosition({0, 0, 9});
    frames(world, 1);
    EXPECT_EQ(ind.active()[0].sourcePosition, glm::vec3(0, 0, 9));
    source.destroy();
    frames(world, 2); // a gone source leaves it where it was last seen
    EXPECT_EQ(ind.active()[0].sourcePosition, glm::vec3(0, 0, 9));

    ind.deactivate(sdk::IndicatorHandle{}); // none is ignored
    // An id that was not handed out here must leave the active indicator alone.
    ind.deactivate(sdk::IndicatorHandle{h.id + 100});
    EXPECT_EQ(ind.activeCount("Radiation"), 1u);
    ind.deactivate(h);
    EXPECT_EQ(ind.activeCount("Radiation"), 0u);
    ind.deactivate(h); // twice is harmless
}

TEST(DamageIndicators, ATypeWithALimitReplacesItsOldest) {
    engine::World world;
    auto& ind = sdk::of(world).indicators();
    ind.configure("Classic", sdk::IndicatorType{10.0, 2});
    for (float x : {1.0f, 2.0f, 3.0f}) ind.activate("Classic", {x, 0, 0}, 1.0f);
    // Another type does not use up Classic's limit of 2, and it is listed after the two that
    // remain, x = 2 and x = 3.
    ind.activate("Shot", {9, 0, 0}, 1.0f);
    ASSERT_EQ(ind.activeCount("Classic"), 2u);
    EXPECT_EQ(ind.active()[0].sourcePosition.x, 2.0f);
    EXPECT_EQ(ind.active()[1].sourcePosition.x, 3.0f);
    EXPECT_EQ(ind.activations("Classic"), 3u);
    EXPECT_EQ(ind.activeCount("Shot"), 1u);
}

TEST(DamageIndicators, FindDescendantPrefersADirectChildThenGoesDepthFirst) {
    engine::World world;
    auto& ind = sdk::of(world).indicators();
    auto& root = world.createEntity("Robot");
    auto& body = world.createEntity("Body", &root);
    auto& deepHead = world.createEntity("Head", &body);
    auto& arm = world.createEntity("Arm", &root);
    auto& deepHand = world.createEntity("Hand", &arm);
    // Created after the hand under Arm, yet expected first: Body precedes Arm among the root's
    // children, so creation order alone would give the wrong answer.
    auto& firstHand = world.createEntity("Hand", &body);
    auto& directHead = world.createEntity("Head", &root);

    EXPECT_EQ(ind.findDescendant(root, "Head"), &directHead); // the direct child, though a deeper one comes first
    EXPECT_EQ(ind.findDescendant(root, "Hand"), &firstHand);  // depth-first in child order
    EXPECT_EQ(ind.findDescendant(body, "Head"), &deepHead);
    EXPECT_EQ(ind.findDescendant(arm, "Hand"), &deepHand);
    EXPECT_EQ(ind.findDescendant(root, "Tail"), nullptr);
    EXPECT_EQ(ind.findDescendant(root, "Robot"), nullptr); // not itself
}

} // namespace
