#pragma once
// One campaign level as the scene describes it: its content root, the player's start point,
// a time value nothing reads, and the instruction shown while the level is being prepared.
#include <string>

#include "platform/engine/Ref.h"

namespace engine {
class Entity;
}

namespace game {

struct PlayerAttribute {
    engine::Ref<engine::Entity> LevelObject;
    engine::Ref<engine::Entity> spawnpoints;
    float time = 0;
    std::string StartingInstruction;
};

} // namespace game
