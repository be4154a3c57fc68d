#pragma once
// A hit-location zone: a collider of a soldier's body (head, chest, limb) that passes the hits
// it takes to the soldier's damage receiver with its own rigid body and push force.
#include "platform/engine/Component.h"
#include "platform/engine/physics/Rigidbody.h"

namespace framework {

class DamageReceiver;

class HitLocation : public engine::Component {
public:
    engine::Ref<DamageReceiver> receiver;     // default: the nearest one up the hierarchy
    engine::Ref<engine::Rigidbody> rigidbody; // default: the one on this entity
    float force = 1.0f;

    DamageReceiver* owner() const;
    engine::Rigidbody* body() const;
};

} // namespace framework
