/*
 * Puts armed soldiers into a bare world and watches whom they target, when they shoot and when
 * they stop. The helper builds a soldier from a receiver, an AI, a walking agent and a rifle on a
 * child entity; the tests then run frames and read shot counts, recorded hits and targets. Most
 * checks depend on distance: the gun reaches 40, the AI's attack range is shorter, and a wall
 * between two soldiers blocks sight. Where walking would spoil the setup, the agent's speed is set
 * to 0.
 */
#include "platform/framework/soldier/AI.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NavAgent.h"
#include "platform/framework/soldier/SoldierAttack.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::FwTestReceiver;
using fwtest::run;

// Handles to the parts of one soldier. Copying it copies only the pointers; the world keeps the
// entity, and they hold as long as it exists.
struct Soldier {
    engine::Entity* e;
    AI* ai;
    FwTestReceiver* body;
    SoldierAttack* gun;
};

struct Battlefield : ::testing::Test {
    // Declared before the world and so destroyed after it, since the world is given its address as
    // a service.
    fwtest::TestLink link;
    engine::World w;
    NPCRegistry& registry = w.createEntity("NPCRegistry").add<NPCRegistry>();

    Battlefield() { w.addService(&link); }

    Soldier soldier(const std::string& name, int faction, glm::vec3 at, float yaw, float accuracy = 0.5f,
                    float damage = 10) {
        engine::Entity& e = w.createEntity(name);
        e.transform().setLocalPosition(at);
        e.transform().setLocalYaw(yaw);
        FwTestReceiver& body = e.add<FwTestReceiver>();
        AI& ai = e.add<AI>();
        ai.factionNum = faction;
        e.add<NavAgent>().speed = 3;
        engine::Entity& rifle = w.createEntity("Rifle", &e);
        SoldierAttack& gun = rifle.add<SoldierAttack>();
        gun.accuracy = accuracy;
        gun.damage = damage;
        gun.fireRate = 0.3f;
        // The range cases below rely on this number: 30 is within the gun's reach and 50 is beyond
        // it.
        gun.range = 40;
        return {&e, &ai, &body, &gun};
    }
    // Runs until `done` or `limit` seconds; the seconds it took.
    double runUntil(const std::function<bool()>& done, double limit) {
        // Time is read from the world's clock, so the limit does not depend on how fast the test
        // machine is. Reaching the limit is not reported as an error; the caller has to check its
        // condition afterwards.
        double start = w.clock().time();
        while (!done() && w.clock().time() - start < limit) w.frame(fwtest::kFrame);
        return w.clock().time() - start;
    }
};

TEST_F(Battlefield, SoldiersOfDifferentFactionsFightUntilOneDies) {
    Soldier a = soldier("Alpha", 2, {0, 0, 0}, 180); // both facing away at first
    Soldier b = soldier("Bravo", 3, {0, 0, 60}, 0);
    runUntil([&] { return !a.body->alive() || !b.body->alive(); }, 120);
    // Fails both when the time ran out with two alive and when both died.
    ASSERT_NE(a.body->alive(), b.body->alive()) << "exactly one survives";
    Soldier& winner = a.body->alive() ? a : b;
    Soldier& loser = a.body->alive() ? b : a;

    EXPECT_LE(glm::length(a.e->transform().position() - b.e->transform().position()), a.ai->attackRange + 0.5f)
        << "they closed in";
    EXPECT_GT(winner.gun->shotsFired(), winner.gun->hits()) << "accuracy 0.5 misses some";
    EXPECT_FALSE(winner.body->hits.empty()) << "both fought";
    // Everything that struck the loser has to come from the winner at the full 10 points, so
    // distance does not weaken a rifle shot.
    for (const fwtest::Hit& h : loser.body->hits) {
        EXPECT_EQ(h.attacker, winner.e);
        EXPECT_FLOAT_EQ(h.damage, 10.0f);
        EXPECT_FALSE(h.isPlayer);
        EXPECT_FALSE(h.isExplosion);
        EXPECT_EQ(h.hitBody, nullptr);
    }

    const int shots = winner.gun->shotsFired();
    // Three seconds would be enough for ten more shots at 0.3 seconds each.
    run(w, 3);
    EXPECT_EQ(winner.gun->shotsFired(), shots) << "nobody shoots the dead";
    // The winner may have no target or another one, only not the dead soldier.
    EXPECT_FALSE(winner.ai->target.alive() && winner.ai->target.get() == loser.e);
}

