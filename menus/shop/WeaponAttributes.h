#pragma once
#include "platform/engine/Ref.h"

namespace engine {
class Entity;
}

namespace game {

// One gun of the weapon shop, all set in the scene: its display object, the four attribute bar
// values (0 to 1), its price and whether the player still lacks it.
struct WeaponAttributes {
    engine::Ref<engine::Entity> player;
    float Accuracy = 0;
    float Damage = 0;
    float Firerate = 0;
    float Range = 0;
    int price = 0;
    bool Locked = false;
};

} // namespace game
