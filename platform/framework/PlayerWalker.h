#pragma once
// Walks the player through its character controller: the input's move (x right, y forward,
// each in [-1, 1]) in the player's own axes at walkSpeed (crouchSpeed while crouched), no
// faster on diagonals, with gravity pulling down while not grounded. The capsule is
// standHeight tall, crouchHeight while crouched; the walker keeps the controller at that.
// Without a controller it slides the entity over the ground plane.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/physics/CharacterController.h"

namespace framework {

class PlayerWalker : public engine::Component {
public:
    float walkSpeed = 4.0f;
    float crouchSpeed = 2.0f;
    float gravity = -20.0f;
    float standHeight = 2.0f;
    float crouchHeight = 1.2f;
    bool crouched = false;
    engine::Ref<engine::CharacterController> controller; // default: the one on this entity

    glm::vec2 moveInput{0.0f}; // set by the input component each frame

    float capsuleHeight() const { return crouched ? crouchHeight : standHeight; }
    engine::CharacterController* capsule() const;
    // Puts the player (its capsule centre) at `position`, dropping any fall speed.
    void teleport(const glm::vec3& position);

    void onUpdate() override;

private:
    float verticalSpeed_ = 0;
};

} // namespace framework
