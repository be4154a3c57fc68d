/*
 * Runs the autopilot and its sight against a small scene built as JSON text, and checks which
 * enemies are reported and when shots are fired. The scene text is joined from fragments, written
 * to a temporary folder beside a manifest, and loaded by a world that the fixture creates. That
 * start step has to come first in a test, because the world and the screen do not exist before it.
 * After that, time moves one frame at a time: the world advances a sixtieth of a second, then the
 * screen is refreshed from it.
 */
#include "app/play/Autopilot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/play/AutopilotSight.h"
#include "app/screen/PlayScreen.h"
#include "combat/CharacterDamage.h"
#include "platform/engine/World.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/soldier/AI.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A soldier standing still: no attack, an agent that does not walk.
std::string soldier(const char* name, float x, float z, int faction = 2, int hitPoints = 100) {
    // Doubled braces come out of fmt as single ones, and each plain pair takes the next argument.
    // Hit points stand before the faction in the text, so the arguments are passed in that order,
    // not in the order of the parameters.
    return fmt::format(R"({{ "name": "{}", "position": [{}, 0, {}], "components": [
        {{ "type": "CharacterDamage", "fields": {{ "hitPoints": {} }} }},
        {{ "type": "AI", "fields": {{ "factionNum": {}, "sightRange": 0 }} }},
        {{ "type": "NavAgent", "fields": {{ "speed": 0 }} }},
        {{ "type": "CapsuleCollider", "fields": {{ "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] }} }} ] }})",
                       name, x, z, hitPoints, faction);
}

// The player at the origin facing +z, with a rifle, its camera, and the fire control on screen.
std::string fightScene(const std::vector<std::string>& extra) {
    // The text stops after the HUD entity with the list still open, so more entities can follow.
    // The Fire control starts inactive, and a test that wants shooting has to switch it on.
    std::string s = R"({ "entities": [
  { "name": "NPCRegistry", "components": [ { "type": "NPCRegistry" } ] },
  { "name": "Ground", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [200, 1, 200] } } ] },
  { "name": "MainCamera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [
      { "type": "ViewCamera", "fields": { "fieldOfView": 60 } },
      { "type": "CameraControl", "fields": { "anchor": "Player/FPCamera" } } ] },
  { "name": "Player", "tag": "Player", "position": [0, 1, 0], "components": [
      { "type": "FPSPlayer" },
      { "type": "PlayerWalker", "fields": { "walkSpeed": 4, "standHeight": 2 } },
      { "type": "CharacterController", "fields": { "radius": 0.4, "height": 2 } },
      { "type": "Rigidbody", "fields": { "mass": 70, "useGravity": false } },
      { "type": "PlayerInput" },
      { "type": "MouseLook", "fields": { "pitchPivot": "Player/FPCamera", "sensitivity": 2 } } ],
    "children": [ { "name": "FPCamera", "position": [0, 0.6, 0], "children": [
      { "name": "Weapons", "components": [ { "type": "WeaponInventory", "fields": { "weaponOrder": ["Player/FPCamera/Weapons/Rifle"], "firstWeapon": 0 } } ],
        "children": [ { "name": "Rifle", "components": [
          { "type": "Weapon", "fields": { "owned": true, "damage": 34, "fireRate": 0.1, "accuracy": 1, "range": 300 } } ] } ] } ] } ] },
  { "name": "HUD", "children": [ { "name": "Fire", "active": false, "components": [ { "type": "Image" } ] } ] })";
    // The comma goes in front of each extra, because an entity stands before it already. With no
    // extras the result is still valid JSON.
    for (const auto& e : extra) s += ",\n  " + e;
    return s + "\n] }";
}

class AutopilotTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The screen was built on the world, so it goes first.
        screen_.reset();
        world_.reset();
    }

    void start(const std::string& scene) {
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete on disk before the world is given the folder.
        std::ofstream(dir_ / "manifest.json") << R"({ "startup": "Fight", "scenes": { "Fight": "fight.json" } })";
        std::ofstream(dir_ / "fight.json") << scene;
        engine::WorldOptions o;
        o.scenesDir = dir_;
        world_ = std::make_unique<engine::World>(o);
        screen_ = std::make_unique<PlayScreen>(*world_);
        world_->loadScene("Fight");
        // One frame runs after the load, so a test begins with a scene that has been updated once
        // and a screen refreshed from it.
        frame();
        ASSERT_EQ(world_->sceneName(), "Fight");
    }
    void frame() {
        world_->frame(1.0 / 60);
        screen_->refresh();
    }
    // The name must belong to an entity of the loaded scene that has a CharacterDamage, since both
    // pointers are followed directly.
    game::CharacterDamage& soldierAt(const char* name) { return *world_->findPath(name)->get<game::CharacterDamage>(); }

    testsupport::TempDir tmp_{"fps-autopilot"};
    // Initialised from tmp_, so it has to stay declared after it.
    fs::path dir_ = tmp_.path();
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<PlayScreen> screen_;
};

TEST_F(AutopilotTest, SeesHostileSoldiersInFrontAndInTheOpenNearestFirst) {
    // Each soldier left out of the result fails for one reason. Side is about 89 degrees off the
    // view direction, Hidden has the wall at z 15 in front of it, Ally is of faction 1 and Dead
    // has no hit points. Far stays visible past the wall: its line of sight is at x 2.5 when z is
    // 15, while the wall ends at x 1. Far is also listed before Near, so the expected order can't
    // come from the scene's order.
    start(fightScene({
        soldier("Far", 5, 30),
        soldier("Near", -1, 8),
        soldier("Behind", 0, -10),
        soldier("Side", 20, 0.5),
        soldier("Hidden", 0, 20),
        soldier("Ally", 2.5, 5, 1),
        soldier("Dead", -2, 6, 2, 0),
        R"({ "name": "Wall", "position": [0, 1.5, 15], "components": [ { "type": "BoxCollider", "fields": { "size": [2, 3, 0.5] } } ] })",
    }));
    AutopilotSight sight(*world_);
    std::vector<std::string> seen;
    for (const auto& s : sight.look()) seen.push_back(s.soldier->entity().name());
    EXPECT_EQ(seen, (std::vector<std::string>{"Near", "Far"}));

    // Turned round, the one behind is the only one in view.
    world_->findPath("Player")->transform().setLocalYaw(180);
    // The turn needs a frame before the next look, as MainCamera is a separate entity anchored to
    // the player's FPCamera.
    frame();
    seen.clear();
    for (const auto& s : sight.look()) seen.push_back(s.soldier->entity().name());
    EXPECT_EQ(seen, (std::vector<std::string>{"Behind"}));
}

TEST_F(AutopilotTest, FightsOnlyWithTheFireControlOnScreenAndLooksRoundForEnemies) {
    // Neither enemy starts in front of the player: Behind is almost straight back and Left is
    // about 79 degrees to the side. The ally stands right ahead, where a careless shot would hit
    // it.
    start(fightScene({soldier("Behind", 1, -12), soldier("Left", -15, 3), soldier("Ally", 0, 6, 1)}));
    std::vector<std::string> notes;
    Autopilot pilot(*world_, *screen_, [&](const std::string& kind, const std::string&, nlohmann::ordered_json) {
        notes.push_back(kind);
    });
    auto& rifle = *world_->findPath("Player/FPCamera/Weapons/Rifle")->get<framework::Weapon>();
    // The pilot acts before each frame, so the frame that follows already has its input. At 60
    // frames a second, run(2) makes 120 such steps.
    auto run = [&](double seconds) {
        for (int i = 0; i < seconds * 60; ++i) {
            pilot.act();
            frame();
        }
    };
    run(2);
    EXPECT_EQ(rifle.shotsFired(), 0) << "no fire control on screen";
    world_->findPath("HUD/Fire")->setActive(true);
    run(20);
    EXPECT_FALSE(soldierAt("Behind").alive());
    EXPECT_FALSE(soldierAt("Left").alive());
    EXPECT_FLOAT_EQ(soldierAt("Ally").hitPoints, 100) << "never fires at its own side";
    EXPECT_GT(rifle.shotsFired(), 0);
    // Counted over the whole test so far, so each enemy is announced once and the ally not at all.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "target"), 2);

    // Nothing left to fight: the trigger is let go.
    const int shots = rifle.shotsFired();
    run(2);
    EXPECT_EQ(rifle.shotsFired(), shots);
}

} // namespace
} // namespace app
