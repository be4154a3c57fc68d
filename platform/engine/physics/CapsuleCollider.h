#pragma once
#include "platform/engine/physics/Collider.h"

namespace engine {

// A capsule along the entity's axis `direction` (0 x, 1 y, 2 z); `height` includes both caps,
// so a height below twice the radius makes a sphere.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    ColliderShape shape() const override;
};

} // namespace engine
