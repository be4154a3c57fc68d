/*
 * Follows one explosive from its first damage to the removal of its entity. The fixture places a
 * barrel in an empty world; the test surrounds it with receivers, a player and a second explosive,
 * then detonates it with two hits. Receivers record the hits that reach them, so the blast's
 * falloff, direction and flags are read from those records.
 */
#include "platform/framework/ExplosiveObject.h"

#include <gtest/gtest.h>

#include "platform/engine/audio/Audio.h"
#include "platform/framework/FPSPlayer.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::FwTestReceiver;

struct Blast : ::testing::Test {
    engine::World w;
    engine::Entity& barrelObj = w.createEntity("Barrel");
    ExplosiveObject& barrel = barrelObj.add<ExplosiveObject>();

    Blast() {
        barrel.hitPoints = 150;
        barrel.radius = 6;
        barrel.damage = 200;
        barrel.explosionSound = "Explosion";
    }
    FwTestReceiver& receiverAt(const char* name, glm::vec3 at) {
        engine::Entity& e = w.createEntity(name);
        e.transform().setLocalPosition(at);
        return e.add<FwTestReceiver>();
    }
};

TEST_F(Blast, DamagesWhatStandsInItsRadiusFallingOffWithDistance) {
    FwTestReceiver& near = receiverAt("Near", {2, 0, 0});
    FwTestReceiver& edge = receiverAt("Edge", {0, 0, 6});
    FwTestReceiver& far = receiverAt("Far", {8, 0, 0});
    engine::Entity& playerObj = w.createEntity("Player");
    playerObj.transform().setLocalPosition({0, 0, -3});
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    engine::Entity& otherBarrel = w.createEntity("OtherBarrel");
    otherBarrel.transform().setLocalPosition({-5, 0, 0});
    ExplosiveObject& chained = otherBarrel.add<ExplosiveObject>();
    chained.hitPoints = 10;
    // At distance 5 the blast deals 200 * (1 - 5/6) = 33.3, more than this barrel's 10 hit points.
    // Its own small radius keeps the second blast away from the receivers, so their hit counts
    // come from the first barrel alone.
    chained.radius = 0.5f;
    engine::Ref<engine::Entity> barrelRef(&barrelObj);

    // 150 - 110 leaves 40, so only the second hit detonates it. That hit carries the player flag,
    // which the blast has to pass on.
    barrel.takeDamage(110, false);
    EXPECT_FALSE(barrel.detonated()) << "40 hit points left";
    EXPECT_TRUE(near.hits.empty());
    barrel.takeDamage(110, true);
    ASSERT_TRUE(barrel.detonated());

    ASSERT_EQ(near.hits.size(), 1u);
    const fwtest::Hit& h = near.hits[0];
    // The falloff is linear: 200 * (1 - 2/6) = 133.3 here, and zero at distance 6, where no hit is
    // delivered at all.
    EXPECT_NEAR(h.damage, 200.0f * (1 - 2.0f / 6), 1e-3);
    EXPECT_TRUE(h.isExplosion);
    EXPECT_TRUE(h.isPlayer) << "the player's shot set it off";
    EXPECT_EQ(h.attacker, &barrelObj);
    EXPECT_NEAR(h.attackDir.x, 1.0f, 1e-5);
    EXPECT_EQ(h.hitBody, nullptr);
    EXPECT_TRUE(edge.hits.empty()) << "the radius itself is outside";
    EXPECT_TRUE(far.hits.empty());
    EXPECT_NEAR(player.hitPoints, 200.0f - 100.0f, 1e-3);
    EXPECT_TRUE(chained.detonated()) << "another explosive in the radius goes off too";
    EXPECT_EQ(engine::audioOf(w).played("Explosion"), 1);

    barrel.takeDamage(500, true);
    EXPECT_EQ(near.hits.size(), 1u) << "it detonates once";
    w.frame(fwtest::kFrame);
    EXPECT_FALSE(barrelRef.alive());
}

} // namespace
