// What the proving ground's robot and simple player hand to the damage-indicator package:
// the strength of a blunt-force hit, and the indicator angle the player sets.
#include <gtest/gtest.h>

#include "combat/Robot.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/SphereCollider.h"
#include "platform/sdk/Sdks.h"
#include "tests/game/GameFixture.h"

namespace {

// Searches from the newest mark backwards, so an older one with the same key does not hide the
// latest hit. The -1 returned on failure matches no strength expected here.
float lastStrength(sdk::SimulatedDamageIndicators& ind, std::string_view key) {
    for (auto it = ind.active().rbegin(); it != ind.active().rend(); ++it)
        if (it->key == key) return it->strength;
    ADD_FAILURE() << "no active " << key;
    return -1;
}

// Skips the robot's solid spheres. It throws when there is no trigger, since a reference has to
// refer to something.
engine::Collider& robotTrigger(engine::World& w) {
    for (auto* c : w.find("Robot")->getAll<engine::SphereCollider>())
        if (c->isTrigger) return *c;
    throw std::logic_error("the robot has no trigger");
}

TEST(RangeIndicators, ATouchShowsBluntForceAtFullStrengthOnlyWhenItEndsARam) {
    gametest::GameWorld g;
    g.load("Range");
    auto& ind = sdk::of(g.world()).indicators();
    auto* robot = g->findComponent<game::Robot>();
    ASSERT_NE(robot, nullptr);
    auto& player = *g->find("Player")->get<engine::CharacterController>();
    struct Case {
        game::ROBOT_MODE mode;
        float strength;
    };
    for (Case c : {Case{game::TRAVEL_NODE, 0.0f}, Case{game::PAUSE, 0.0f}, Case{game::TRAVEL_NODE_SHOOT, 0.0f},
                   Case{game::ATTACK, 1.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The mode is set right before the touch and no frame runs between, so the robot's own
        // update cannot change it.
        robot->_mode = c.mode;
        g->physics().deliverTrigger(engine::TriggerPhase::Enter, robotTrigger(g.world()), player);
        EXPECT_EQ(lastStrength(ind, "BluntForce"), c.strength);
        EXPECT_EQ(ind.active().back().sourcePosition, robot->transform().position());
        // Each Enter is closed by its Exit, so the next case begins as a new touch.
        g->physics().deliverTrigger(engine::TriggerPhase::Exit, robotTrigger(g.world()), player);
    }
    // Touches of strength 0 count as activations as well, hence four.
    EXPECT_EQ(ind.activations("BluntForce"), 4u);
    // The scene's indicator types show one blunt-force mark at a time, for a second.
    EXPECT_EQ(ind.activeCount("BluntForce"), 1u);
    // 61 frames are 1.017 s, just past the mark's one second.
    g.frames(61);
    EXPECT_EQ(ind.activeCount("BluntForce"), 0u);
}

TEST(RangeIndicators, TabTogglesTheAngleBetweenFiftyAndZeroAndXrStartsAtFifty) {
    for (bool xr : {false, true}) {
        SCOPED_TRACE(xr);
        gametest::GameWorld g;
        // Has to come before the scene loads, because the starting angle is already checked right
        // after loading.
        engine::inputOf(g.world()).setXrPresent(xr);
        auto& ind = sdk::of(g.world()).indicators();
        // 20 is neither of the toggle's values, so finding it after the load proves the player has
        // not touched the angle.
        ind.setIndicatorAngle(20); // the package's own setting until the player changes it
        g.load("Range");
        EXPECT_EQ(ind.angle(), xr ? 50.0f : 20.0f);
        // From 50 the first press gives 0; from the untouched 20 it gives 50.
        for (float want : xr ? std::vector<float>{0, 50} : std::vector<float>{50, 0}) {
            engine::inputOf(g.world()).setKey("tab", true);
            g.frames(1);
            // The key is released for a frame so that the next round is a new press and not one
            // long hold.
            engine::inputOf(g.world()).setKey("tab", false);
            g.frames(1);
            EXPECT_EQ(ind.angle(), want);
        }
    }
}

} // namespace
