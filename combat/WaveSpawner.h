#pragma once
// Waves of enemies until a number of kills is reached. Each frame: when no enemy of the waves
// is alive, the goal is not reached and the spawner is not complete, the next wave (2 larger
// than the last, so 2, 4, 6...) is sent at once; when the kills reach `totalenemy`,
// `Allenemydead` is invoked once and no wave comes after. The spawned enemies are not kept:
// their death event reports to the spawner (CharacterDamage::Enemydead), which is also how
// soldiers placed in the scene count, with `enemiesAlive` starting at their number.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/scene/SceneDef.h"

namespace game {

class WaveSpawner : public engine::Component {
public:
    static engine::InstanceSlot<WaveSpawner> instance;
    static constexpr int kWaveGrowth = 2;

    engine::SceneEvent Allenemydead;
    int enemiesAlive = 0;
    int totalenemy = 0;
    int enemycount = 0;
    int round = 0;
    std::vector<engine::Ref<engine::Entity>> spawnPoints;
    std::vector<engine::Template> enemyPrefab;
    bool complete = false;

    void NextWave(int round);

    void onCreate() override;
    void onUpdate() override;
};

} // namespace game
