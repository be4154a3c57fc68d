/*
 * Plays one long scenario through simulated axes and keys and checks what the walker, sights,
 * crouch, weapon list and gun make of them. An input keeps its value until the test sets it back,
 * so each step releases what it pressed. The steps build on each other: the player has to land
 * before walking, and the weapon switch decides which gun the trigger fires. Death comes last
 * because it ends the player's control.
 */
#include "platform/framework/PlayerInput.h"

#include <gtest/gtest.h>

#include "platform/engine/input/Input.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/IronSights.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::run;

// Members are built in the order they are declared, so the world has to come before the entities
// made from it. The camera and the weapons are children of the player and move with it.
struct Controls : ::testing::Test {
    engine::World w;
    engine::Input& input = engine::inputOf(w);
    engine::Entity& floor = w.createEntity("Floor");
    engine::Entity& playerObj = w.createEntity("Player");
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    engine::CharacterController& cc = playerObj.add<engine::CharacterController>();
    PlayerWalker& walker = playerObj.add<PlayerWalker>();
    PlayerInput& controls = playerObj.add<PlayerInput>();
    engine::Entity& camObj = w.createEntity("Camera", &playerObj);
    ViewCamera& cam = camObj.add<ViewCamera>();
    IronSights& sights = camObj.add<IronSights>();
    engine::Entity& weapons = w.createEntity("Weapons", &playerObj);
    WeaponInventory& inv = weapons.add<WeaponInventory>();
    std::vector<Weapon*> guns;

    Controls() {
        floor.transform().setLocalPosition({0, -0.5f, 0});
        floor.add<engine::BoxCollider>().size = {100, 1, 100};
        // The floor's top is at y = 0, so the player begins in the air and has to fall before it
        // counts as grounded.
        playerObj.transform().setLocalPosition({0, 3, 0});
        camObj.setTag("MainCamera");
        for (int i = 0; i < 2; ++i) {
            engine::Entity& g = w.createEntity("Gun" + std::to_string(i), &weapons);
            guns.push_back(&g.add<Weapon>());
            guns.back()->owned = true;
            inv.weaponOrder.emplace_back(&g);
        }
        // Without a switch time the newly selected gun is ready within the frames that the key
        // press takes.
        inv.switchTime = 0;
    }
};

TEST_F(Controls, WalkFallAimCrouchSwitchAndFire) {
    run(w, 2);
    EXPECT_NEAR(playerObj.transform().position().y, 1.0f, 0.05f) << "gravity brings it down onto the floor";
    EXPECT_TRUE(cc.isGrounded());

    input.setAxis("Horizontal", 1);
    input.setAxis("Vertical", 1);
    const glm::vec3 start = playerObj.transform().position();
    run(w, 1);
    input.setAxis("Horizontal", 0);
    input.setAxis("Vertical", 0);
    glm::vec3 moved = playerObj.transform().position() - start;
    // Both axes at 1 give a vector of length 1.41. Used as it is, it would carry the player 1.41
    // times walkSpeed in this second, so the input has to be limited to length 1.
    EXPECT_NEAR(std::hypot(moved.x, moved.z), walker.walkSpeed, 0.1f) << "no faster on diagonals";
    EXPECT_GT(moved.x, 0);
    EXPECT_GT(moved.z, 0);

    input.setKey("mouse 1", true);
    run(w, 1);
    EXPECT_TRUE(player.zoomed);
    EXPECT_FLOAT_EQ(cam.fieldOfView, sights.zoomFov);
    input.setKey("mouse 1", false);
    run(w, 1);
    EXPECT_FALSE(player.zoomed);
    EXPECT_FLOAT_EQ(cam.fieldOfView, sights.defaultFov);

    // The key is down for a single frame, yet the crouch has to last after its release, along with
    // the lower controller height.
    input.setKey("c", true);
    w.frame(fwtest::kFrame);
    input.setKey("c", false);
    run(w, 0.1);
    EXPECT_TRUE(walker.crouched);
    EXPECT_FLOAT_EQ(cc.height, walker.crouchHeight);
    input.setKey("c", true);
    w.frame(fwtest::kFrame);
    input.setKey("c", false);
    w.frame(fwtest::kFrame);
    EXPECT_FALSE(walker.crouched) << "the key toggles";
    // This stays set to the end, so the remaining steps run with the player held crouched.
    controls.crouchHold = true;
    input.setKey("c", true);
    w.frame(fwtest::kFrame);
    EXPECT_TRUE(walker.crouched) << "held crouched whatever the key does";
    input.setKey("c", false);

    input.setKey("q", true);
    w.frame(fwtest::kFrame);
    input.setKey("q", false);
    w.frame(fwtest::kFrame);
    EXPECT_EQ(inv.currentWeapon, 1);
    input.setKey("mouse 0", true);
    run(w, 1);
    input.setKey("mouse 0", false);
    EXPECT_EQ(guns[0]->shotsFired(), 0);
    // fireRate is the time between shots, so one second holds 1 / fireRate of them. The tolerance
    // of one shot covers where the first and last fall within that second.
    EXPECT_NEAR(guns[1]->shotsFired(), 1.0 / guns[1]->fireRate, 1.0) << "held: fires at its rate";

    // The damage is far above the player's hit points. The axis is pushed only after death, and
    // forward is z here, so a change in z would mean the input still moves the body.
    player.ApplyDamage(1000);
    input.setAxis("Vertical", 1);
    const glm::vec3 deadAt = playerObj.transform().position();
    run(w, 0.5);
    EXPECT_NEAR(playerObj.transform().position().z, deadAt.z, 1e-4) << "the dead do not walk";
}

} // namespace
