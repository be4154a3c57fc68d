#pragma once
// Local position, rotation and scale; world values are derived through the parents.
// Conventions: y up, +z forward, yaw about y in degrees, left-handed; Euler angles apply
// roll (z), then pitch (x), then yaw (y).
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Entity;

glm::quat quatFromEuler(const glm::vec3& degrees);
// Each angle in [0, 360).
glm::vec3 eulerFromQuat(const glm::quat& q);
// The smallest difference of two angles, in [0, 180].
float angleDistance(float a, float b);
// The rotation that looks along `forward` with its up as close to `up` as it can; the identity
// for a zero direction (as there is nothing to look along).
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
// The spherical blend from `from` to `to` by `t`, clamped to [0, 1] (a long frame lands on `to`).
glm::quat slerpRotation(const glm::quat& from, const glm::quat& to, float t);

class Transform {
public:
    explicit Transform(Entity& owner) : owner_(owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::mat4 localToWorld() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 localEuler() const { return eulerFromQuat(localRotation); }
    void setLocalEuler(const glm::vec3& degrees) { localRotation = quatFromEuler(degrees); }
    float localYaw() const { return localEuler().y; }
    // Keeps pitch and roll.
    void setLocalYaw(float degrees);

private:
    Entity& owner_;
};

} // namespace engine
