#include "platform/engine/physics/Physics.h"

#include <algorithm>
#include <span>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/engine/Entity.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/physics/TreeBalance.h"

namespace engine {
namespace detail {
namespace {

// Compound children are filtered one by one, so an ignored pair can be one collider of a body.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ra = static_cast<const ColliderRec*>(a->getUserPointer());
    auto* rb = static_cast<const ColliderRec*>(b->getUserPointer());
    return !ra || !rb || !ra->impl->isIgnored(ra->id, rb->id);
}

// Who a Bullet object stands for, for the pair filter.
struct Side {
    Motion motion = Motion::Static;
    bool trigger = false;
    const BodyRec* body = nullptr;
    const ColliderRec* rec = nullptr; // standalone
    const Entity* entity = nullptr;
};

Side sideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kColliderObject) {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        s.motion = r->placedAs;
        s.trigger = r->trigger;
        s.body = r->body;
        s.rec = r;
        s.entity = &r->entity();
    } else if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        s.motion = b->kinematic ? Motion::Kinematic : Motion::Dynamic;
        s.body = b;
        s.entity = &b->entity();
    }
    return s;
}

// Every collider of one side is ignored with every collider of the other. Changes to what is
// ignored, to a body's members or to its kind re-enter the objects, so pairs are filtered anew.
bool allIgnored(const Side& a, const Side& b) {
    const PhysicsImpl* impl = a.rec ? a.rec->impl : a.body ? a.body->impl : nullptr;
    if (!impl || impl->ignored.empty()) return false;
    auto members = [](const Side& s) {
        return s.rec ? std::span<const ColliderRec* const>(&s.rec, 1)
                     : std::span<const ColliderRec* const>(s.body->members.data(), s.body->members.size());
    };
    const auto ma = members(a), mb = members(b);
    if (ma.empty() || mb.empty()) return false;
    for (const ColliderRec* x : ma)
        for (const ColliderRec* y : mb)
            if (!impl->isIgnored(x->id, y->id)) return false;
    return true;
}

} // namespace

