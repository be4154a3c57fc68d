/*
 * Checks how the main camera and the player are handed back and forth around cutscenes. Rig builds
 * a player with eye, weapon and HUD, and the tests drive a CameraMover through its jobs: placing
 * the player at a target, lending the main camera to a cinema camera and returning it, and
 * bringing back a dead player. A placement request is served during a frame, while release,
 * restore and restart show their effect right after the call; a further frame then shows who
 * steers the camera.
 */
#include "platform/framework/CameraMover.h"

#include <gtest/gtest.h>

#include "platform/engine/animation/Animator.h"
#include "platform/framework/CameraControl.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/IronSights.h"
#include "platform/framework/MouseLook.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::run;

void expectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// A player rig as a scene would build it: the player with its walker, look, sights and
// weapons; its first-person camera; the main camera riding on it; a cinema camera.
struct Rig : ::testing::Test {
    // Declared before the world so that it is destroyed after it; the world is given a pointer to
    // it.
    fwtest::TestLink link;
    engine::World w;
    engine::Entity& playerObj = w.createEntity("Player");
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    PlayerWalker& walker = playerObj.add<PlayerWalker>();
    MouseLook& look = playerObj.add<MouseLook>();
    engine::Entity& eye = w.createEntity("FirstPersonCamera", &playerObj);
    IronSights& sights = eye.add<IronSights>();
    engine::Entity& weapons = w.createEntity("Weapons", &eye);
    engine::Entity& gun = w.createEntity("Gun", &weapons);
    Weapon& weapon = gun.add<Weapon>();
    engine::Animator& gunAnim = gun.add<engine::Animator>();
    WeaponInventory& inventory = weapons.add<WeaponInventory>();
    engine::Entity& body = w.createEntity("Body", &playerObj);
    engine::Entity& mainCamObj = w.createEntity("Main Camera");
    ViewCamera& mainCam = mainCamObj.add<ViewCamera>();
    CameraControl& control = mainCamObj.add<CameraControl>();
    engine::Entity& cinema = w.createEntity("Cinema");
    engine::Entity& spawnPoint = w.createEntity("SpawnPoint");
    engine::Entity& crosshair = w.createEntity("Crosshair");
    CameraMover& mover = w.createEntity("PlayerPosition").add<CameraMover>();
    std::vector<engine::Entity*> hud;

    Rig() {
        w.addService(&link);
        mainCamObj.setTag("MainCamera");
        eye.transform().setLocalPosition({0, 0.8f, 0});
        eye.transform().setLocalEuler({20, 0, 0});
        // The eye carries the pitch while the player's own entity carries the yaw. The main camera
        // is not a child of either: it follows the eye through control.anchor, so it comes loose
        // when control is disabled.
        look.pitchPivot = &eye;
        control.anchor = &eye;
        weapon.owned = true;
        gunAnim.triggers = {"IdleForward"};
        inventory.weaponOrder = {&gun};
        player.crosshair = &crosshair;
        cinema.transform().setLocalPosition({5, 10, -3});
        cinema.transform().setLocalEuler({30, 45, 0});
        spawnPoint.transform().setLocalPosition({10, 0, 5});
        spawnPoint.transform().setLocalEuler({0, 270, 0});
        mover.cinemaCamera = &cinema;
        mover.playerCamera = &eye;
        mover.weaponObject = &weapons;
        mover.bodyObject = &body;
        for (const char* n : {"Hud0", "Hud1", "Hud2"}) hud.push_back(&w.createEntity(n));
        link.hud = hud;
        link.inventory = &inventory;
    }
};

struct PlacingCase {
    float yaw;
    bool crouched;
    float expectYaw;
    float expectHeight; // half the capsule above the target
};

// Rig already derives from ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class Placing : public Rig, public ::testing::WithParamInterface<PlacingCase> {};

TEST_P(Placing, OnlyOnceTheSceneHasRunMoreThanAFifthOfASecond) {
    const PlacingCase& c = GetParam();
    walker.crouched = c.crouched;
    mover.moveTarget = &spawnPoint;
    mover.cameraYaw = c.yaw;
    mover.moveRequest = true;
    const glm::vec3 start = playerObj.transform().position();
    // Half a frame of slack keeps rounding in the summed time from dropping or adding a step
    // around 0.2 s. The request must still be pending after the last of these frames; the one
    // after the loop serves it.
    while (w.clock().time() + fwtest::kFrame / 2 < 0.2) { // up to and including 0.2 s
        w.frame(fwtest::kFrame);
        ASSERT_TRUE(mover.moveRequest) << "at " << w.clock().time();
        expectNear(playerObj.transform().position(), start);
    }
    w.frame(fwtest::kFrame);
    EXPECT_FALSE(mover.moveRequest);
    expectNear(playerObj.transform().position(), {10, c.expectHeight, 5});
    // The yaw comes from cameraYaw, not from the spawn point's own 270. Comparing by angular
    // distance lets -90 and 270 count as the same heading.
    EXPECT_NEAR(engine::angleDistance(playerObj.transform().localYaw(), c.expectYaw), 0.0f, 1e-3);
    EXPECT_NEAR(eye.transform().localEuler().x, 20.0f, 1e-3) << "the camera keeps its pitch";
    EXPECT_NEAR(engine::angleDistance(engine::eulerFromQuat(eye.transform().rotation()).y, c.expectYaw), 0.0f, 1e-3)
        << "the view turns with the player";

    // A later request is served on the very next frame.
    playerObj.transform().setPosition({0, 0, 0});
    mover.moveRequest = true;
    w.frame(fwtest::kFrame);
    expectNear(playerObj.transform().position(), {10, c.expectHeight, 5});
}