TEST_F(Battlefield, NobodyTargetsItsOwnSide) {
    Soldier a = soldier("Alpha", 2, {0, 0, 0}, 0);
    // The two face each other 10 apart with nothing between, so only their shared faction keeps
    // them from becoming targets.
    Soldier b = soldier("Bravo", 2, {0, 0, 10}, 180);
    engine::Entity& playerObj = w.createEntity("Player");
    playerObj.transform().setLocalPosition({5, 1, 5});
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    playerObj.add<PlayerWalker>();
    Soldier ally = soldier("Ally", 1, {30, 0, 5}, 270, 1.0f, 5);
    for (int i = 0; i < 300; ++i) {
        w.frame(fwtest::kFrame);
        // Checked after each frame, because a wrong target held for a moment would no longer show
        // at the end.
        ASSERT_NE(a.ai->target.get(), b.e);
        ASSERT_NE(b.ai->target.get(), a.e);
        ASSERT_NE(ally.ai->target.get(), &playerObj) << "faction 1 is the player's side";
    }
    EXPECT_LT(player.hitPoints, 200.0f) << "the enemies went for the player";
    EXPECT_FALSE(a.body->hits.empty() && b.body->hits.empty()) << "the ally went for the enemies";
    for (const Soldier* s : {&a, &b})
        for (const fwtest::Hit& h : s->body->hits) EXPECT_EQ(h.attacker, ally.e);
}

TEST_F(Battlefield, AWallBlocksSight) {
    Soldier a = soldier("Alpha", 2, {0, 0, 0}, 0);
    Soldier b = soldier("Bravo", 3, {0, 0, 20}, 180);
    // Standing still, the soldiers cannot walk round the wall and gain a clear view that way.
    a.e->get<NavAgent>()->speed = 0;
    b.e->get<NavAgent>()->speed = 0;
    engine::Entity& wall = w.createEntity("Wall");
    wall.transform().setLocalPosition({0, 1.5f, 10});
    // The wall stands halfway between them and is 3 high, so it also covers the line between their
    // eyes.
    wall.add<engine::BoxCollider>().size = {10, 3, 0.5f};
    run(w, 3);
    EXPECT_EQ(a.gun->shotsFired() + b.gun->shotsFired(), 0);
    EXPECT_FALSE(a.ai->canSee(*b.e, b.ai->eyeHeight));

    wall.setActive(false);
    run(w, 1);
    EXPECT_GT(a.gun->shotsFired(), 0);
    EXPECT_GT(b.gun->shotsFired(), 0);
}

// Beyond attackRange a soldier holds its fire unless it sees the target within its gun's range;
// standing still, it keeps to the fire rate while it does.
struct RangeCase {
    float distance;
    bool wall;
    bool shoots;
};
struct BeyondAttackRange : Battlefield, ::testing::WithParamInterface<RangeCase> {};

