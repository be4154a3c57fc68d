#pragma once
// Inside the physics service: the records behind colliders and bodies, and the Bullet world.
// Only the physics sources include this.
//
// Placement: a collider is either a member of its body's compound shape (solid colliders under
// a Rigidbody) or a standalone Bullet object (static colliders, triggers, controllers). Static
// standalone objects live in the broadphase only, outside Bullet's object list, so that Bullet's
// per-step loops cost nothing for them; everything else is a normal Bullet object.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Transform.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/PhysicsGeometry.h"
#include "platform/engine/physics/Rigidbody.h"

namespace engine {

class CharacterController;
class Joint;

namespace detail {

enum class Motion : std::uint8_t { Static, Kinematic, Dynamic };
// btCollisionObject user index: what its user pointer is.
enum : int { kColliderObject = 1, kBodyObject = 2 };

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform makeTransform(const glm::vec3& p, const glm::quat& q) {
    return btTransform(toBt(glm::normalize(q)), toBt(p));
}
inline glm::vec3 lossyScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}
inline glm::mat4 localMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
        glm::scale(glm::mat4(1.0f), t.localScale());
}

// One entity's local pose as last synced; a collider keeps them from its entity up to the root.
struct PoseKey {
    const Entity* entity = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct BodyRec;
struct PhysicsImpl;
struct ColliderRec;
struct JointRec;

// The collider's class, so that the step's look at its fields needs no virtual call.
enum class ColliderClass : std::uint8_t { Box, Sphere, Capsule, Other };

// What the step's look at a collider needs, kept in one dense array: most colliders have not
// moved or changed, and that look must touch as little memory as it can.
struct Watch {
    // What the step looks at for every collider comes first, in one cache line: the collider's
    // own fields, which anyone may write. Its transforms are looked at only when one moved.
    const Collider* collider = nullptr;
    const CharacterController* controller = nullptr;
    glm::vec3 center{0.0f};
    float skin = 0.0f; // controllers: the skin width field
    ColliderShape params;
    bool trigger = false;
    bool fresh = true;  // never synced, or placed anew: take the slow look
    bool moved = false; // a transform on its chain was written since the last sync
    ColliderClass cls = ColliderClass::Other;
    const Transform* transform = nullptr; // its entity's
    const Entity* owner = nullptr;
    const Entity* parent = nullptr; // as synced
    ColliderRec* rec = nullptr;
    // The rec's chain, kept here so that the look at an unmoved collider does not wait on the
    // rec and then on its chain's memory.
    const PoseKey* chain = nullptr;
    std::size_t chainSize = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    // Entities, from the collider's own upward, whose position and rotation count; above them
    // only scale does (a member does not move within its body when the body moves).
    std::size_t poseDepth = 0;
};

struct ColliderRec {
    PhysicsImpl* impl = nullptr;
    Collider* collider = nullptr;
    Entity* owner = nullptr;                   // the collider's entity
    CharacterController* controller = nullptr; // set when the collider is one
    std::uint32_t id = 0;
    std::size_t index = 0; // in PhysicsImpl::colliders

    // As built.
    ColliderShape params;
    glm::vec3 center{0.0f};
    bool trigger = false;
    float skin = 0.0f;    // controllers: as used
    float skinSet = 0.0f; // controllers: the field's value
    glm::vec3 scale{1.0f};
    geometry::ShapeDims dims;
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btConvexShape> sweepShape; // controllers: the capsule inside the skin

    // Placement.
    BodyRec* body = nullptr;                   // the body it follows (member, or trigger riding on it)
    int child = -1;                            // index in the body's compound when a member
    std::unique_ptr<btCollisionObject> object; // standalone
    bool pending = true;                       // added, built at the next flush (its fields are set right after adding)
    bool placed = false;
    bool inList = false; // standalone in Bullet's object list (not broadphase-only)
    Motion placedAs = Motion::Static;

    ColliderRec* nextOnEntity = nullptr; // the next collider on its entity's transform

    PoseKey own;                // its entity's pose as last synced
    std::vector<PoseKey> chain; // and its ancestors', parent first

    bool member() const { return child >= 0; }
    Entity& entity() const { return *owner; }
    btTransform worldTransform() const;
};

struct BodyRec {
    PhysicsImpl* impl = nullptr;
    Rigidbody* rb = nullptr;
    std::uint32_t id = 0;
    std::size_t index = 0; // in PhysicsImpl::bodies

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRec*> attached; // members and riding triggers, by id
    std::vector<ColliderRec*> members;  // compound children in child order
    bool pending = true;
    bool inWorld = false;

