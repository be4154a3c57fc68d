#pragma once
// The arena spawner. It keeps minimumEnemies enemy slots and minimumAllies allied slots filled:
// when it is created and on every frame after, each slot whose soldier no longer exists gets a
// copy of a random template at a random spawn point (point first, then template; no rotation).
// A slot index beyond its list is never filled, and an empty point or template list spawns
// nothing. A ragdoll corpse still exists, so it keeps its slot until its body remover removes it.
// test() puts the player on a random player spawn point, invulnerable for the next 5 s; a scene
// must give at least one player spawn point (a scene error otherwise).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"

namespace game {

class ArenaSpawner : public engine::Component {
public:
    static engine::InstanceSlot<ArenaSpawner> instance;
    static constexpr float kInvulnerableTime = 5.0f;

    std::vector<engine::Template> enemyPref;
    std::vector<engine::Ref<engine::Entity>> enemiesSpawn;
    std::vector<engine::Template> AlliesPref;
    std::vector<engine::Ref<engine::Entity>> AlliesSpawn;
    int minimumEnemies = 8;
    int minimumAllies = 8;
    std::vector<engine::Ref<engine::Entity>> instantiatedenemys;
    std::vector<engine::Ref<engine::Entity>> instantiatedAllies;
    engine::Ref<engine::Entity> FPSPlayer;
    std::vector<engine::Ref<engine::Entity>> FPSPlayerSpawn;

    void spawnenemys();
    void spawnbot();
    void test();

    void onCreate() override;
    void onUpdate() override;

private:
    engine::Sequence www();
    void refill(int minimum, std::vector<engine::Ref<engine::Entity>>& slots,
                const std::vector<engine::Ref<engine::Entity>>& points, const std::vector<engine::Template>& templates);
};

} // namespace game
