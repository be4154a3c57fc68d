/*
 * Exposes a capsule collider's fields by name and copies its dimensions into a shape unchanged; a
 * direction outside 0 to 2 is passed on, so users of the shape clamp it.
 */
#include "platform/engine/physics/CapsuleCollider.h"

namespace engine {

ENGINE_COMPONENT(CapsuleCollider) {
    t.field("center", &CapsuleCollider::center);
    t.isSize("radius");
    t.field("radius", &CapsuleCollider::radius);
    t.isSize("height");
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
    t.field("isTrigger", &CapsuleCollider::isTrigger);
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

} // namespace engine
