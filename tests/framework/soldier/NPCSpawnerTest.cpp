/*
 * Loads a small scene from text and lets two spawners fill it with soldiers who then fight.
 * Parsing gives a definition only; the test creates the entities from its roots and hands each
 * spawner its template before the first frame, in which the spawning takes place. It then checks
 * the links between spawner, soldier and registry, the outcome of the fight, and that a soldier
 * can be taken off its spawner's list.
 */
#include "platform/framework/soldier/NPCSpawner.h"

#include <gtest/gtest.h>

#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/SoldierAttack.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;

// Two spawners facing each other across a yard, each with its soldier template.
constexpr const char* kYard = R"({
  "entities": [
    { "name": "Registry", "components": [ { "type": "NPCRegistry" } ] },
    { "name": "EastGate", "position": [0, 0, 30], "rotation": [0, 180, 0] },
    { "name": "WestGate", "position": [0, 0, -30] },
    { "name": "Enemies", "components": [ { "type": "NPCSpawner",
        "fields": { "spawnPoints": ["EastGate"], "spawnOnStart": 2 } } ] },
    { "name": "Allies", "components": [ { "type": "NPCSpawner",
        "fields": { "spawnPoints": ["WestGate"], "spawnOnStart": 1 } } ] }
  ],
  "templates": {
    "Enemy": { "name": "Enemy", "components": [
        { "type": "FwTestReceiver", "fields": { "hitPoints": 30 } },
        { "type": "AI", "fields": { "factionNum": 2, "attackRange": 15 } },
        { "type": "NavAgent", "fields": { "speed": 4 } } ],
      "children": [ { "name": "Rifle", "components": [
        { "type": "SoldierAttack", "fields": { "damage": 10, "accuracy": 0.25, "fireRate": 0.4 } } ] } ] },
    "Ally": { "name": "Ally", "components": [
        { "type": "FwTestReceiver", "fields": { "hitPoints": 1000 } },
        { "type": "AI", "fields": { "factionNum": 1 } },
        { "type": "NavAgent" } ],
      "children": [ { "name": "Rifle", "components": [
        { "type": "SoldierAttack", "fields": { "damage": 10, "accuracy": 1, "fireRate": 0.2 } } ] } ] }
  }
})";

TEST(NPCSpawner, SpawnsFromTemplatesAndKeepsItsList) {
    engine::World w;
    engine::SceneRead read = w.scenes().parse(kYard, "yard.json", "Yard");
    ASSERT_TRUE(read.def) << (read.errors.empty() ? "" : read.errors[0].text());
    for (const auto& root : read.def->roots) w.instantiate(root, nullptr, read.def->file);
    NPCSpawner& enemies = *w.findPath("Enemies")->get<NPCSpawner>();
    NPCSpawner& allies = *w.findPath("Allies")->get<NPCSpawner>();
    // The scene text leaves npcTemplates unset, so they are filled in here. It has to happen
    // before the first frame, because spawnOnStart uses them then.
    enemies.npcTemplates = {engine::Template{"Enemy", read.def->templates.at("Enemy")}};
    allies.npcTemplates = {engine::Template{"Ally", read.def->templates.at("Ally")}};
    NPCRegistry& registry = *w.findPath("Registry")->get<NPCRegistry>();

    w.frame(fwtest::kFrame);
    ASSERT_EQ(enemies.spawnedNpcs.size(), 2u);
    ASSERT_EQ(allies.spawnedNpcs.size(), 1u);
    std::vector<AI*> spawned;
    // These pointers are read again after the fight, so the test depends on dead soldiers'
    // entities staying in the world.
    for (auto& r : enemies.spawnedNpcs) spawned.push_back(r->get<AI>());
    AI* ally = allies.spawnedNpcs[0]->get<AI>();
    for (AI* ai : spawned) {
        EXPECT_EQ(ai->spawner.get(), &enemies);
        EXPECT_TRUE(ai->spawned);
        EXPECT_TRUE(registry.contains(*ai));
        EXPECT_EQ(ai->factionNum, 2);
        // EastGate stands at z = 30. Only z is compared, so the check says nothing of how the two
        // soldiers are placed along x.
        EXPECT_NEAR(ai->entity().transform().position().z, 30.0f, 1e-4);
    }
    EXPECT_EQ(ally->spawner.get(), &allies);

    // The ally needs three hits of 10 for each enemy and does not miss. The two enemies together
    // deal about 2 * 10 * 0.25 / 0.4 = 12.5 a second against its 1000 hit points, so even 20
    // seconds of steady fire would leave it well alive.
    fwtest::run(w, 20); // the ally, accurate and tough, wins
    for (AI* ai : spawned) EXPECT_FALSE(ai->alive()) << ai->entity().name();
    EXPECT_TRUE(ally->alive());
    // The lost hit points prove that the enemies shot back, so the ally did not win over idle
    // targets.
    EXPECT_LT(ally->entity().get<fwtest::FwTestReceiver>()->hitPoints, 1000.0f);
    EXPECT_GT(spawned[0]->entity().getInChildren<SoldierAttack>()->shotsFired(), 0);

    // Death alone does not shorten the list here: both enemies are dead, and one entry goes only
    // with this call. The other entry has to remain.
    enemies.unregisterSpawned(*spawned[0]);
    ASSERT_EQ(enemies.spawnedNpcs.size(), 1u);
    EXPECT_EQ(enemies.spawnedNpcs[0].get(), &spawned[1]->entity());
}

} // namespace
