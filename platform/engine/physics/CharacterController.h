#pragma once
// An upright capsule moved by its callers: move() slides along solid colliders instead of
// passing through them and tells what it touched. Gravity is the caller's: keep moving down a
// little every frame to stay grounded. Slopes up to slopeLimit are walked up; steeper ones are
// walls. A ledge up to stepOffset high is stepped onto by a move that does not rise; one that
// was grounded stays on the ground over a drop of up to stepOffset (down a ramp, off a step),
// so walking downhill never leaves the ground for a frame. It is a collider too (triggers see it, rays hit it), counts as a
// body for trigger contacts, never collides with its own entity's subtree and is never a
// trigger. `height` is the full height, caps included. It sweeps a capsule `skinWidth` thinner
// and keeps that gap, so the capsule itself rests exactly on a floor.
#include <cstdint>

#include "platform/engine/physics/Collider.h"

namespace engine {

namespace detail {
struct PhysicsImpl;
}

enum CollisionFlags : std::uint8_t { CollisionNone = 0, CollisionSides = 1, CollisionAbove = 2, CollisionBelow = 4 };

class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f; // degrees: steeper surfaces count as sides
    float skinWidth = 0.02f;
    float stepOffset = 0.3f; // metres: the highest ledge stepped onto, the deepest drop snapped down

    ColliderShape shape() const override;

    // Moves by `displacement` (world units) and returns what it touched. Disabled or inactive:
    // nothing moves.
    std::uint8_t move(const glm::vec3& displacement);
    // The last move touched ground below.
    bool isGrounded() const { return (flags_ & CollisionBelow) != 0; }
    std::uint8_t collisionFlags() const { return flags_; }
    // How far the last move actually went.

private:
    friend struct detail::PhysicsImpl;
    std::uint8_t flags_ = CollisionNone;
};

} // namespace engine
