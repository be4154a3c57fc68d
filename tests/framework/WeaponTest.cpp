/*
 * Fires a gun through the physics world and checks what the struck objects are told. The fixture
 * has a player with a gun and a separate camera; shots start at the camera and follow its yaw, so
 * the tests aim by turning the camera alone. Receivers record each hit with its arguments. The gun
 * limits its own rate, so world time has to run between shots meant to count, and a melee hit
 * lands only after its delay.
 */
#include "platform/framework/Weapon.h"

#include <gtest/gtest.h>

#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/framework/ExplosiveObject.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/HitLocation.h"
#include "platform/framework/ViewCamera.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::FwTestReceiver;

// Allows for rounding, since directions that come from turning the camera by 90 degrees are not
// exact.
void expectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

struct Range : ::testing::Test {
    engine::World w;
    engine::Entity& playerObj = w.createEntity("Player");
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    engine::Entity& camObj = w.createEntity("Main Camera");
    engine::Entity& gunObj = w.createEntity("Gun", &playerObj);
    Weapon& gun = gunObj.add<Weapon>();

    Range() {
        camObj.setTag("MainCamera");
        camObj.add<ViewCamera>();
        camObj.transform().setLocalPosition({0, 1.6f, 0});
        gun.owned = true;
        gun.damage = 30;
        // This is seconds between shots, not shots per second.
        gun.fireRate = 0.5f;
        // The gun's own model sits right in front of the view.
        gunObj.transform().setLocalPosition({0, 1.6f, 0.6f});
        // The box spans z = 0.3 to 0.9 and stays there when the camera turns, so it is in the line
        // of fire only at yaw 0.
        gunObj.add<engine::BoxCollider>().size = {0.2f, 0.2f, 0.6f};
    }
    // Yaw 0 looks along +z, 90 along +x and 270 along -x. The sync brings the physics world up to
    // date with the transforms, as a shot may follow without a frame between.
    void aim(float yaw) {
        camObj.transform().setLocalYaw(yaw);
        w.physics().syncTransforms();
    }
    void box(engine::Entity& e, glm::vec3 at) {
        e.transform().setLocalPosition(at);
        e.add<engine::BoxCollider>();
    }
};

TEST_F(Range, ShotsLandOnZonesReceiversAndExplosivesWithTheirArguments) {
    engine::Entity& soldier = w.createEntity("Soldier");
    soldier.transform().setLocalPosition({0, 0, 10});
    FwTestReceiver& soldierBody = soldier.add<FwTestReceiver>();
    engine::Entity& chest = w.createEntity("Chest", &soldier);
    // The position is relative to the soldier, so the chest ends up at (0, 1.6, 10), straight
    // ahead of the camera.
    box(chest, {0, 1.6f, 0});
    engine::Rigidbody& chestBody = chest.add<engine::Rigidbody>();
    chestBody.isKinematic = true;
    // The collider sits on the chest and the receiver on its parent. The zone has to carry the hit
    // up to the soldier and add its own force and body to it.
    HitLocation& zone = chest.add<HitLocation>();
    zone.force = 3;

    engine::Entity& dummy = w.createEntity("Dummy");
    box(dummy, {10, 1.6f, 0});
    FwTestReceiver& dummyBody = dummy.add<FwTestReceiver>();

    engine::Entity& barrelObj = w.createEntity("Barrel");
    box(barrelObj, {-10, 1.6f, 0});
    ExplosiveObject& barrel = barrelObj.add<ExplosiveObject>();
    // Two shots of 30 are needed, as the first leaves 20. The small radius keeps the blast off the
    // soldier, whose hit count is compared again afterwards.
    barrel.hitPoints = 50;
    barrel.radius = 1;
    w.frame(fwtest::kFrame);

    aim(0);
    gun.fire();
    ASSERT_EQ(soldierBody.hits.size(), 1u) << "the gun's own collider is passed through";
    const fwtest::Hit& z = soldierBody.hits[0];
    EXPECT_FLOAT_EQ(z.damage, 30.0f);
    expectNear(z.attackDir, {0, 0, 1});
    expectNear(z.attackerPos, {0, 1.6f, 0});
    EXPECT_EQ(z.attacker, &playerObj);
    EXPECT_TRUE(z.isPlayer);
    EXPECT_FALSE(z.isExplosion);
    EXPECT_EQ(z.hitBody, &chestBody);
    EXPECT_FLOAT_EQ(z.bodyForce, 3.0f);

    aim(90);
    gun.fire();
    EXPECT_TRUE(dummyBody.hits.empty()) << "one shot every fireRate seconds";
    fwtest::run(w, 0.5);
    gun.fire();
    ASSERT_EQ(dummyBody.hits.size(), 1u);
    const fwtest::Hit& d = dummyBody.hits[0];
    expectNear(d.attackDir, {1, 0, 0});
    EXPECT_TRUE(d.isPlayer);
    EXPECT_EQ(d.hitBody, nullptr);
    EXPECT_FLOAT_EQ(d.bodyForce, 0.0f);

    aim(270);
    for (int i = 0; i < 2; ++i) {
        fwtest::run(w, 0.5);
        gun.fire();
    }
    EXPECT_TRUE(barrel.detonated());
    EXPECT_EQ(soldierBody.hits.size(), 1u);
    // One shot at the soldier, one at the dummy and two at the barrel. The shot refused by the
    // fire rate is not counted.
    EXPECT_EQ(gun.shotsFired(), 4);

    player.hitPoints = 0; // a dead player's gun stays silent
    // Waits out the fire rate first, so that only the player's death can keep the gun silent.
    fwtest::run(w, 0.5);
    aim(90);
    gun.fire();
    EXPECT_EQ(gun.shotsFired(), 4);
}

TEST_F(Range, AMeleeSwingLandsWhenItsDelayIsOver) {
    engine::Entity& dummy = w.createEntity("Dummy");
    box(dummy, {0, 1.6f, 1.5f});
    FwTestReceiver& body = dummy.add<FwTestReceiver>();
    gun.meleeDamage = 60;
    w.frame(fwtest::kFrame);
    aim(0);
    gun.melee();
    EXPECT_TRUE(gun.inMeleeSwing());
    gun.fire();
    EXPECT_EQ(gun.shotsFired(), 0) << "no shooting mid-swing";
    // Stops one frame short of the full swing time, so the next frame is the one in which the hit
    // must land.
    fwtest::run(w, gun.meleeTime - fwtest::kFrame);
    EXPECT_TRUE(body.hits.empty());
    fwtest::run(w, fwtest::kFrame);
    ASSERT_EQ(body.hits.size(), 1u);
    // The swing uses meleeDamage and not the 30 that a shot of this gun deals.
    EXPECT_FLOAT_EQ(body.hits[0].damage, 60.0f);
    EXPECT_FALSE(gun.inMeleeSwing());
}

} // namespace
