#pragma once
// An arrow. In flight (launched: physical, its box a trigger) it checks the stretch it moved
// each frame; the first thing it meets takes `damage` (a hit-location zone or a damage
// receiver, as a weapon shot would deliver it) and the arrow sticks: it becomes a kinematic
// trigger parented to what it hit. A stuck arrow is let go when its soldier dies (physical
// again, solid, tagged "Usable", `falling` set).
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace framework {

class ArrowObject : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rigidbody;     // default: on this entity
    engine::Ref<engine::BoxCollider> boxCollider; // default: on this entity
    bool falling = false;
    float damage = 40.0f;
    bool firedByPlayer = true;

    // Sends the arrow off with `velocity`.
    void launch(const glm::vec3& velocity);
    // Makes a stuck arrow drop free.
    void release();
    bool stuck() const { return stuck_; }

    void onCreate() override;
    void onUpdate() override;

private:
    void stickInto(engine::Entity& target);

    glm::vec3 last_{0.0f};
    bool flying_ = false;
    bool stuck_ = false;
};

} // namespace framework
