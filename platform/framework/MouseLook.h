#pragma once
// Turning the view from the "Mouse X" / "Mouse Y" axes: the yaw goes on this entity (the
// player object; the view yaw is its local yaw), the pitch on the pitch pivot (the player's
// first-person camera), clamped to [minPitch, maxPitch]. A dead player does not look around.
#include "platform/engine/Component.h"

namespace framework {

class MouseLook : public engine::Component {
public:
    float sensitivity = 2.0f; // degrees per unit of axis
    float minPitch = -80.0f;
    float maxPitch = 80.0f;
    engine::Ref<engine::Entity> pitchPivot;

    void onUpdate() override;
};

} // namespace framework
