#include "platform/engine/physics/Rigidbody.h"

#include <algorithm>

#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/PhysicsInternal.h"

namespace engine {

ENGINE_COMPONENT(Rigidbody) {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("freezeRotation", &Rigidbody::freezeRotation);
    t.field("velocity", &Rigidbody::velocity);
    t.field("angularVelocity", &Rigidbody::angularVelocity);
}

Rigidbody::~Rigidbody() {
    // Only when the world itself ends does a body die without onDeactivate: no hooks then.
    if (rec_) world().physics().impl().dropBody(*this);
}

void Rigidbody::onActivate() { world().physics().impl().addBody(*this); }

void Rigidbody::onDeactivate() { world().physics().impl().removeBody(*this); }

bool Rigidbody::simulatedKinematic() const {
    if (isKinematic) return true;
    if (rec_ && !rec_->pending) return rec_->controllers > 0;
    // A controller moves this entity; the simulation must not.
    for (auto& c : entity().components())
        if (auto* cc = dynamic_cast<CharacterController*>(c.get()); cc && cc->inWorld()) return true;
    return false;
}

void Rigidbody::addForce(const glm::vec3& force) {
    if (!simulatedKinematic()) pendingForce_ += force;
}

void Rigidbody::addImpulse(const glm::vec3& impulse) {
    // The velocity field is what the next step hands to the simulation.
    if (!simulatedKinematic()) velocity += impulse / std::max(mass, 1e-4f);
}

bool Rigidbody::isSleeping() const { return rec_ && rec_->inWorld && !rec_->kinematic && !rec_->body->isActive(); }

void Rigidbody::wakeUp() {
    if (rec_ && rec_->inWorld) rec_->body->activate(true);
}

} // namespace engine