    // As built or last exchanged with the simulation.
    bool kinematic = false;
    int controllers = 0; // in the world on its entity: they make it kinematic
    float mass = 1.0f;
    bool gravity = true;
    float drag = 0.0f, angularDrag = 0.0f;
    bool freeze = false;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f}, angular{0.0f};
    bool dirty = false;              // compound to rebuild
    bool moved = false;              // a transform on its entity's chain was written since the last sync
    BodyRec* nextOnEntity = nullptr; // the next body on its entity's transform
    bool asleep = false;             // asleep as of the last write-back
    // Kinematic: the velocities Bullet found for it at rest at `still` over a step of stillStep.
    btTransform still;
    btScalar stillStep = 0;
    btVector3 stillLinear{0, 0, 0}, stillAngular{0, 0, 0};
    // The made joints it is one of the two bodies of.
    std::vector<JointRec*> joints;

    Entity& entity() const { return rb->entity(); }
    const btTransform& childTransform(int child) const { return compound->getChildTransform(child); }
};

// A joint between two placed bodies, once made (the constraint), in the simulation or not.
struct JointRec {
    Joint* joint = nullptr;
    BodyRec* a = nullptr; // its own entity's body
    BodyRec* b = nullptr; // the connected body
    std::unique_ptr<btTypedConstraint> constraint;
    bool inWorld = false;
    ~JointRec();
};

// Tracked trigger contact: trigger collider t touching collider o (ids, with t's id the lower
// when both are triggers). `sides`: which sides got their enter (1 the trigger's, 2 the other).
struct Contact {
    std::uint32_t t = 0, o = 0;
    Ref<Collider> tc, oc;
    std::uint8_t sides = 0;
    bool operator<(const Contact& b) const { return t != b.t ? t < b.t : o < b.o; }
    bool same(const Contact& b) const { return t == b.t && o == b.o; }
};

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Trigger pairs stay in the broadphase's pair cache, but Bullet computes no contacts for them:
// the physics step tests their exact shapes itself.
struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// Bullet's world, less its per-step look at sleeping bodies: it damps and predicts the motion
// of every body, though a sleeping one has no velocity (its island zeroed it) and the
// prediction is read only for bodies that are awake.
// Nor does it find again the velocity of a kinematic body standing where it stood at the last
// step (a living soldier's parts while he stands).
struct DynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void saveKinematicState(btScalar timeStep) override;
};

struct PhysicsImpl {
    PhysicsImpl(World& w, Physics& p);
    ~PhysicsImpl();

    World& world;
    Physics& owner;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool exitOnLeave = true; // a collider leaving the world while touching sends its exits

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> dynamics;
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<Watch> watch; // by collider index
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<ColliderRec*> pendingColliders;
    std::vector<BodyRec*> pendingBodies;
    std::uint32_t nextId = 1;
    std::unordered_set<std::uint64_t> ignored;

    std::vector<Contact> inside, found, next, events;
    std::vector<TriggerPhase> eventPhases;
    std::vector<ColliderRec*> scratch;
    std::vector<std::pair<std::size_t, BodyRec*>> writeOrder; // writeBack's, kept for its capacity
    std::vector<const btDbvtNode*> rayStack;                  // the ray walk's, kept likewise
    // Transforms written since the last sync (null: destroyed since), and the walk's stack.
    std::vector<Transform*> moved;
    std::vector<const Entity*> movedWalk;

    // ---- Bullet world
    void createWorld();
    void destroyWorld();
    void rebuildWorld();

