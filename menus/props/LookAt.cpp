/*
 * Turns the object after the frame's updates, from the camera's direction or position, and reuses
 * the last rotation while the direction repeats.
 */
#include "menus/props/LookAt.h"

#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/framework/ViewCamera.h"

namespace game {

ENGINE_COMPONENT(LookAt) {
    t.field("billboard", &LookAt::billboard);
    t.field("camera", &LookAt::camera);
}

// The rotation whose forward (+z) is `dir`, world up kept as far as it can be.
void LookAt::face(glm::vec3 dir) {
    if (!haveLast_ || std::memcmp(&dir, &lastDir_, sizeof dir) != 0) {
        // An object at the camera's own position has no direction to face, so it keeps its
        // rotation.
        if (glm::length(dir) < 1e-6f) return;
        lastDir_ = dir;
        haveLast_ = true;
        dir = glm::normalize(dir);
        // A direction along world up leaves no sideways axis to build the rotation from, so z
        // stands in as up.
        const bool vertical = std::abs(glm::dot(dir, glm::vec3(0, 1, 0))) > 0.9999f;
        const glm::vec3 up = vertical ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        lastRotation_ = glm::quatLookAtLH(dir, up);
    }
    transform().setRotation(lastRotation_);
}

// Replaces any camera the scene put in the field.
void LookAt::onStart() { camera = framework::ViewCamera::main(world()); }

void LookAt::onLateUpdate() {
    const framework::ViewCamera* cam = camera.get();
    if (!cam || !cam->enabled()) return;
    if (billboard == CameraForward) face(cam->transform().forward());
    else if (billboard == LookAtCamera) face(cam->transform().position() - transform().position());
}

} // namespace game
