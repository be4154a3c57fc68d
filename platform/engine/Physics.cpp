/*
 * Keeps a Bullet world in step with the colliders and rigid bodies of the entities. Both register
 * as pending records, which flushPending places, bodies first. A solid collider under a body
 * becomes a child of that body's compound shape; triggers, controllers and colliders without a
 * body are collision objects of their own. Each fixed step syncs changed transforms and settings
 * into Bullet, simulates once, writes dynamic bodies back and then updates the triggers. The
 * records keep the values last exchanged, which is how a change made by others is told from the
 * simulation's own.
 */
#include "platform/engine/Physics.h"

#include <algorithm>
#include <cstring>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/CharacterController.h"
#include "platform/engine/Entity.h"
#include "platform/engine/PhysicsInternal.h"

namespace engine {
namespace detail {
namespace {

constexpr float kMinExtent = 1e-4f;
// Bullet takes a mass of zero as immovable, so the mass of a dynamic body is raised to at least
// this.
constexpr float kMinMass = 1e-4f;

// The lengths of the matrix's basis columns. The sign is lost: a local scale of (-2, 1, 1) gives
// (2, 1, 1), so shapes are never mirrored.
glm::vec3 lossyScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

btTransform makeTransform(const glm::vec3& p, const glm::quat& q) { return btTransform(toBt(glm::normalize(q)), toBt(p)); }

glm::mat4 localMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(glm::mat4(1.0f), t.localScale);
}

// Compound children are filtered one by one, so an ignored pair can be one collider of a body.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    // buildShape stores the record in each shape's user pointer. A shape without one, such as that
    // of a body with no members, is let through.
    auto* ra = static_cast<const ColliderRec*>(a->getUserPointer());
    auto* rb = static_cast<const ColliderRec*>(b->getUserPointer());
    return !ra || !rb || !ra->impl->isIgnored(ra->id, rb->id);
}

template <class T> void insertById(std::vector<T*>& v, T* x) {
    // Keeps the list sorted by id, so the order of a compound's children follows the ids and not
    // the order in which the colliders were attached.
    v.insert(std::upper_bound(v.begin(), v.end(), x, [](const T* a, const T* b) { return a->id < b->id; }), x);
}

template <class T> void swapRemove(std::vector<std::unique_ptr<T>>& v, std::size_t i) {
    // The last record fills the hole and learns its new index. This reorders the list, so code
    // that needs creation order has to sort by id.
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    v.pop_back();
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
        // The kind it was inserted with, not the current one; buildBody inserts a riding trigger
        // again when the two differ.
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

} // namespace

bool beingDestroyed(const Entity& e) {
    for (const Entity* p = &e; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// Decides whether two broadphase boxes may become a pair at all. A static trigger and a dynamic
// body pair; a static trigger and a static collider do not, nor do two solids when neither is
// dynamic.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a.entity || !b.entity || a.entity == b.entity) return false;
    // A trigger riding on a body must not report that same body.
    if (a.body && a.body == b.body) return false;
    // A controller ignores the colliders on entities below its own, or the character would collide
    // with its own parts.
    if (a.rec && a.rec->controller && a.entity->isAncestorOf(*b.entity)) return false;
    if (b.rec && b.rec->controller && b.entity->isAncestorOf(*a.entity)) return false;
    if (a.trigger || b.trigger) {
        // Trigger contacts need a body (or a controller) on one side.
        if (a.motion == Motion::Static && b.motion == Motion::Static) return false;
    } else if (a.motion != Motion::Dynamic && b.motion != Motion::Dynamic) {
        return false;
    }
    // Only two standalone colliders can be judged here. When a compound is involved,
    // childPairAllowed decides for each child, since other children of the body may still collide.
    return !(a.rec && b.rec && a.rec->impl->isIgnored(a.rec->id, b.rec->id));
}

btTransform ColliderRec::worldTransform() const {
    // A member has no collision object in the world; its pose is the body's pose times the child's
    // offset in the compound.
    if (member()) return body->body->getWorldTransform() * body->compound->getChildTransform(child);
    return object->getWorldTransform();
}

// ---------------------------------------------------------------- the Bullet world

PhysicsImpl::PhysicsImpl(World& w, Physics& p) : world(w), owner(p) {
    // These Bullet hooks are global to the process. The function finds the right ignore list
    // through each record's impl, so several worlds can share it.
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    createWorld();
}

PhysicsImpl::~PhysicsImpl() {
    // Entities normally go first; anything left only loses its link.
    for (auto& r : colliders) {
        // The record owns the Bullet object, so the object must leave the world before the records
        // are cleared.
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
}

void PhysicsImpl::createWorld() {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<Dispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // No re-balancing of the resting colliders' tree a bit every step: it costs in proportion to
    // their number; scene loads balance it whole instead.
    broadphase->m_fupdates = 0;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(toBt(gravity));
    // Sleeping and broadphase-only objects keep their boxes until they move.
    dynamics->setForceUpdateAllAabbs(false);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

void PhysicsImpl::destroyWorld() {
    // The dynamics world uses all the others by raw pointer, so it goes first; the rest follow in
    // reverse order of creation.
    dynamics.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

void PhysicsImpl::rebuildWorld() {
    // Pending records are placed first, so that the new world starts complete. The shapes and
    // records survive; only the Bullet world around them is replaced.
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
    // Members came back with their bodies. What is left are the standalone objects extracted
    // above.
    for (auto& r : colliders)
        if (!r->member() && !r->placed) rs.push_back(r.get());
    std::sort(rs.begin(), rs.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (auto* r : rs) insertObject(*r);
    // Balances the tree in one go, in place of the gradual balancing that createWorld turns off.
    broadphase->optimize();
}

// ---------------------------------------------------------------- colliders

BodyRec* PhysicsImpl::nearestBody(const Entity& e) const {
    // The entity's own body comes before those of its ancestors. A body still pending is skipped;
    // when it is placed later, placeBody draws in the colliders that belong to it.
    for (const Entity* p = &e; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->rec_ && !rb->rec_->pending) return rb->rec_;
    return nullptr;
}

Motion PhysicsImpl::motionOf(const ColliderRec& r) const {
    if (r.controller) return Motion::Kinematic;
    if (!r.body) return Motion::Static;
    return r.body->kinematic ? Motion::Kinematic : Motion::Dynamic;
}

void PhysicsImpl::buildShape(ColliderRec& r) {
    Collider& c = *r.collider;
    // These copies are what later syncs compare against, so they hold the component's raw values,
    // before any clamping.
    r.params = c.shape();
    r.center = c.center;
    r.trigger = !r.controller && c.isTrigger;
    r.scale = lossyScale(c.entity().transform().localToWorld());
    const glm::vec3 s = r.scale;
    geometry::ShapeDims d;
    switch (r.params.kind) {
    case ColliderShape::Kind::Box:
        d.kind = geometry::ShapeDims::Kind::Box;
        // A size of (2, 1, 1) at scale 3 gives half extents (3, 1.5, 1.5). The floor keeps a flat
        // or zero-sized box from having no thickness.
        d.halfExtents = glm::max(0.5f * glm::abs(r.params.size) * s, glm::vec3(kMinExtent));
        r.shape = std::make_unique<btBoxShape>(toBt(d.halfExtents));
        break;
    case ColliderShape::Kind::Sphere:
        d.kind = geometry::ShapeDims::Kind::Sphere;
        // A sphere cannot be stretched, so the largest axis scale applies: radius 0.5 at scale (1,
        // 2, 4) becomes 2.
        d.radius = std::max(std::abs(r.params.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
        r.shape = std::make_unique<btSphereShape>(d.radius);
        break;
    case ColliderShape::Kind::Capsule: {
        d.kind = geometry::ShapeDims::Kind::Capsule;
        d.axis = std::clamp(r.params.direction, 0, 2);
        float across = std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
        d.radius = std::max(std::abs(r.params.radius) * across, kMinExtent);
        // The component's height includes the round caps, Bullet's does not. Radius 0.5 and height
        // 2 at scale 1 leave a half segment of 0.5, so Bullet gets a height of 1. With height 0.6
        // the difference is negative and is cut to 0, which leaves a sphere.
        d.halfSegment = std::max(0.0f, 0.5f * std::abs(r.params.height) * s[d.axis] - d.radius);
        float h = 2.0f * d.halfSegment;
        if (d.axis == 0) r.shape = std::make_unique<btCapsuleShapeX>(d.radius, h);
        else if (d.axis == 2) r.shape = std::make_unique<btCapsuleShapeZ>(d.radius, h);
        else r.shape = std::make_unique<btCapsuleShape>(d.radius, h);
        break;
    }
    }
    r.dims = d;
    r.shape->setUserPointer(&r);
    if (r.controller) {
        r.skinSet = r.controller->skinWidth;
        // The skin may take at most half the radius, so the sweep capsule never shrinks away.
        // Radius 0.5 with skin 0.1 sweeps with 0.4 over the same segment. skinSet keeps the
        // unclamped value, because syncCollider compares that with the component.
        r.skin = std::clamp(r.skinSet, 0.0f, 0.5f * d.radius);
        r.sweepShape = std::make_unique<btCapsuleShape>(d.radius - r.skin, 2.0f * d.halfSegment);
        r.sweepShape->setUserPointer(&r);
    }
}

btTransform standalonePose(const ColliderRec& r) {
    const Transform& t = r.entity().transform();
    // The centre goes through the whole matrix, so the entity's scale and rotation move the offset
    // as well.
    glm::vec3 p(t.localToWorld() * glm::vec4(r.collider->center, 1.0f));
    // A controller's capsule stays upright.
    return makeTransform(p, r.controller ? glm::quat(1, 0, 0, 0) : t.rotation());
}

void PhysicsImpl::insertObject(ColliderRec& r) {
    const Motion m = motionOf(r);
    // Remembered so that a later change of the body between kinematic and dynamic can be noticed.
    r.placedAs = m;
    if (!r.object) r.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = r.object.get();
    o->setCollisionShape(r.shape.get());
    o->setUserPointer(&r);
    o->setUserIndex(kColliderObject);
    int flags = r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    flags |= m == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->setWorldTransform(standalonePose(r));
    // A static object is entered in the broadphase only and left out of the dynamics world's
    // object list, so a step does not loop over it. inList records which way it went in, since
    // extractObject must take it out the same way.
    if (m == Motion::Static) {
        o->forceActivationState(ISLAND_SLEEPING);
        btVector3 lo, hi;
        r.shape->getAabb(o->getWorldTransform(), lo, hi);
        o->setBroadphaseHandle(broadphase->createProxy(lo, hi, r.shape->getShapeType(), o, 1, -1, dispatcher.get()));
        dynamics->updateSingleAabb(o);
        r.inList = false;
    } else {
        dynamics->addCollisionObject(o, 1, -1);
        // Kept awake for good, because a sleeping object would miss contacts with others that are
        // not active either.
        o->forceActivationState(DISABLE_DEACTIVATION);
        r.inList = true;
    }
    r.placed = true;
}

void PhysicsImpl::extractObject(ColliderRec& r) {
    if (!r.placed || r.member()) return;
    btCollisionObject* o = r.object.get();
    if (r.inList) {
        dynamics->removeCollisionObject(o);
    } else if (btBroadphaseProxy* h = o->getBroadphaseHandle()) {
        // The cached pairs go before the proxy they point to. The collision object itself is kept,
        // and insertObject uses it again.
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(h, dispatcher.get());
        broadphase->destroyProxy(h, dispatcher.get());
        o->setBroadphaseHandle(nullptr);
    }
    r.placed = false;
}

void PhysicsImpl::place(ColliderRec& r) {
    if (r.body && !r.trigger && !r.controller) {
        // Nothing reaches Bullet yet. The caller must follow with rebuildDirtyBodies, which lets
        // several changes to one body share a single rebuild.
        r.body->dirty = true; // becomes a compound child at the rebuild
        r.placed = true;
    } else {
        insertObject(r);
    }
}

void PhysicsImpl::unplace(ColliderRec& r) {
    if (r.member()) {
        // The compound still refers to this shape until the body is rebuilt, so the shape must
        // stay alive until then.
        r.child = -1;
        r.body->dirty = true;
        r.placed = false;
    } else if (r.placed) {
        extractObject(r);
    }
    r.placed = false;
}

void PhysicsImpl::attach(ColliderRec& r, BodyRec* b) {
    // This has to run while r.body is still the old body, because that is the one to mark dirty.
    unplace(r);
    if (r.body) std::erase(r.body->attached, &r);
    r.body = b;
    if (b) insertById(b->attached, &r);
    place(r);
}

void PhysicsImpl::addCollider(Collider& c) {
    if (c.rec_) return;
    auto owned = std::make_unique<ColliderRec>();
    ColliderRec& r = *owned;
    r.impl = this;
    r.collider = &c;
    r.owner = &c.entity();
    r.controller = dynamic_cast<CharacterController*>(&c);
    // The id stays with the component when its record goes, so ignored pairs still match when the
    // collider enters the world again.
    if (!c.id_) c.id_ = nextId++;
    r.id = c.id_;
    r.index = colliders.size();
    colliders.push_back(std::move(owned));
    // watch runs parallel to colliders, with the same index for the same collider. Both lists must
    // grow, swap and shrink together.
    Watch w;
    w.rec = &r;
    watch.push_back(w);
    c.rec_ = &r;
    pendingColliders.push_back(&r);
    if (r.controller) countController(r, 1);
}

void PhysicsImpl::countController(ColliderRec& r, int delta) {
    // A controller makes the body on its entity kinematic.
    for (auto& comp : r.owner->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->rec_) {
            // Counted with +1 and -1, so the body turns dynamic again only when its last
            // controller has gone, unless it is marked kinematic itself.
            rb->rec_->controllers += delta;
            rb->rec_->dirty = true;
        }
}

void PhysicsImpl::removeColliderAt(std::size_t i) {
    if (i + 1 != colliders.size()) {
        std::swap(colliders[i], colliders.back());
        std::swap(watch[i], watch.back());
        // snapshot finds its entry as watch[r.index], so the moved record needs its new index at
        // once.
        colliders[i]->index = i;
    }
    colliders.pop_back();
    watch.pop_back();
}

void PhysicsImpl::placeCollider(ColliderRec& r) {
    r.pending = false;
    buildShape(r);
    snapshot(r);
    // A controller never becomes part of a body; it only makes the body on its own entity
    // kinematic.
    r.body = r.controller ? nullptr : nearestBody(r.entity());
    if (r.body) insertById(r.body->attached, &r);
    place(r);
}

void PhysicsImpl::flushPending() {
    // Bodies first, so that the colliders find them.
    std::vector<BodyRec*> bs;
    // The list is taken over before the work starts, so anything registered meanwhile waits in a
    // fresh list for the next flush.
    bs.swap(pendingBodies);
    for (auto* b : bs) placeBody(*b);
    std::vector<ColliderRec*> rs;
    rs.swap(pendingColliders);
    for (auto* r : rs) placeCollider(*r);
    rebuildDirtyBodies();
}

void PhysicsImpl::removeCollider(Collider& c, bool notify) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    // Copied because removeColliderAt frees the record, while the contacts are dropped by id after
    // that.
    const std::uint32_t id = r->id;
    if (r->controller) countController(*r, -1);
    if (r->pending) {
        std::erase(pendingColliders, r);
    } else {
        unplace(*r);
        if (r->body) std::erase(r->body->attached, r);
        rebuildDirtyBodies(); // no compound refers to its shape any more
    }
    c.rec_ = nullptr;
    removeColliderAt(r->index);
    dropContacts(id, notify);
}

// ---------------------------------------------------------------- bodies

void PhysicsImpl::addBody(Rigidbody& rb) {
    if (rb.rec_) return;
    auto owned = std::make_unique<BodyRec>();
    BodyRec& b = *owned;
    b.impl = this;
    b.rb = &rb;
    if (!rb.id_) rb.id_ = nextId++;
    b.id = rb.id_;
    b.index = bodies.size();
    bodies.push_back(std::move(owned));
    rb.rec_ = &b;
    pendingBodies.push_back(&b);
}

void PhysicsImpl::placeBody(BodyRec& b) {
    b.pending = false;
    // Counted afresh, which covers controllers that came or went before this body was placed.
    b.controllers = 0;
    for (auto& comp : b.entity().components())
        if (auto* cc = dynamic_cast<CharacterController*>(comp.get()); cc && cc->inWorld()) ++b.controllers;
    // Colliders below it that no nearer body claims move into it.
    std::vector<ColliderRec*> moving;
    auto gather = [&](auto& self, const Entity& e) -> void {
        for (auto& comp : e.components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_ && !c->rec_->pending && !c->rec_->controller)
                if (nearestBody(e) == &b) moving.push_back(c->rec_);
        for (auto& ch : e.children()) self(self, *ch);
    };
    gather(gather, b.entity());
    // attach takes each collider out of its former place, which also marks a former body dirty. A
    // collider with another placed body between it and this one was not gathered and stays where
    // it is.
    for (auto* r : moving) attach(*r, &b);
    b.dirty = true;
}

void PhysicsImpl::removeBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    // Cleared first, so that nearestBody no longer finds this body when its riders look for a new
    // one below.
    rb.rec_ = nullptr;
    if (b->pending) std::erase(pendingBodies, b);
    unbuildBody(*b);
    // A copy, because the body's own list is emptied before the riders are placed again.
    std::vector<ColliderRec*> riders = b->attached;
    for (auto* r : riders) {
        // Riding triggers are objects of their own and must be taken out one by one; members leave
        // together with the compound.
        if (!r->member()) extractObject(*r);
        r->child = -1;
        r->placed = false;
        r->body = nullptr;
    }
    b->attached.clear();
    b->members.clear();
    for (auto* r : riders) {
        r->body = nearestBody(r->entity());
        if (r->body) insertById(r->body->attached, r);
        place(*r);
    }
    rebuildDirtyBodies();
    swapRemove(bodies, b->index);
}

btTransform PhysicsImpl::memberLocal(const ColliderRec& r) const {
    // From the local poses between the body's entity and the collider's, so that the body
    // moving leaves the child's offset exactly as it was.
    const Entity* top = &r.body->entity();
    glm::mat4 chain(1.0f);
    glm::quat q(1, 0, 0, 0);
    for (const Entity* e = &r.entity(); e && e != top; e = e->parent()) {
        chain = localMatrix(e->transform()) * chain;
        q = e->transform().localRotation * q;
    }
    // The chain stops below the body's entity, so only that entity's world scale is added here,
    // not its position or rotation. With a body at scale 2 and a collider one unit along x below
    // it, the offset is 2. Bullet's body pose carries no scale, so it has to be in the offset.
    glm::mat4 rel = glm::scale(glm::mat4(1.0f), lossyScale(top->transform().localToWorld())) * chain;
    return makeTransform(glm::vec3(rel * glm::vec4(r.collider->center, 1.0f)), q);
}

void PhysicsImpl::unbuildBody(BodyRec& b) {
    if (!b.inWorld) return;
    dynamics->removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Makes the Bullet body anew from the component's current settings and attached colliders, whether
// it was in the world or not. A dynamic body takes its velocities from the component, so a rebuild
// in mid-flight does not stop it.
void PhysicsImpl::buildBody(BodyRec& b) {
    unbuildBody(b);
    Rigidbody& rb = *b.rb;
    b.kinematic = rb.isKinematic || b.controllers > 0;
    b.mass = rb.mass;
    b.gravity = rb.useGravity;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.freeze = rb.freezeRotation;
    b.members.clear();
    for (auto* r : b.attached)
        if (!r->trigger && !r->controller) {
            // The index in members is also the child's index in the compound, so the shapes below
            // must be added in this same order.
            r->child = static_cast<int>(b.members.size());
            r->placed = true;
            b.members.push_back(r);
        }
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
    for (auto* m : b.members) compound->addChildShape(memberLocal(*m), m->shape.get());
    btCollisionShape* shape = b.members.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get();
    // Zero makes the body immovable for Bullet's solver, so a kinematic body pushes others and is
    // not pushed back.
    const float mass = b.kinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        // Without colliders there is no shape to work the inertia out from, so a tenth of the mass
        // is used on every axis: mass 10 gives 1.
        if (b.members.empty()) inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else compound->calculateLocalInertia(mass, inertia);
    }
    const Transform& tr = b.entity().transform();
    b.position = tr.position();
    b.rotation = tr.rotation();
    const btTransform pose = makeTransform(b.position, b.rotation);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        b.body = std::make_unique<btRigidBody>(info);
    } else {
        // The Bullet body gets its new shape before b.compound is replaced below, since that
        // assignment frees the old compound it pointed to.
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
    }
    b.compound = std::move(compound);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    // setMassProps marks a body of zero mass as static. Both flags are cleared, so that a
    // kinematic body is only kinematic and one turned dynamic keeps neither.
    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    b.body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
    b.body->setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    b.velocity = b.kinematic ? glm::vec3(0.0f) : rb.velocity;
    b.angular = b.kinematic || rb.freezeRotation ? glm::vec3(0.0f) : rb.angularVelocity;
    b.body->setLinearVelocity(toBt(b.velocity));
    b.body->setAngularVelocity(toBt(b.angular));
    b.body->clearForces();
    // The inertia in world space depends on the rotation set above, so it is worked out again
    // before the body is added.
    b.body->updateInertiaTensor();
    dynamics->addRigidBody(b.body.get(), 1, -1);
    // With world gravity switched off by the flag, addRigidBody leaves the body's old gravity as
    // it was, so a body that had gravity before would go on falling without this.
    if (!rb.useGravity) b.body->setGravity(btVector3(0, 0, 0));
    b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->setDeactivationTime(0);
    b.inWorld = true;
    b.dirty = false;
    // Triggers riding on it change kind with it.
    for (auto* r : b.attached)
        if (!r->member() && r->placed && r->placedAs != motionOf(*r)) {
            extractObject(*r);
            insertObject(*r);
        }
}

void PhysicsImpl::rebuildDirtyBodies() {
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->dirty && !bodies[i]->pending) buildBody(*bodies[i]);
}

// ---------------------------------------------------------------- sync and step

void PhysicsImpl::snapshot(ColliderRec& r) {
    auto key = [](const Entity* e) {
        const Transform& t = e->transform();
        return PoseKey{e, t.localPosition, t.localRotation, t.localScale};
    };
    r.own = key(r.owner);
    std::size_t n = 0;
    // Counted first so that the chain is sized once. It runs from the direct parent up to the
    // root, the order in which compareChain and unchanged walk it.
    for (const Entity* e = r.owner->parent(); e; e = e->parent()) ++n;
    r.chain.resize(n);
    std::size_t i = 0;
    for (const Entity* e = r.owner->parent(); e; e = e->parent()) r.chain[i++] = key(e);
    Watch& w = watch[r.index];
    w.transform = &r.owner->transform();
    w.owner = r.owner;
    w.parent = r.owner->parent();
    w.collider = r.collider;
    w.rec = &r;
    w.position = r.own.position;
    w.rotation = r.own.rotation;
    w.scale = r.own.scale;
    // The values the shape was built from are stored, so a change that has not reached the shape
    // yet still shows up as a difference.
    w.center = r.center;
    w.trigger = r.controller ? false : r.trigger;
    w.params = r.params;
    // Members and controllers always take the full look (their pose depends on more).
    w.fresh = r.member() || r.controller;
}

// Returns 2 when the line of ancestors is no longer the same, so the nearest body may differ; 1
// when a pose that matters has changed; 0 when nothing has.
int PhysicsImpl::compareChain(const ColliderRec& r) const {
    // A body's own motion does not move its members within it: from the body's entity up,
    // only scale counts.
    const Entity* top = r.member() ? &r.body->entity() : nullptr;
    bool moved = false, scaleOnly = false;
    auto check = [&](const Entity* e, const PoseKey& k) {
        const Transform& t = e->transform();
        // Set before the comparison, so the body's own entity already counts by scale alone. A
        // child moved within the body gives 1, while the whole body falling gives 0.
        if (e == top) scaleOnly = true;
        if (t.localScale != k.scale || (!scaleOnly && (t.localPosition != k.position || t.localRotation != k.rotation)))
            moved = true;
    };
    check(r.owner, r.own);
    std::size_t i = 0;
    for (const Entity* e = r.owner->parent(); e; e = e->parent(), ++i) {
        if (i >= r.chain.size() || r.chain[i].entity != e) return 2;
        check(e, r.chain[i]);
    }
    if (i != r.chain.size()) return 2;
    return moved ? 1 : 0;
}

namespace {
// Bit equality: cheaper than float compares, and a false "changed" only costs a resync.
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

bool samePose(const Transform& t, const PoseKey& k) {
    return sameBits(t.localPosition, k.position) && sameBits(t.localRotation, k.rotation) && sameBits(t.localScale, k.scale);
}
} // namespace

// The quick test that sync runs for each collider. It may answer false without a real change,
// since syncCollider then compares in full; a wrong true would leave Bullet with an old pose.
bool PhysicsImpl::unchanged(const Watch& w) const {
    if (w.fresh) return false;
    const Transform& t = *w.transform;
    if (!sameBits(t.localPosition, w.position) || !sameBits(t.localRotation, w.rotation) || !sameBits(t.localScale, w.scale) ||
        w.owner->parent() != w.parent)
        return false;
    if (w.parent) {
        const ColliderRec& r = *w.rec;
        std::size_t i = 0;
        for (const Entity* p = w.parent; p; p = p->parent(), ++i)
            if (i >= r.chain.size() || r.chain[i].entity != p || !samePose(p->transform(), r.chain[i])) return false;
        if (i != r.chain.size()) return false;
    }
    const Collider& c = *w.collider;
    return sameBits(c.center, w.center) && c.isTrigger == w.trigger && c.shape() == w.params;
}

void PhysicsImpl::moveStandalone(ColliderRec& r) {
    if (!r.placed || r.member()) return;
    r.object->setWorldTransform(standalonePose(r));
    dynamics->updateSingleAabb(r.object.get());
}

void PhysicsImpl::syncCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    const int cmp = compareChain(r);
    // New ancestors need not mean a new body. If the nearest body is the same, only the offset is
    // brought up to date below.
    if (cmp == 2 && !r.controller) {
        BodyRec* nb = nearestBody(r.entity());
        if (nb != r.body) {
            attach(r, nb);
            rebuildDirtyBodies();
        }
    }
    bool changed = c.shape() != r.params || c.center != r.center || (!r.controller && c.isTrigger != r.trigger) ||
                   (r.controller && r.controller->skinWidth != r.skinSet);
    if (!changed && cmp == 0) return;
    // A collider that only moved or turned keeps its shape. The scale is built into the shape's
    // dimensions, so a new scale needs a new shape.
    if (!changed) changed = lossyScale(r.entity().transform().localToWorld()) != r.scale;
    if (changed) {
        // The old shapes live until no compound refers to them.
        std::unique_ptr<btConvexShape> oldShape = std::move(r.shape), oldSweep = std::move(r.sweepShape);
        unplace(r);
        buildShape(r);
        place(r);
        rebuildDirtyBodies();
    } else if (r.member()) {
        r.body->compound->updateChildTransform(r.child, memberLocal(r), true);
        // A sleeping body would not notice that its shape has moved under it.
        if (!r.body->kinematic) r.body->body->activate();
    } else {
        moveStandalone(r);
    }
    // Taken last, so that the next look compares with what Bullet holds now.
    snapshot(r);
}

void PhysicsImpl::syncBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    // Compared with the raw settings and not the clamped ones. A mass of 0, which Bullet gets as
    // 1e-4, would otherwise look changed at each step and rebuild the body every time.
    if ((rb.isKinematic || b.controllers > 0) != b.kinematic || rb.mass != b.mass || rb.useGravity != b.gravity || rb.drag != b.drag ||
        rb.angularDrag != b.angularDrag || rb.freezeRotation != b.freeze)
        b.dirty = true;
}

void PhysicsImpl::sync() {
    flush();
    for (auto& b : bodies) syncBody(*b);
    rebuildDirtyBodies();
    // (rebuildDirtyBodies also picks up the bodies marked by controllers coming and going)
    // Every collider is looked at each step: most have not moved, so the look is kept cheap and
    // the memory it needs is fetched a few colliders ahead.
    for (std::size_t i = 0; i < watch.size(); ++i) {
        if (i + 16 < watch.size()) {
            const Watch& ahead = watch[i + 16];
            __builtin_prefetch(ahead.transform);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.owner) + 64);
            __builtin_prefetch(ahead.collider);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + 64);
        }
        if (!unchanged(watch[i])) syncCollider(*watch[i].rec);
    }
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.rb;
        const Transform& tr = b.entity().transform();
        glm::vec3 p = tr.position();
        glm::quat q = tr.rotation();
        if (p != b.position || q != b.rotation) {
            // Kinematic: follows. Dynamic: someone set the transform, which teleports it.
            btTransform t = makeTransform(p, q);
            b.body->setWorldTransform(t);
            if (!b.kinematic) {
                // Only for a dynamic body, which jumps without being swept. A kinematic body keeps
                // its old interpolation pose, because Bullet takes its velocity from the distance
                // between the two, and with that it pushes what it touches.
                b.body->setInterpolationWorldTransform(t);
                b.body->activate(true);
            }
            dynamics->updateSingleAabb(b.body.get());
            b.position = p;
            b.rotation = q;
        }
        if (b.kinematic) continue;
        // writeBack left the same value in both places, so a difference means that someone set the
        // velocity since the last step.
        if (rb.velocity != b.velocity) {
            b.body->setLinearVelocity(toBt(rb.velocity));
            b.velocity = rb.velocity;
            b.body->activate(true);
        }
        if (rb.angularVelocity != b.angular) {
            b.body->setAngularVelocity(toBt(rb.angularVelocity));
            b.angular = rb.angularVelocity;
            b.body->activate(true);
        }
        if (rb.pendingForce_ != glm::vec3(0.0f)) {
            b.body->applyCentralForce(toBt(rb.pendingForce_));
            // Bullet now holds the force for the coming step. Without the reset it would be
            // applied again at each later one.
            rb.pendingForce_ = glm::vec3(0.0f);
            b.body->activate(true);
        }
    }
}

