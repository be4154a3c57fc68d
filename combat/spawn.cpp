/*
 * Keeps two sides topped up through one routine, refill, which spawnenemys and spawnbot call with
 * their own minimum, slots, points and templates. The slot lists are the record of who is in play:
 * refill reads them to find gaps and writes each new soldier back. test works apart from that,
 * moving the player and starting www to end the protection later.
 */
#include "combat/spawn.h"

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"

namespace game {

engine::InstanceSlot<spawn> spawn::instance;

ENGINE_COMPONENT(spawn) {
    t.slot(spawn::instance);
    t.field("enemyPref", &spawn::enemyPref);
    t.field("enemiesSpawn", &spawn::enemiesSpawn);
    t.field("AlliesPref", &spawn::AlliesPref);
    t.field("AlliesSpawn", &spawn::AlliesSpawn);
    t.field("minimumEnemies", &spawn::minimumEnemies);
    t.field("minimumAllies", &spawn::minimumAllies);
    t.field("instantiatedenemys", &spawn::instantiatedenemys);
    t.field("instantiatedAllies", &spawn::instantiatedAllies);
    t.field("FPSPlayer", &spawn::FPSPlayer);
    t.field("FPSPlayerSpawn", &spawn::FPSPlayerSpawn);
    t.needsEntries("FPSPlayerSpawn", "the arena spawner places the player on one of these");
    t.op("spawnenemys", &spawn::spawnenemys);
    t.op("spawnbot", &spawn::spawnbot);
    t.op("test", &spawn::test);
}

void spawn::onCreate() {
    instance.set(this);
    spawnenemys();
    spawnbot();
}

void spawn::onUpdate() {
    spawnenemys();
    spawnbot();
}

void spawn::spawnenemys() { refill(minimumEnemies, instantiatedenemys, enemiesSpawn, enemyPref); }

void spawn::spawnbot() { refill(minimumAllies, instantiatedAllies, AlliesSpawn, AlliesPref); }

void spawn::refill(int minimum, std::vector<engine::Ref<engine::Entity>>& slots,
                   const std::vector<engine::Ref<engine::Entity>>& points,
                   const std::vector<engine::Template>& templates) {
    // Guards the index draws below, since an empty list has no element to pick.
    if (points.empty() || templates.empty()) return;
    engine::World& w = world();
    // Both limits apply: a minimum of 8 with 5 slots fills slots 0 to 4, and with 12 slots it
    // leaves 8 to 11 alone.
    for (int i = 0; i < minimum && i < static_cast<int>(slots.size()); ++i) {
        engine::Ref<engine::Entity>& slot = slots[static_cast<std::size_t>(i)];
        if (slot.alive()) continue;
        const engine::Entity& point =
            *points[static_cast<std::size_t>(w.random().range(0, static_cast<int>(points.size())))];
        const engine::Template& t =
            templates[static_cast<std::size_t>(w.random().range(0, static_cast<int>(templates.size())))];
        // Storing the reference is what marks the slot as filled; without it, every frame would
        // spawn another soldier here.
        slot = w.spawn(t, point.transform().position());
    }
}

void spawn::test() {
    framework::FPSPlayer& player = *FPSPlayer->get<framework::FPSPlayer>();
    // Without a point the player is left as it is: never made invulnerable with nothing to end it.
    if (FPSPlayerSpawn.empty()) throw engine::MissingReference("spawn.FPSPlayerSpawn holds no player spawn point");
    const engine::Entity& point =
        *FPSPlayerSpawn[static_cast<std::size_t>(world().random().range(0, static_cast<int>(FPSPlayerSpawn.size())))];
    player.invulnerable = true;
    engine::Transform& t = FPSPlayer->transform();
    t.setPosition(point.transform().position());
    t.setRotation(point.transform().rotation());
    // The wait runs in the sequence, not here, so test returns with the player still invulnerable.
    startSequence(www());
}

engine::Sequence spawn::www() {
    co_await wait(kInvulnerableTime);
    // The component is looked up again after the wait, so no reference to it is held across the 5
    // s.
    FPSPlayer->get<framework::FPSPlayer>()->invulnerable = false;
}

} // namespace game
