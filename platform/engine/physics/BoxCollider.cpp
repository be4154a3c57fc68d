/*
 * Exposes a box collider's fields by name and describes it by its full size, which users halve
 * where needed.
 */
#include "platform/engine/physics/BoxCollider.h"

namespace engine {

ENGINE_COMPONENT(BoxCollider) {
    t.field("center", &BoxCollider::center);
    t.isSize("size");
    t.field("size", &BoxCollider::size);
    t.field("isTrigger", &BoxCollider::isTrigger);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.size = size;
    return s;
}

} // namespace engine