void PhysicsImpl::writeBack() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        // A kinematic body is led by its transform, so there is nothing to read back.
        if (b.kinematic || !b.inWorld) continue;
        const btTransform& t = b.body->getWorldTransform();
        Transform& tr = b.entity().transform();
        tr.setPosition(toGlm(t.getOrigin()));
        tr.setRotation(toGlm(t.getRotation()));
        // Kept as read back, so that only a change by someone else counts as a teleport.
        b.position = tr.position();
        b.rotation = tr.rotation();
        b.velocity = b.rb->velocity = toGlm(b.body->getLinearVelocity());
        b.angular = b.rb->angularVelocity = toGlm(b.body->getAngularVelocity());
    }
}

void PhysicsImpl::step(float dt) {
    sync();
    // With no substeps allowed, Bullet takes exactly one step of length dt and carries no
    // remainder over to the next call.
    dynamics->stepSimulation(dt, 0, dt);
    writeBack();
    // Comes after the poses are written back, so trigger handling finds the entities where this
    // step left them.
    updateTriggers();
}

void PhysicsImpl::forgetIgnored(std::uint32_t id) {
    // A key holds two ids of 32 bits each. Forgetting 7 removes the pairs 3-7 and 7-9 alike,
    // whichever half the id is in.
    std::erase_if(ignored, [id](std::uint64_t k) { return std::uint32_t(k >> 32) == id || std::uint32_t(k) == id; });
}

