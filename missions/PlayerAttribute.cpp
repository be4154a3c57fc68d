/*
 * Binds the four fields of a campaign level record to the string names the engine's reflection
 * knows them by.
 */
#include "missions/PlayerAttribute.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_RECORD(PlayerAttribute) {
    t.field("LevelObject", &PlayerAttribute::LevelObject);
    t.field("spawnpoints", &PlayerAttribute::spawnpoints);
    t.field("time", &PlayerAttribute::time);
    t.field("StartingInstruction", &PlayerAttribute::StartingInstruction);
}

} // namespace game
