#include "platform/engine/physics/Collider.h"

#include "platform/engine/physics/PhysicsInternal.h"

namespace engine {

Collider::~Collider() {
    // Only when the world itself ends does a collider die without onDeactivate: no hooks then.
    if (!rec_ && !id_) return;
    detail::PhysicsImpl& impl = world().physics().impl();
    impl.dropCollider(*this);
    impl.forgetIgnored(id_);
}

void Collider::onActivate() { world().physics().impl().addCollider(*this); }

void Collider::onDeactivate() { world().physics().impl().removeCollider(*this, true); }

Rigidbody* Collider::attachedRigidbody() const { return rec_ && rec_->body ? rec_->body->rb : nullptr; }

} // namespace engine
