#pragma once
// Spawns soldiers from templates at spawn points (both picked at random) and keeps the list of
// those it spawned; a spawned soldier knows its spawner and the game unregisters it on death.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"

namespace framework {

class NPCSpawner;

// What a spawned soldier is told of the spawner that made it (the soldier AI is one), so the
// spawner needs nothing of the soldier's own code.
class SpawnedBySpawner {
public:
    virtual void spawnedBy(NPCSpawner& spawner) = 0;

protected:
    ~SpawnedBySpawner() = default;
};

class NPCSpawner : public engine::Component {
public:
    std::vector<engine::Template> npcTemplates;
    std::vector<engine::Ref<engine::Entity>> spawnPoints;
    std::vector<engine::Ref<engine::Entity>> spawnedNpcs;
    int spawnOnStart = 0;

    void SpawnNPC();
    // Nullptr when there is no template or no spawn point.
    engine::Entity* spawnOne();
    // Takes a spawned soldier (any component of it) off the list.
    void unregisterSpawned(engine::Component& npc);

    void onStart() override;
};

} // namespace framework
