#pragma once
// A trigger volume that wakes a hidden group of enemies: the first time a collider of an
// object tagged "Player" enters it, it hides its own object (so it acts only once) and shows
// EnemySpawn.
#include "platform/engine/Component.h"

namespace game {

class EnemyTrigger : public engine::Component {
public:
    engine::Ref<engine::Entity> EnemySpawn;

    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game
