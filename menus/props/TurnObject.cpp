/*
 * Adds one small turn per frame to the local rotation, rebuilding the quaternion only when the
 * angles change.
 */
#include "menus/props/TurnObject.h"

#include <cstring>

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(TurnObject) {
    t.field("speed", &TurnObject::speed);
    t.field("axis", &TurnObject::axis);
}

void TurnObject::onUpdate() {
    const glm::vec3 angles = axis * world().clock().deltaTime() * speed;
    // Compares bytes, so any change of speed, axis or frame time rebuilds the turn.
    if (!haveTurn_ || std::memcmp(&angles, &lastAngles_, sizeof angles) != 0) {
        lastAngles_ = angles;
        lastTurn_ = engine::quatFromEuler(angles);
        haveTurn_ = true;
    }
    engine::Transform& tr = transform();
    tr.setLocalRotation(tr.localRotation() * lastTurn_);
}

} // namespace game