bool beingDestroyed(const Entity& e) {
    for (const Entity* p = &e; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Two static colliders never pair (a trigger needs a body or a controller on the other
    // side): the common case as a moved static collider meets the level, answered first.
    if (o0->isStaticObject() && o1->isStaticObject()) return false;
    Side a = sideOf(o0);
    Side b = sideOf(o1);
    if (!a.entity || !b.entity || a.entity == b.entity) return false;
    if (a.body && a.body == b.body) return false;
    if (a.rec && a.rec->controller && a.entity->isAncestorOf(*b.entity)) return false;
    if (b.rec && b.rec->controller && b.entity->isAncestorOf(*a.entity)) return false;
    if (a.trigger || b.trigger) {
        // Trigger contacts need a body (or a controller) on one side.
        if (a.motion == Motion::Static && b.motion == Motion::Static) return false;
    } else if (a.motion != Motion::Dynamic && b.motion != Motion::Dynamic) {
        return false;
    } else if (a.motion != Motion::Kinematic && b.motion != Motion::Kinematic && allIgnored(a, b)) {
        // Nothing can pass between them: no pair, so they need no narrowphase each step, and
        // bodies that cannot touch (the parts of one corpse) each fall asleep as they come to
        // rest. A kinematic side keeps its pair: its contact-less manifold wakes the other.
        return false;
    }
    return !(a.rec && b.rec && a.rec->impl->isIgnored(a.rec->id, b.rec->id));
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

btTransform ColliderRec::worldTransform() const {
    if (member()) return body->body->getWorldTransform() * body->childTransform(child);
    return object->getWorldTransform();
}

// ---------------------------------------------------------------- the Bullet world

PhysicsImpl::PhysicsImpl(World& w, Physics& p) : world(w), owner(p) {
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    createWorld();
}

PhysicsImpl::~PhysicsImpl() {
    // Entities normally go first; anything left only loses its link.
    for (auto& r : colliders) {
        if (r->placed && !r->member()) extractObject(*r);
        r->collider->rec_ = nullptr;
    }
    for (auto& b : bodies) {
        unbuildBody(*b);
        b->rb->rec_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    destroyWorld();
    config.reset();
}

void PhysicsImpl::createWorld() {
    // The configuration holds the pools of contact manifolds and collision algorithms. It is
    // made once and kept across scene loads (every pair is gone by then, so the pools are
    // empty), and sized for a scene's contacts rather than Bullet's 4,096 of each: zeroing
    // those took most of a scene switch. A pool that runs out falls back to the heap.
    if (!config) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        config = std::make_unique<btDefaultCollisionConfiguration>(info);
    }
    gDeactivationTime = 0.5f; // seconds at rest before a body sleeps (see the sleeping thresholds)
    dispatcher = std::make_unique<Dispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // No re-balancing of the resting colliders' tree a bit every step: it costs in proportion to
    // their number; scene loads balance it whole instead.
    broadphase->m_fupdates = 0;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(toBt(gravity));
    // Sleeping and broadphase-only objects keep their boxes until they move.
    dynamics->setForceUpdateAllAabbs(false);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

void PhysicsImpl::destroyWorld() {
    dynamics.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
}

void PhysicsImpl::rebuildWorld() {
    flush();
    for (auto& r : colliders)
        if (r->placed && !r->member()) extractObject(*r);
    for (auto& b : bodies) unbuildBody(*b);
    destroyWorld();
    createWorld();
    // Re-added in creation order, so the new world does not depend on the old one's history.
    std::vector<BodyRec*> bs;
    for (auto& b : bodies) bs.push_back(b.get());
    std::sort(bs.begin(), bs.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (auto* b : bs) buildBody(*b);
    std::vector<ColliderRec*> rs;
    for (auto& r : colliders)
        if (!r->member() && !r->placed) rs.push_back(r.get());
    std::sort(rs.begin(), rs.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (auto* r : rs) insertObject(*r);
    for (btDbvt& tree : broadphase->m_sets) balanceTree(tree);
}

void PhysicsImpl::forgetIgnored(std::uint32_t id) {
    std::erase_if(ignored, [id](std::uint64_t k) { return std::uint32_t(k >> 32) == id || std::uint32_t(k) == id; });
}

void PhysicsImpl::refreshPairs(ColliderRec& r) {
    if (r.member()) {
        r.body->dirty = true;
        rebuildDirtyBodies();
    } else if (r.placed) {
        extractObject(r);
        insertObject(r);
    }
}

} // namespace detail

// ---------------------------------------------------------------- the service

Physics::Physics(World& world) : impl_(std::make_unique<detail::PhysicsImpl>(world, *this)) {}
Physics::~Physics() = default;

glm::vec3 Physics::gravity() const { return impl_->gravity; }

void Physics::setGravity(const glm::vec3& g) {
    impl_->gravity = g;
    impl_->dynamics->setGravity(detail::toBt(g));
    for (auto& b : impl_->bodies)
        if (b->inWorld && !b->kinematic && b->gravity) {
            b->body->setGravity(detail::toBt(g));
            b->body->activate(true);
        }
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    auto& im = *impl_;
    if (&a == &b) return;
    // Ids are handed out on first use, so a pair can be ignored before it enters the world.
    if (!a.id_) a.id_ = im.nextId++;
    if (!b.id_) b.id_ = im.nextId++;
    const std::uint64_t key = detail::PhysicsImpl::pairKey(a.id_, b.id_);
    if (ignore ? !im.ignored.insert(key).second : im.ignored.erase(key) == 0) return;
    // Existing pairs are dropped or found again.
    if (a.rec_) im.refreshPairs(*a.rec_);
    if (b.rec_) im.refreshPairs(*b.rec_);
}

void Physics::ignoreCollisions(std::span<Collider* const> first, std::span<Collider* const> second) {
    auto& im = *impl_;
    std::vector<Collider*> changed;
    for (Collider* a : first)
        for (Collider* b : second) {
            if (a == b) continue;
            if (!a->id_) a->id_ = im.nextId++;
            if (!b->id_) b->id_ = im.nextId++;
            if (!im.ignored.insert(detail::PhysicsImpl::pairKey(a->id_, b->id_)).second) continue;
            changed.push_back(a);
            changed.push_back(b);
        }
    std::sort(changed.begin(), changed.end(), [](const Collider* x, const Collider* y) { return x->id_ < y->id_; });
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // As refreshPairs does for each, with the bodies rebuilt once at the end.
    for (Collider* c : changed)
        if (detail::ColliderRec* r = c->rec_) {
            if (r->member()) {
                r->body->dirty = true;
            } else if (r->placed) {
                im.extractObject(*r);
                im.insertObject(*r);
            }
        }
    im.rebuildDirtyBodies();
}

bool Physics::collisionIgnored(const Collider& a, const Collider& b) const {
    return a.id_ && b.id_ && impl_->isIgnored(a.id_, b.id_);
}

void Physics::setExitOnLeave(bool on) { impl_->exitOnLeave = on; }
bool Physics::exitOnLeave() const { return impl_->exitOnLeave; }

void Physics::deliverTrigger(TriggerPhase phase, Collider& trigger, Collider& other) {
    impl_->deliver(phase, trigger, other);
}

void Physics::syncTransforms() { impl_->sync(); }

void Physics::enterMoved(Transform& t) { impl_->enterMoved(t); }

void Physics::forgetMoved(Transform& t) { impl_->forgetMoved(t); }

std::size_t Physics::colliderCount() const { return impl_->colliders.size(); }

void Physics::onSceneLoaded() { impl_->rebuildWorld(); }

void Physics::onFixedStep(float step) { impl_->step(step); }

Entity* RaycastHit::entity() const {
    Collider* c = collider.get();
    return c ? &c->entity() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}

} // namespace engine
