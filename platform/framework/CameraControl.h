#pragma once
// Keeps the main camera on the player's first-person camera: after every frame's movement it
// takes the anchor's world position and rotation. Cutscenes turn it off to take the camera.
#include "platform/engine/Component.h"

namespace framework {

class CameraControl : public engine::Component {
public:
    engine::Ref<engine::Entity> anchor; // the player's first-person camera

    void follow();
    void onLateUpdate() override { follow(); }
};

} // namespace framework
