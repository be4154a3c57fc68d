/*
 * Registers the sphere's fields by name, with radius marked as a size, and builds a shape holding
 * only kind and radius.
 */
#include "platform/engine/physics/SphereCollider.h"

namespace engine {

ENGINE_COMPONENT(SphereCollider) {
    t.field("center", &SphereCollider::center);
    t.isSize("radius");
    t.field("radius", &SphereCollider::radius);
    t.field("isTrigger", &SphereCollider::isTrigger);
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.radius = radius;
    return s;
}

} // namespace engine