// Bullet asks the filter only when a pair first forms. Taking the object out and putting it in
// again makes it ask anew, so a changed ignore list also reaches colliders that already overlap.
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
            // Bullet passes a new world gravity only to bodies that are awake. Sleeping ones are
            // set and woken here, or they would rest on under the old pull.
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
    // Ends here when the pair already is in the wanted state, which spares the costly refresh:
    // ignoring the same pair twice does the work once.
    if (ignore ? !im.ignored.insert(key).second : im.ignored.erase(key) == 0) return;
    // Existing pairs are dropped or found again.
    if (a.rec_) im.refreshPairs(*a.rec_);
    if (b.rec_) im.refreshPairs(*b.rec_);
}

bool Physics::collisionIgnored(const Collider& a, const Collider& b) const {
    // An id of zero means that none was handed out yet, and such a collider cannot be in an
    // ignored pair.
    return a.id_ && b.id_ && impl_->isIgnored(a.id_, b.id_);
}

void Physics::deliverTrigger(TriggerPhase phase, Collider& trigger, Collider& other) {
    impl_->deliver(phase, trigger, other);
}

void Physics::syncTransforms() { impl_->sync(); }

std::size_t Physics::colliderCount() const { return impl_->colliders.size(); }

// Starting each scene from a freshly built world keeps the results independent of what was
// simulated before, and balances the tree for the new colliders.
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
