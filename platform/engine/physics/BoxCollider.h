#pragma once
#include "platform/engine/physics/Collider.h"

namespace engine {

// A box of `size` around `center`, in the entity's axes.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};

    ColliderShape shape() const override;
};

} // namespace engine
