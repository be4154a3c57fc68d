#include "platform/engine/Transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Entity.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"

namespace engine {
namespace {
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
} // namespace

glm::quat quatFromEuler(const glm::vec3& d) {
    glm::quat qx = glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 eulerFromQuat(const glm::quat& qf) {
    // In double: near straight up or down the float axes lose the yaw and roll apart, and a
    // spawn, which goes through these angles, came out turned by up to a degree or two.
    glm::dquat q = glm::normalize(glm::dquat(qf.w, qf.x, qf.y, qf.z));
    glm::dvec3 f = q * glm::dvec3(0, 0, 1);
    glm::dvec3 r = q * glm::dvec3(1, 0, 0);
    glm::dvec3 u = q * glm::dvec3(0, 1, 0);
    double pitch = std::asin(std::clamp(-f.y, -1.0, 1.0));
    double yaw, roll;
    if (std::abs(f.y) > 1.0 - 1e-12) { // looking straight up or down: put the whole turn in yaw
        yaw = std::atan2(-r.z, r.x);
        roll = 0;
    } else {
        yaw = std::atan2(f.x, f.z);
        roll = std::atan2(r.y, u.y);
    }
    auto deg = [](double rad) { return wrap360(static_cast<float>(glm::degrees(rad))); };
    return {deg(pitch), deg(yaw), deg(roll)};
}

float angleDistance(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (!(len > 1e-6f)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    // Looking straight along `up`: any right angle will do; take the world x axis's.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat slerpRotation(const glm::quat& from, const glm::quat& to, float t) {
    if (!(t > 0)) return from;
    if (t >= 1) return glm::normalize(to);
    return glm::normalize(glm::slerp(from, to, t));
}

Transform::Transform(Entity& owner) : owner_(owner), worldWrites_(owner.world().transformWrites()) {}

Transform::~Transform() {
    if (movedSlot_) owner_.world().physics().forgetMoved(*this);
}

void Transform::enterMoved() { owner_.world().physics().enterMoved(*this); }

const Transform* Transform::parentTransform() const {
    const Entity* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

const Transform::Cache& Transform::cached() const {
    Cache& c = cache_;
    // No transform of the world was written since the entry was last found good.
    if (c.valid && c.checked == *worldWrites_) return c;
    c.checked = *worldWrites_;
    // A new parent always marks the entry stale, so a valid entry's parent is the present one:
    // the check stays inside the transforms and never touches the entities.
    const Transform* p = c.valid ? c.parent : parentTransform();
    const Cache* up = p ? &p->cached() : nullptr;
    if (c.valid && (!up || c.parentStamp == up->stamp) && c.version == version_) return c;
    // The same arithmetic as a walk through the parents would do, so the values do not depend
    // on what was cached.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
        glm::scale(glm::mat4(1.0f), localScale_);
    c.matrix = up ? up->matrix * m : m;
    c.rotation = up ? up->rotation * localRotation_ : localRotation_;
    c.worldPosition = up ? glm::vec3(up->matrix * glm::vec4(localPosition_, 1.0f)) : localPosition_;
    c.version = version_;
    c.parent = p;
    c.parentStamp = up ? up->stamp : 0;
    ++c.stamp;
    c.valid = true;
    return c;
}

void Transform::setPosition(const glm::vec3& world) {
    if (Entity* p = owner_.parent())
        setLocalPosition(glm::vec3(glm::inverse(p->transform().localToWorld()) * glm::vec4(world, 1.0f)));
    else setLocalPosition(world);
}

void Transform::setRotation(const glm::quat& world) {
    if (Entity* p = owner_.parent()) setLocalRotation(glm::inverse(p->transform().rotation()) * world);
    else setLocalRotation(world);
}

void Transform::setLocalYaw(float degrees) {
    glm::vec3 e = localEuler();
    e.y = degrees;
    setLocalEuler(e);
}

} // namespace engine
