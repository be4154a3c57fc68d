/*
 * Turns moveInput into a velocity in the player's axes and moves the capsule by it, carrying the
 * vertical speed from frame to frame. Without a controller there is no gravity and the entity's
 * position is set directly.
 */
#include "platform/framework/PlayerWalker.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"

namespace framework {

ENGINE_COMPONENT(PlayerWalker) {
    t.field("walkSpeed", &PlayerWalker::walkSpeed);
    t.field("crouchSpeed", &PlayerWalker::crouchSpeed);
    t.field("gravity", &PlayerWalker::gravity);
    t.field("standHeight", &PlayerWalker::standHeight);
    t.field("crouchHeight", &PlayerWalker::crouchHeight);
    t.field("crouched", &PlayerWalker::crouched);
    t.field("controller", &PlayerWalker::controller);
}

engine::CharacterController* PlayerWalker::capsule() const {
    if (engine::CharacterController* c = controller.get()) return c;
    return get<engine::CharacterController>();
}

void PlayerWalker::teleport(const glm::vec3& position) {
    transform().setPosition(position);
    verticalSpeed_ = 0;
    // Passes the new position to physics at once, so queries made before the next step do not see
    // the old place.
    world().physics().syncTransforms();
}

void PlayerWalker::onUpdate() {
    const float dt = world().clock().deltaTime();
    glm::vec3 move = transform().right() * moveInput.x + transform().forward() * moveInput.y;
    move.y = 0;
    // Only longer moves are shortened: (1, 1) has length 1.41 and becomes 1, while a half-pushed
    // (0.5, 0) keeps half speed.
    if (float len = glm::length(move); len > 1.0f) move /= len;
    move *= crouched ? crouchSpeed : walkSpeed;
    engine::CharacterController* cc = capsule();
    if (!cc) {
        transform().setPosition(transform().position() + move * dt);
        return;
    }
    cc->height = capsuleHeight();
    // A grounded walker still presses down a little, so it stays grounded on the next move.
    verticalSpeed_ = cc->isGrounded() ? gravity * dt : verticalSpeed_ + gravity * dt;
    // Added after the speed scaling, so crouching does not slow the fall.
    move.y = verticalSpeed_;
    cc->move(move * dt);
}

} // namespace framework
