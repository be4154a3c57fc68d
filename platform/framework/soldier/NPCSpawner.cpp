/*
 * Makes soldiers from randomly picked templates at randomly picked points, at start or on request;
 * both ways run through spawnOne, which lists the new entity and then tells its components who
 * made it.
 */
#include "platform/framework/soldier/NPCSpawner.h"

#include <algorithm>

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(NPCSpawner) {
    t.field("npcTemplates", &NPCSpawner::npcTemplates);
    t.field("spawnPoints", &NPCSpawner::spawnPoints);
    t.field("spawnedNpcs", &NPCSpawner::spawnedNpcs);
    t.field("spawnOnStart", &NPCSpawner::spawnOnStart);
    t.op("SpawnNPC", &NPCSpawner::SpawnNPC);
}

void NPCSpawner::onStart() {
    for (int i = 0; i < spawnOnStart; ++i) spawnOne();
}

void NPCSpawner::SpawnNPC() { spawnOne(); }

engine::Entity* NPCSpawner::spawnOne() {
    if (npcTemplates.empty() || spawnPoints.empty()) return nullptr;
    engine::Random& rnd = world().random();
    engine::Entity& point = *spawnPoints[static_cast<std::size_t>(rnd.range(0, static_cast<int>(spawnPoints.size())))];
    const engine::Template& t =
        npcTemplates[static_cast<std::size_t>(rnd.range(0, static_cast<int>(npcTemplates.size())))];
    engine::Entity* npc = world().spawn(t, point.transform().position(), point.transform().rotation());
    if (!npc) return nullptr;
    spawnedNpcs.emplace_back(npc);
    // AI::spawnedBy sets its spawner and spawned fields here, after world().spawn has returned, so
    // code that runs during the spawn cannot rely on them.
    for (SpawnedBySpawner* s : npc->getAll<SpawnedBySpawner>()) s->spawnedBy(*this);
    return npc;
}

void NPCSpawner::unregisterSpawned(engine::Component& npc) {
    engine::Entity* e = &npc.entity();
    // Matches by entity, so any component of the soldier will do; entries whose entity is gone go
    // too.
    std::erase_if(spawnedNpcs, [&](const engine::Ref<engine::Entity>& r) { return !r.alive() || r.get() == e; });
}

} // namespace framework
