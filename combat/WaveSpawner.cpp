/*
 * Drives the waves by comparing counters that the enemies' death events feed. NextWave only spawns
 * and raises enemiesAlive; onUpdate decides when to call it, testing for a new wave before it
 * tests the goal. Once set, complete shuts off both tests.
 */
#include "combat/WaveSpawner.h"

#include "platform/engine/World.h"

namespace game {

engine::InstanceSlot<WaveSpawner> WaveSpawner::instance;

ENGINE_COMPONENT(WaveSpawner) {
    t.slot(WaveSpawner::instance);
    t.event("Allenemydead", &WaveSpawner::Allenemydead);
    t.field("enemiesAlive", &WaveSpawner::enemiesAlive);
    t.field("totalenemy", &WaveSpawner::totalenemy);
    t.field("enemycount", &WaveSpawner::enemycount);
    t.field("round", &WaveSpawner::round);
    t.field("spawnPoints", &WaveSpawner::spawnPoints);
    t.field("enemyPrefab", &WaveSpawner::enemyPrefab);
    t.field("complete", &WaveSpawner::complete);
    t.op("NextWave", &WaveSpawner::NextWave);
}

void WaveSpawner::onCreate() { instance.set(this); }

void WaveSpawner::onUpdate() {
    if (enemiesAlive == 0 && !complete && enemycount != totalenemy) {
        round += kWaveGrowth;
        NextWave(round);
    }
    // The goal can be met in mid-wave: with totalenemy at 5, waves of 2 and 4 reach it while one
    // enemy still lives.
    if (enemycount >= totalenemy && !complete) {
        Allenemydead.invoke();
        complete = true;
    }
}

void WaveSpawner::NextWave(int size) {
    engine::World& w = world();
    for (int i = 0; i < size; ++i) {
        if (spawnPoints.empty() || enemyPrefab.empty()) return;
        const engine::Entity& point =
            *spawnPoints[static_cast<std::size_t>(w.random().range(0, static_cast<int>(spawnPoints.size())))];
        const engine::Template& t =
            enemyPrefab[static_cast<std::size_t>(w.random().range(0, static_cast<int>(enemyPrefab.size())))];
        w.spawn(t, point.transform().position());
        // Counted at once, so that the next frame does not see 0 and send another wave on top.
        ++enemiesAlive;
    }
}

} // namespace game
