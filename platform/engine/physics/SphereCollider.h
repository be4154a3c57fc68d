#pragma once
#include "platform/engine/physics/Collider.h"

namespace engine {

// A sphere of `radius` around `center`; the largest axis of the entity's scale scales it.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    ColliderShape shape() const override;
};

} // namespace engine
