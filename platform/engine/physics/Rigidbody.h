#pragma once
// A simulated body. Kinematic: it follows its entity's transform and pushes dynamic bodies.
// Otherwise gravity, contacts, forces and impulses move it and its entity follows. Setting the
// entity's transform teleports it; field changes (isKinematic, mass, velocity...) take effect
// at the next physics step.
#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace engine {

namespace detail {
struct BodyRec;
struct PhysicsImpl;
} // namespace detail

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;         // linear damping, per second (0 to 1)
    float angularDrag = 0.05f; // angular damping, per second (0 to 1)
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    glm::vec3 velocity{0.0f};        // world units per second
    glm::vec3 angularVelocity{0.0f}; // radians per second, world axes

    // Applied over the next physics step.
    void addForce(const glm::vec3& force);
    // A change of velocity at once, impulse / mass; ignored while kinematic.
    void addImpulse(const glm::vec3& impulse);
    // Also turns the body when `point` (world) is off its centre.
    // Kinematic as simulated: the flag, or a CharacterController on the entity.
    bool simulatedKinematic() const;
    bool isSleeping() const;
    void wakeUp();
    bool inWorld() const { return rec_ != nullptr; }

    void onActivate() override;
    void onDeactivate() override;

private:
    friend struct detail::PhysicsImpl;
    detail::BodyRec* rec_ = nullptr;
    std::uint32_t id_ = 0;
    glm::vec3 pendingForce_{0.0f};
};

} // namespace engine
