#pragma once
// A stand-alone first-person player, apart from the framework player: it walks (never faster
// on the diagonal), runs with shift, jumps and falls with its own gravity and looks around with
// the mouse axes through its character controller. Shots that touch it ("ShotMagic",
// "ShotFire", "ShotClassic") show the matching damage indicator; "tab" toggles the
// indicators' angle between 50 degrees and 0. It changes no hit points.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/framework/ViewCamera.h"

namespace game {

class Player : public engine::Component {
public:
    static constexpr float kPitchLimit = 50.0f;
    static constexpr float kIndicatorAngle = 50.0f;

    // ---- set in the scene
    float moveSpeed = 3.0f;
    float runSpeedAdd = 2.0f;
    float mouseSpeed = 0.2f;
    float jumpPower = 9.0f;
    std::vector<float> rotation = {0.0f, 0.0f}; // pitch, yaw (degrees)
    engine::Ref<framework::ViewCamera> myCamera;

    // ---- working state
    engine::Ref<engine::CharacterController> _charControl;
    float _inputHorz = 0.0f;
    float _inputVert = 0.0f;
    float _gravity = -32.0f;
    float _jumpVelocity = 0.0f;
    bool _toggleAngle = false;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game
