/*
 * Keeps two lists of soldiers populated and can move the player to a spawn point under temporary
 * protection. Creation and each update run the same refill, enemies before allies, so a slot whose
 * soldier was destroyed is filled again at the next update. The choices come from the world's
 * random generator, so changing the order of the draws changes the later ones too.
 */
#include "combat/ArenaSpawner.h"

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"

namespace game {

engine::InstanceSlot<ArenaSpawner> ArenaSpawner::instance;

ENGINE_COMPONENT_AS(ArenaSpawner, "spawn") {
    t.slot(ArenaSpawner::instance);
    t.field("enemyPref", &ArenaSpawner::enemyPref);
    t.field("enemiesSpawn", &ArenaSpawner::enemiesSpawn);
    t.field("AlliesPref", &ArenaSpawner::AlliesPref);
    t.field("AlliesSpawn", &ArenaSpawner::AlliesSpawn);
    t.field("minimumEnemies", &ArenaSpawner::minimumEnemies);
    t.field("minimumAllies", &ArenaSpawner::minimumAllies);
    t.field("instantiatedenemys", &ArenaSpawner::instantiatedenemys);
    t.field("instantiatedAllies", &ArenaSpawner::instantiatedAllies);
    t.field("FPSPlayer", &ArenaSpawner::FPSPlayer);
    t.field("FPSPlayerSpawn", &ArenaSpawner::FPSPlayerSpawn);
    t.needsEntries("FPSPlayerSpawn", "the arena spawner places the player on one of these");
    t.op("spawnenemys", &ArenaSpawner::spawnenemys);
    t.op("spawnbot", &ArenaSpawner::spawnbot);
    t.op("test", &ArenaSpawner::test);
}

void ArenaSpawner::onCreate() {
    // Set before the first spawns, so code that runs during them already finds the instance.
    instance.set(this);
    spawnenemys();
    spawnbot();
}

void ArenaSpawner::onUpdate() {
    spawnenemys();
    spawnbot();
}

void ArenaSpawner::spawnenemys() { refill(minimumEnemies, instantiatedenemys, enemiesSpawn, enemyPref); }

void ArenaSpawner::spawnbot() { refill(minimumAllies, instantiatedAllies, AlliesSpawn, AlliesPref); }

void ArenaSpawner::refill(int minimum, std::vector<engine::Ref<engine::Entity>>& slots,
                          const std::vector<engine::Ref<engine::Entity>>& points,
                          const std::vector<engine::Template>& templates) {
    // The draws below need at least one entry in each list to index.
    if (points.empty() || templates.empty()) return;
    engine::World& w = world();
    // The lower limit wins: a minimum of 8 with 5 slots keeps 5 soldiers, and with 10 slots the
    // last two are not refilled.
    for (int i = 0; i < minimum && i < static_cast<int>(slots.size()); ++i) {
        engine::Ref<engine::Entity>& slot = slots[static_cast<std::size_t>(i)];
        if (slot.alive()) continue;
        const engine::Entity& point =
            *points[static_cast<std::size_t>(w.random().range(0, static_cast<int>(points.size())))];
        const engine::Template& t =
            templates[static_cast<std::size_t>(w.random().range(0, static_cast<int>(templates.size())))];
        // Storing the new entity marks the slot as filled; without it the next update would spawn
        // another one.
        slot = w.spawn(t, point.transform().position());
    }
}

void ArenaSpawner::test() {
    framework::FPSPlayer& player = *FPSPlayer->get<framework::FPSPlayer>();
    // Without a point the player is left as it is: never made invulnerable with nothing to end it.
    if (FPSPlayerSpawn.empty()) throw engine::MissingReference("spawn.FPSPlayerSpawn holds no player spawn point");
    const engine::Entity& point =
        *FPSPlayerSpawn[static_cast<std::size_t>(world().random().range(0, static_cast<int>(FPSPlayerSpawn.size())))];
    player.invulnerable = true;
    engine::Transform& t = FPSPlayer->transform();
    t.setPosition(point.transform().position());
    t.setRotation(point.transform().rotation());
    startSequence(www());
}

// Runs as a sequence, so test returns at once and the protection ends after the wait.
engine::Sequence ArenaSpawner::www() {
    co_await wait(kInvulnerableTime);
    FPSPlayer->get<framework::FPSPlayer>()->invulnerable = false;
}

} // namespace game