    // ---- colliders and bodies (PhysicsPlacement.cpp)
    void addCollider(Collider& c);
    void removeCollider(Collider& c, bool notify);
    void addBody(Rigidbody& rb);
    // The body out of its component, the pending list and Bullet; null when it had none.
    BodyRec* takeOut(Rigidbody& rb);
    // A collider no longer rides its body: out of the body's compound or Bullet, not placed.
    void unseat(ColliderRec& r);
    void removeBody(Rigidbody& rb);
    // From destructors, which run without hooks only as the world ends: unlink, and touch no
    // other component (the entity's list is being torn down).
    void dropCollider(Collider& c);
    void dropBody(Rigidbody& rb);
    // Builds what was added since: before every step, query and move.
    void flush() {
        if (!pendingColliders.empty() || !pendingBodies.empty() || jointsPending) flushPending();
    }
    void flushPending();
    void placeBody(BodyRec& b);
    void placeCollider(ColliderRec& r);
    void countController(ColliderRec& r, int delta);
    BodyRec* nearestBody(const Entity& e) const;
    Motion motionOf(const ColliderRec& r) const;
    void buildShape(ColliderRec& r);
    void place(ColliderRec& r);   // by r.body: into its compound, or standalone
    void unplace(ColliderRec& r); // the body, when a member, is rebuilt by the caller
    void insertObject(ColliderRec& r);
    void extractObject(ColliderRec& r);
    void buildBody(BodyRec& b);
    void unbuildBody(BodyRec& b);
    void attach(ColliderRec& r, BodyRec* b); // moves r to body b (or standalone)
    void rebuildDirtyBodies();

    // ---- sync and step (PhysicsSync.cpp)
    void sync();
    void syncBody(BodyRec& b);
    void syncCollider(ColliderRec& r);
    void moveStandalone(ColliderRec& r);
    void writeBack();
    void step(float dt);
    void snapshot(ColliderRec& r);
    // 0 same, 1 moved, 2 reparented; `scaled` tells whether a scale on the way changed.
    int compareChain(const ColliderRec& r, bool* scaled = nullptr) const;
    bool unchanged(const Watch& w) const; // the fast path of the step's sync
    void enterMoved(Transform& t);
    void forgetMoved(Transform& t);
    void markMoved(); // the watch entries of the colliders under the moved transforms
    void removeColliderAt(std::size_t i);
    static void unlink(ColliderRec& r);
    static void unlink(BodyRec& b);
    btTransform memberLocal(const ColliderRec& r) const;

    // ---- pairs
    static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
        return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
    }
    bool isIgnored(std::uint32_t a, std::uint32_t b) const { return !ignored.empty() && ignored.count(pairKey(a, b)); }
    void refreshPairs(ColliderRec& r);
    void forgetIgnored(std::uint32_t id);

    // ---- character controllers (CharacterController.cpp)
    std::uint8_t moveController(CharacterController& cc, const glm::vec3& motion);

    // ---- triggers (PhysicsTriggers.cpp)
    void updateTriggers();
    void collectContacts();
    void addFound(ColliderRec& a, ColliderRec& b);
    void testPair(ColliderRec& a, ColliderRec& b);
    void dropContacts(std::uint32_t id, bool notify);
    void deliver(TriggerPhase phase, Collider& trigger, Collider& other, std::uint8_t sides = 3);
    void deliverTo(Entity& e, TriggerPhase phase, Collider& other);
    Contact* findInside(std::uint32_t t, std::uint32_t o);

    // ---- capsule sweeps (PhysicsQueries.cpp): an upright capsule, a sphere when halfSegment
    // is 0, through the broadphase. `accept` picks the colliders that count; a collider touched
    // at the start counts only when `startHits`.
    struct Sweep {
        ColliderRec* rec = nullptr;
        float t = 0.0f;
        glm::vec3 normal{0.0f};
    };
    using SweepFilter = bool (*)(const ColliderRec&, const void* context);
    bool sweep(const glm::vec3& centre, float halfSegment, float radius, const glm::vec3& dir, float maxT,
               SweepFilter accept, const void* context, bool startHits, Sweep& out);

    // ---- lookups
    static BodyRec* bodyOf(const btCollisionObject* obj);
    static ColliderRec* standaloneOf(const btCollisionObject* obj);
    static bool layerMatches(const ColliderRec& r, LayerMask mask);

    // ---- joints (JointPhysics.cpp)
    std::vector<std::unique_ptr<JointRec>> joints;
    bool jointsPending = false; // a joint was added since the last flush
    std::size_t unmade = 0;     // joints waiting for their bodies
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void makeJoints();             // those whose bodies are both placed; at every flush that has some waiting
    void jointsOut(BodyRec& b);    // its joints leave the simulation, before its body does
    void jointsIn(BodyRec& b);     // and come back, once it is in again
    void unmakeJoints(BodyRec& b); // its record goes: its joints wait for a body again
};

// The entity or one of its ancestors is being destroyed.
bool beingDestroyed(const Entity& e);
// Where a standalone collider's object goes: the entity's pose, offset by the centre.
btTransform standalonePose(const ColliderRec& r);

} // namespace detail
} // namespace engine
