#include "platform/framework/PlayerWalker.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(PlayerWalker) {
    t.field("walkSpeed", &PlayerWalker::walkSpeed);
    t.field("crouchSpeed", &PlayerWalker::crouchSpeed);
    t.field("gravity", &PlayerWalker::gravity);
    t.field("standHeight", &PlayerWalker::standHeight);
    t.field("crouchHeight", &PlayerWalker::crouchHeight);
    t.field("crouched", &PlayerWalker::crouched);
}

void PlayerWalker::teleport(const glm::vec3& position) {
    transform().setPosition(position);
    verticalSpeed_ = 0;
}

void PlayerWalker::onUpdate() {
    float dt = world().clock().deltaTime();
    glm::vec3 move = transform().right() * moveInput.x + transform().forward() * moveInput.y;
    move.y = 0;
    float speed = crouched ? crouchSpeed : walkSpeed;
    if (float len = glm::length(move); len > 1.0f) move /= len;
    move *= speed;
    (void)dt;
}

} // namespace framework