TEST_P(BeyondAttackRange, SightStillDecidesEveryShot) {
    const RangeCase c = GetParam();
    Soldier a = soldier("Alpha", 2, {0, 0, 0}, 0);
    Soldier b = soldier("Bravo", 3, {0, 0, c.distance}, 180);
    a.e->get<NavAgent>()->speed = 0;
    b.e->get<NavAgent>()->speed = 0;
    if (c.wall) {
        engine::Entity& wall = w.createEntity("Wall");
        wall.transform().setLocalPosition({0, 1.5f, c.distance / 2});
        wall.add<engine::BoxCollider>().size = {10, 3, 0.5f};
    }
    run(w, 3);
    // Guards the premise of the test: if attackRange grew past 30, the shorter cases would no
    // longer test what happens beyond it.
    ASSERT_GT(c.distance, a.ai->attackRange);
    if (c.shoots) {
        // Three seconds at 0.3 seconds a shot make ten; nine leaves room for the time it takes to
        // notice the target.
        EXPECT_GE(a.gun->shotsFired(), 9); // every 0.3 s for 3 s
        EXPECT_GE(b.gun->shotsFired(), 9);
    } else {
        EXPECT_EQ(a.gun->shotsFired() + b.gun->shotsFired(), 0);
    }
}
// At 30 with a clear view both shoot. At 30 with a wall there is no sight, and at 50 the view is
// clear but the target is beyond the gun's range of 40.
INSTANTIATE_TEST_SUITE_P(Framework, BeyondAttackRange,
                         ::testing::Values(RangeCase{30, false, true}, RangeCase{30, true, false},
                                           RangeCase{50, false, false}));

TEST_F(Battlefield, StoppingItsSequencesStopsASoldierUntilItIsActivatedAgain) {
    engine::Entity& playerObj = w.createEntity("Player");
    playerObj.transform().setLocalPosition({0, 1, 10});
    // With 1 point of damage a shot the player outlives the whole test, so a silent gun cannot be
    // explained by a dead target.
    playerObj.add<FPSPlayer>().hitPoints = 1e6f;
    Soldier s = soldier("Enemy", 2, {0, 0, 0}, 0, 1.0f, 1);
    run(w, 1);
    ASSERT_GT(s.gun->shotsFired(), 0);
    s.ai->stopSequences(); // as the game does for a soldier that died without a corpse
    const int shots = s.gun->shotsFired();
    // Moves the player from straight ahead to the side. A working soldier would have to turn 90
    // degrees to follow, so an unchanged yaw shows that turning has stopped as well as shooting.
    playerObj.transform().setLocalPosition({10, 1, 0});
    run(w, 2);
    EXPECT_EQ(s.gun->shotsFired(), shots);
    EXPECT_NEAR(s.e->transform().localYaw(), 0.0f, 1e-3) << "it does not even turn";

    // Switching the entity off and on starts the sequences again. Within the next second the
    // soldier has to turn to the player's new place and fire.
    s.e->setActive(false);
    s.e->setActive(true);
    run(w, 1);
    EXPECT_GT(s.gun->shotsFired(), shots);
}

TEST_F(Battlefield, ASoldierKillsThePlayer) {
    std::vector<engine::Entity*> hud;
    for (const char* n : {"Hud0", "Hud1", "Hud2"}) hud.push_back(&w.createEntity(n));
    // The link names these entities as the HUD, and the player's death is expected to switch them
    // all off.
    link.hud = hud;
    engine::Entity& playerObj = w.createEntity("Player");
    playerObj.transform().setLocalPosition({0, 1, 15});
    FPSPlayer& player = playerObj.add<FPSPlayer>();
    playerObj.add<PlayerWalker>();
    fwtest::FwEventCounter& deaths = w.createEntity("Deaths").add<fwtest::FwEventCounter>();
    // The handler is bound by type and method name, so a failed lookup is caught here and not
    // mistaken later for a death that raised no event.
    ASSERT_TRUE(player.onDie.bind(deaths.entity(), "FwEventCounter", "hit"));
    // Yaw 90 faces +x while the player stands along +z, so the soldier has to turn before its
    // first shot.
    Soldier s = soldier("Enemy", 2, {0, 0, 0}, 90, 1.0f, 50);

    runUntil([&] { return player.dead(); }, 30);
    ASSERT_TRUE(player.dead());
    EXPECT_EQ(s.gun->hits(), 4) << "200 hit points, 50 a shot";
    EXPECT_EQ(deaths.count, 1);
    for (auto* e : hud) EXPECT_FALSE(e->activeSelf());
    run(w, 3);
    EXPECT_EQ(s.gun->hits(), 4) << "the soldier stops at the player's death";
    // Still one after three more seconds, so the death event is raised once and not again while
    // the player lies dead.
    EXPECT_EQ(deaths.count, 1);
}

} // namespace
