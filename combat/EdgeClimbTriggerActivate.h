#pragma once
// When any collider enters its trigger volume, it enables another trigger collider: the
// edge-climb trigger of a ledge, off until someone comes near.
#include "platform/engine/Component.h"
#include "platform/engine/physics/BoxCollider.h"

namespace game {

class EdgeClimbTriggerActivate : public engine::Component {
public:
    engine::Ref<engine::BoxCollider> triggerToActivate;

    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game
