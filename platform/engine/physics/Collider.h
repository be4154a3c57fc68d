#pragma once
// The base of the collider components (box, sphere, capsule, character controller). A collider
// is in the physics world while it is active and enabled; see Physics.h for the contract.
#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace engine {

class Physics;
class Rigidbody;

namespace detail {
struct ColliderRec;
struct PhysicsImpl;
} // namespace detail

// A collider's own shape, before the entity's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 size{1.0f}; // box: full size
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule: total height, caps included
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    glm::vec3 center{0.0f}; // in the entity's local space
    bool isTrigger = false;

    virtual ColliderShape shape() const = 0;

    // In the physics world now.
    bool inWorld() const { return rec_ != nullptr; }
    // The body whose simulation moves this collider, if any.
    Rigidbody* attachedRigidbody() const;
    // Creation order; the order of trigger deliveries and overlap results.
    std::uint32_t physicsId() const { return id_; }

    void onActivate() override;
    void onDeactivate() override;

private:
    friend struct detail::PhysicsImpl;
    friend class Physics;
    detail::ColliderRec* rec_ = nullptr;
    std::uint32_t id_ = 0;
};

} // namespace engine