INSTANTIATE_TEST_SUITE_P(Yaws, Placing,
                         ::testing::Values(PlacingCase{90, false, 90, 1.0f}, PlacingCase{180, false, 180, 1.0f},
                                           PlacingCase{-90, false, 270, 1.0f}, PlacingCase{0, true, 0, 0.6f}),
                         [](const auto& info) {
                             // GoogleTest allows no minus sign in a test name, so -90 becomes
                             // YawMinus90; the crouched row is named Yaw0Crouched.
                             const int yaw = static_cast<int>(info.param.yaw);
                             return (yaw < 0 ? "YawMinus" + std::to_string(-yaw) : "Yaw" + std::to_string(yaw)) +
                                 (info.param.crouched ? "Crouched" : "");
                         });

TEST_F(Rig, ReleaseAlwaysTakesTheCameraAndRestoreAlwaysGivesItBack) {
    w.frame(fwtest::kFrame);
    // Set away from the sights' default, so that the reset done by the release can be seen.
    mainCam.fieldOfView = 30;
    mover.releaseMainCamera();
    EXPECT_TRUE(mover.released);
    EXPECT_FALSE(weapons.activeSelf());
    EXPECT_FALSE(body.activeSelf());
    for (auto* e : hud) EXPECT_FALSE(e->activeSelf());
    EXPECT_FALSE(control.enabled());
    EXPECT_FALSE(look.enabled());
    EXPECT_FLOAT_EQ(mainCam.fieldOfView, sights.defaultFov);
    expectNear(mainCamObj.transform().position(), {5, 10, -3});
    cinema.transform().setLocalPosition({6, 11, -2}); // an animated cinema camera keeps the view
    w.frame(fwtest::kFrame);
    expectNear(mainCamObj.transform().position(), {6, 11, -2});

    mover.moveTarget = &spawnPoint;
    mainCam.fieldOfView = 30;
    mover.restoreCamera();
    EXPECT_FALSE(mover.released);
    EXPECT_TRUE(weapons.activeSelf());
    EXPECT_TRUE(body.activeSelf());
    EXPECT_TRUE(control.enabled());
    EXPECT_TRUE(look.enabled());
    EXPECT_FLOAT_EQ(mainCam.fieldOfView, sights.defaultFov);
    EXPECT_EQ(gunAnim.triggerCount("IdleForward"), 1);
    // Restoring puts the main camera at the move target at once, without any added body height;
    // the next frame moves it to the eye, since control is enabled again.
    expectNear(mainCamObj.transform().position(), {10, 0, 5});
    w.frame(fwtest::kFrame);
    expectNear(mainCamObj.transform().position(), eye.transform().position()); // control rides the player again

    // A second cutscene in the same scene (after an intro) takes the camera again, and a
    // release while released stays released.
    for (auto* e : hud) e->setActive(true);
    // The first pass takes the camera after a restore, the second while it is already taken. The
    // single restore below undoes both, so releases are not counted.
    for (int k = 0; k < 2; ++k) {
        mover.releaseMainCamera();
        EXPECT_TRUE(mover.released);
        EXPECT_FALSE(weapons.activeSelf());
        EXPECT_FALSE(body.activeSelf());
        EXPECT_FALSE(control.enabled());
        EXPECT_FALSE(look.enabled());
        for (auto* e : hud) EXPECT_FALSE(e->activeSelf());
        w.frame(fwtest::kFrame);
        expectNear(mainCamObj.transform().position(), {6, 11, -2});
    }
    mover.restoreCamera();
    EXPECT_FALSE(mover.released);
    EXPECT_TRUE(weapons.activeSelf());
    EXPECT_TRUE(control.enabled());
}

TEST_F(Rig, RestartBringsADeadPlayerBack) {
    engine::Entity& arenaUi = w.createEntity("ArenaUI");
    link.arena = true;
    link.arenaUi = &arenaUi;
    w.frame(fwtest::kFrame);
    // The release, the disabled sights and a fatal hit pile up, so that restartPlayer() has to
    // undo all three in one call.
    mover.releaseMainCamera();
    sights.setEnabled(false);
    player.ApplyDamage(1000);
    EXPECT_FALSE(arenaUi.activeSelf());
    EXPECT_FALSE(crosshair.activeSelf());

    mover.restartPlayer();
    EXPECT_FLOAT_EQ(player.hitPoints, 200.0f);
    EXPECT_TRUE(weapons.activeSelf());
    EXPECT_TRUE(control.enabled());
    EXPECT_TRUE(look.enabled());
    EXPECT_TRUE(sights.enabled());
    EXPECT_FALSE(cinema.activeSelf());
    EXPECT_TRUE(crosshair.activeSelf());
    EXPECT_TRUE(arenaUi.activeSelf());
    w.frame(fwtest::kFrame);
    // Going from 200 to 150 shows that the player takes damage again, which the restored number
    // alone would not.
    player.ApplyDamage(50);
    EXPECT_FLOAT_EQ(player.hitPoints, 150.0f) << "alive again";
}

} // namespace
