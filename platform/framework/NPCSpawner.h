#pragma once
// Spawns soldiers from templates at spawn points (both picked at random) and keeps the list of
// those it spawned; a spawned soldier knows its spawner and the game unregisters it on death.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"

namespace framework {

class AI;

class NPCSpawner : public engine::Component {
public:
    std::vector<engine::Template> npcTemplates;
    std::vector<engine::Ref<engine::Entity>> spawnPoints;
    std::vector<engine::Ref<engine::Entity>> spawnedNpcs;
    int spawnOnStart = 0;

    void SpawnNPC();
    // Nullptr when there is no template or no spawn point.
    engine::Entity* spawnOne();
    void unregisterSpawned(AI& npc);

    void onStart() override;
};

} // namespace framework
