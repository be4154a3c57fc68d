#pragma once
// Physics over the Bullet library: the world's physics service.
//
// Contract:
// - Colliders (BoxCollider, SphereCollider, CapsuleCollider, CharacterController) are in the
//   physics world while their entity is active in hierarchy and the component is enabled; one
//   added is built, with the fields set on it meanwhile, at the next step, query or move. Each
//   follows its entity's world position, rotation and scale, unless a non-kinematic Rigidbody
//   moves it; transform and field changes are picked up at the next physics step
//   (syncTransforms() applies them at once). Nothing reports transform changes, so each step
//   takes a quick look at every collider.
// - A Rigidbody simulates the solid colliders on its entity and on descendants that have no
//   Rigidbody of their own. A trigger collider is never part of a body's shape; it rides along.
//   A Rigidbody on an entity that a CharacterController moves is kinematic.
// - Each physics step (frame step 5, 0.02 s of game time): fields and transforms are synced,
//   Bullet advances one step, dynamic bodies write their pose and velocity back to their
//   entities, and trigger contacts are delivered.
// - Triggers: a trigger collider and another collider touch when their exact shapes overlap or
//   touch (bounding boxes only pick the candidates), and only when at least one of the two has
//   a Rigidbody or is a CharacterController; colliders of the same entity or the same body never
//   touch. Enter comes on the first step of contact, stay on every later step, exit on the first
//   step without it. Each event goes to every created component of the trigger's entity (with
//   the other collider), then of the other entity (with the trigger collider); events come in
//   the order of the colliders' creation. A collider that leaves the world (deactivated,
//   disabled, destroyed) while touching gets its exits at once (unless setExitOnLeave(false):
//   then it gets none, as many engines do, and game code must not wait for them); an entity
//   being destroyed receives none itself. No side gets an exit without its enter.
// - Queries test exact shapes and see the world as of the last step or sync. Rays and casts
//   that start inside or touching a collider do not hit it. Layer masks have one bit per entity
//   layer (0 to 31); entities on other layers match only kAllLayers. Trigger colliders are hit
//   only when asked.
// - Ignored pairs neither collide, nor touch as triggers, nor stop a controller.
// - A scene load builds a fresh Bullet world (only its emptied contact pools are kept), so equal
//   seeds and inputs give equal runs.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/World.h"

namespace engine {

class Collider;
class Entity;
class Rigidbody;

namespace detail {
struct PhysicsImpl;
}

using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask layerBit(int layer) { return layer >= 0 && layer < 32 ? LayerMask(1) << layer : 0; }
// No distance limit (a ray is then cut at 100 km).
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// A ray or cast hit. The collider is a weak reference, so a hit kept across frames is safe.
struct RaycastHit {
    Ref<Collider> collider;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;

    Entity* entity() const;       // nullptr once the collider is gone
    Rigidbody* rigidbody() const; // the body that moves the collider, if any
};

enum class TriggerPhase { Enter, Stay, Exit };

class Physics final : public Service {
public:
    explicit Physics(World& world);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);

    // Nearest hit along a ray; false when nothing is hit.
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = kUnlimited,
                 LayerMask mask = kAllLayers, bool hitTriggers = false);
    // The nearest hits, up to hits.size(), nearest first, into the caller's buffer; returns the
    // number written. Allocates nothing.
    std::size_t raycastAll(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> hits,
                           float maxDistance = kUnlimited, LayerMask mask = kAllLayers, bool hitTriggers = false);
    // The nearest hit that is not a collider of `skip` or of anything below it (a caster's own
    // parts); false when nothing else is hit. Cheaper than taking several hits and skipping.
    bool raycastPast(const Entity& skip, const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                     float maxDistance = kUnlimited, LayerMask mask = kAllLayers, bool hitTriggers = false);
    // A sphere swept from `origin`; the distance is how far its centre travelled.
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                    float maxDistance = kUnlimited, LayerMask mask = kAllLayers, bool hitTriggers = false);
    // Colliders overlapping the sphere, in creation order, up to out.size(); returns the number
    // written. The pointers stay valid until the end of the frame.
    std::size_t overlapSphere(const glm::vec3& centre, float radius, std::span<Collider*> out,
                              LayerMask mask = kAllLayers, bool hitTriggers = false);

    // Contacts, triggers and character-controller moves between the two colliders.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool collisionIgnored(const Collider& a, const Collider& b) const;
    // Every collider of `first` ignored with every one of `second` (the same span twice: every
    // pair within it), with one refresh of each collider's pairs rather than one per pair.
    void ignoreCollisions(std::span<Collider* const> first, std::span<Collider* const> second);

    // Whether a collider that leaves the world while touching a trigger sends exits (on by
    // default). Off, the contact is forgotten without a word, as on many engines.
    void setExitOnLeave(bool on);
    bool exitOnLeave() const;

    // Delivers one trigger event to both sides as a physics step would, without changing what
    // the physics step itself tracks (the scenario runner uses it).
    void deliverTrigger(TriggerPhase phase, Collider& trigger, Collider& other);

    // Applies transform and field changes now instead of at the next step.
    void syncTransforms();
    // Colliders in the world (for tests and diagnostics).
    std::size_t colliderCount() const;

    void onSceneLoaded() override;
    void onFixedStep(float step) override;

    detail::PhysicsImpl& impl() { return *impl_; }

private:
    friend class Transform;
    void enterMoved(Transform& t);
    void forgetMoved(Transform& t);

    std::unique_ptr<detail::PhysicsImpl> impl_;
};

} // namespace engine
