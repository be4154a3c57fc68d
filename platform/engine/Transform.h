#pragma once
// Local position, rotation and scale; world values are derived through the parents.
//
// The world values are cached per transform. The local fields are written only through the
// setters, each of which bumps the transform's version; a cache entry remembers the version it
// was made from and the stamp of the parent's entry it was made with: a read compares those (no
// matrix work) and remakes the entry only when this transform or one above it changed. Every
// remake bumps the stamp, so the children of a changed transform see it on their next read; a
// new parent marks the entry stale.
// Conventions: y up, +z forward, yaw about y in degrees, left-handed; Euler angles apply
// roll (z), then pitch (x), then yaw (y).
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Entity;
namespace detail {
struct PhysicsImpl;
struct ColliderRec;
struct BodyRec;
} // namespace detail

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
    explicit Transform(Entity& owner);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        written();
    }
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& q) {
        localRotation_ = q;
        written();
    }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s) {
        localScale_ = s;
        written();
    }
    // Bumped by every write of a local field and by a new parent.
    std::uint64_t version() const { return version_; }

    glm::vec3 position() const { return cached().worldPosition; }
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const { return cached().rotation; }
    void setRotation(const glm::quat& world);
    const glm::mat4& localToWorld() const { return cached().matrix; }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 localEuler() const { return eulerFromQuat(localRotation_); }
    void setLocalEuler(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
    float localYaw() const { return localEuler().y; }
    // Keeps pitch and roll.
    void setLocalYaw(float degrees);

    // The parent changed: the entry is remade at the next read. Whoever changes an entity's
    // parent must call it.
    void markDirty() {
        cache_.valid = false;
        written();
    }

private:
    friend struct detail::PhysicsImpl;
    // The first write since the physics last looked enters the transform in its list of moved
    // ones, so that its look at the colliders visits only those under a moved transform.
    void written() {
        ++version_;
        ++*worldWrites_;
        if (!movedSlot_) enterMoved();
    }
    void enterMoved();

    // What a read checks comes first, next to the version, so that the check of an entry that
    // is still good touches as few cache lines as it can.
    struct Cache {
        std::uint64_t version = 0; // the transform's, as it was made from
        std::uint64_t checked = 0; // the world's count of writes when it was last made or found good
        bool valid = false;
        const Transform* parent = nullptr;
        std::uint64_t parentStamp = 0;
        std::uint64_t stamp = 0;
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 worldPosition{0.0f};
        glm::mat4 matrix{1.0f};
    };
    const Cache& cached() const;
    const Transform* parentTransform() const;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint64_t version_ = 0;
    std::uint32_t movedSlot_ = 0; // 1 + its place in the physics' list of moved transforms; 0: not in it
    // The physics' colliders and bodies on its entity, linked through their records.
    detail::ColliderRec* colliders_ = nullptr;
    detail::BodyRec* bodies_ = nullptr;
    mutable Cache cache_;
    Entity& owner_;
    std::uint64_t* worldWrites_;
};

} // namespace engine
