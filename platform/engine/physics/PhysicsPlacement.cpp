// Where colliders and bodies go: a collider into its body's compound or standalone, a body
// with its compound; added ones are built at the next flush, once their fields are set.
#include <algorithm>
#include <typeinfo>

#include "platform/engine/Entity.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine::detail {
namespace {

// Floor for half extents and radii after scaling, so a size or scale of zero still gives a valid
// shape. A box of size (1, 0, 1) at scale 1 gets half extents (0.5, 0.0001, 0.5).
constexpr float kMinExtent = 1e-4f;
// Bullet reads a mass of zero as immovable, so a dynamic body with mass 0 is given this instead
// and still falls.
constexpr float kMinMass = 1e-4f;
// A body falls asleep once it has moved slower than these (metres and radians per second) for
// the world's deactivation time. Slower and sooner than Bullet's defaults (0.8, 1.0 and two
// seconds): a corpse that has come to rest stops costing a physics step within half a second,
// and one still sliding is not frozen.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// Expects v sorted by id and keeps it so: 7 put into 2, 5, 9 lands between 5 and 9. It does not
// look for duplicates, so x must not be in v already.
template <class T> void insertById(std::vector<T*>& v, T* x) {
    v.insert(std::upper_bound(v.begin(), v.end(), x, [](const T* a, const T* b) { return a->id < b->id; }), x);
}

// Removes in constant time by moving the last element into the hole, so the order changes and the
// moved record needs its new index. The record at i is destroyed: pointers to it must be gone from
// other lists first.
template <class T> void swapRemove(std::vector<std::unique_ptr<T>>& v, std::size_t i) {
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    v.pop_back();
}

} // namespace

// Starts at e itself and climbs, so a body on the collider's own entity wins over one on a parent.
// Bodies still pending are passed over; they claim their colliders themselves in placeBody. Null
// means the collider stands alone.
BodyRec* PhysicsImpl::nearestBody(const Entity& e) const {
    for (const Entity* p = &e; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->rec_ && !rb->rec_->pending) return rb->rec_;
    return nullptr;
}

// Reads the flag stored by the last buildBody, not the component's field, so a trigger's kind can
// be out of date until its body is rebuilt; buildBody then puts such triggers in again.
Motion PhysicsImpl::motionOf(const ColliderRec& r) const {
    if (r.controller) return Motion::Kinematic;
    if (!r.body) return Motion::Static;
    return r.body->kinematic ? Motion::Kinematic : Motion::Dynamic;
}

// Works the world scale into the dimensions, so poses elsewhere carry only position and rotation.
// The same numbers go into r.dims, which the ray, sweep and overlap tests use, and into the Bullet
// shape; the two must agree. The previous shape is freed here, so no compound in use may still
// refer to it.
void PhysicsImpl::buildShape(ColliderRec& r) {
    Collider& c = *r.collider;
    r.params = c.shape();
    r.center = c.center;
    r.trigger = !r.controller && c.isTrigger;
    r.scale = lossyScale(c.entity().transform().localToWorld());
    const glm::vec3 s = r.scale;
    geometry::ShapeDims d;
    switch (r.params.kind) {
    case ColliderShape::Kind::Box:
        d.kind = geometry::ShapeDims::Kind::Box;
        d.halfExtents = glm::max(0.5f * glm::abs(r.params.size) * s, glm::vec3(kMinExtent));
        r.shape = std::make_unique<btBoxShape>(toBt(d.halfExtents));
        break;
    case ColliderShape::Kind::Sphere:
        d.kind = geometry::ShapeDims::Kind::Sphere;
        // A sphere can't be stretched, so the largest axis scale counts: radius 0.5 at scale (1,
        // 2, 3) becomes 1.5.
        d.radius = std::max(std::abs(r.params.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
        r.shape = std::make_unique<btSphereShape>(d.radius);
        break;
    case ColliderShape::Kind::Capsule: {
        d.kind = geometry::ShapeDims::Kind::Capsule;
        d.axis = std::clamp(r.params.direction, 0, 2);
        // The larger scale of the two axes across the capsule; for axis 1 these are axes 2 and 0.
        float across = std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
        d.radius = std::max(std::abs(r.params.radius) * across, kMinExtent);
        // The height includes the round caps, while Bullet wants the part between them. Height 2
        // and radius 0.5 at scale 1 give a half segment of 0.5 and h = 1. A height below the
        // diameter gives 0, which is a sphere.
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
        // At most half the radius, so the sweep capsule keeps at least the other half: with radius
        // 0.5, a skin of 0.08 leaves 0.42 and a skin of 1 is cut to 0.25. skinSet keeps the value
        // as it was set.
        r.skin = std::clamp(r.skinSet, 0.0f, 0.5f * d.radius);
        r.sweepShape = std::make_unique<btCapsuleShape>(d.radius - r.skin, 2.0f * d.halfSegment);
        r.sweepShape->setUserPointer(&r);
    }
}

// The centre goes through the full matrix, scale included, but the pose takes just the rotation,
// because the shape's dimensions already contain the scale.
btTransform standalonePose(const ColliderRec& r) {
    const Transform& t = r.entity().transform();
    glm::vec3 p(t.localToWorld() * glm::vec4(r.collider->center, 1.0f));
    // A controller's capsule stays upright.
    return makeTransform(p, r.controller ? glm::quat(1, 0, 0, 0) : t.rotation());
}

// Needs r.shape built and r.body settled. Static colliders get a broadphase proxy directly and
// stay out of the world's object list; the others are added to the world. inList records which way
// was taken, so that extractObject can undo the same one.
void PhysicsImpl::insertObject(ColliderRec& r) {
    const Motion m = motionOf(r);
    r.placedAs = m;
    if (!r.object) r.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = r.object.get();
    o->setCollisionShape(r.shape.get());
    o->setUserPointer(&r);
    o->setUserIndex(kColliderObject);
    int flags = r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    // A trigger riding on a dynamic body is flagged kinematic too: it is a plain collision object,
    // which the solver does not move.
    flags |= m == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->setWorldTransform(standalonePose(r));
    if (m == Motion::Static) {
        o->forceActivationState(ISLAND_SLEEPING);
        btVector3 lo, hi;
        r.shape->getAabb(o->getWorldTransform(), lo, hi);
        o->setBroadphaseHandle(broadphase->createProxy(lo, hi, r.shape->getShapeType(), o, 1, -1, dispatcher.get()));
        // Replaces the raw box given to the proxy with Bullet's own, which is widened by its
        // contact margin.
        dynamics->updateSingleAabb(o);
        r.inList = false;
    } else {
        dynamics->addCollisionObject(o, 1, -1);
        o->forceActivationState(DISABLE_DEACTIVATION);
        r.inList = true;
    }
    r.placed = true;
}

// Does nothing for a collider that is not placed or that sits in a compound, since those have no
// object of their own in the world.
void PhysicsImpl::extractObject(ColliderRec& r) {
    if (!r.placed || r.member()) return;
    btCollisionObject* o = r.object.get();
    if (r.inList) {
        dynamics->removeCollisionObject(o);
    } else if (btBroadphaseProxy* h = o->getBroadphaseHandle()) {
        // The pairs go before the proxy, or the cache would keep pairs that point at a destroyed
        // proxy.
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(h, dispatcher.get());
        broadphase->destroyProxy(h, dispatcher.get());
        o->setBroadphaseHandle(nullptr);
    }
    r.placed = false;
}

// r.body must be set before the call. A solid collider on a body is not built here: its body is
// marked dirty, and buildBody gives it its child index. Triggers, controllers and colliders
// without a body go into the world at once.
void PhysicsImpl::place(ColliderRec& r) {
    watch[r.index].fresh = true; // a member and a standalone collider are watched differently
    if (r.body && !r.trigger && !r.controller) {
        r.body->dirty = true; // becomes a compound child at the rebuild
        r.placed = true;
    } else {
        insertObject(r);
    }
}

// For a member this just marks the body dirty. The old compound still refers to the collider's
// shape until the rebuild, so the shape has to live until then.
void PhysicsImpl::unplace(ColliderRec& r) {
    if (r.member()) {
        r.child = -1;
        r.body->dirty = true;
        r.placed = false;
    } else if (r.placed) {
        extractObject(r);
    }
    r.placed = false;
}

// unplace comes first because it marks the old body dirty through r.body. A null b leaves the
// collider standing alone.
void PhysicsImpl::attach(ColliderRec& r, BodyRec* b) {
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
    // The id stays on the component, so a collider removed and added again keeps its place in the
    // id order. Zero means none was given yet.
    if (!c.id_) c.id_ = nextId++;
    r.id = c.id_;
    r.index = colliders.size();
    colliders.push_back(std::move(owned));
    Watch w;
    w.rec = &r;
    // By the exact class: a class derived from one of these may make its shape otherwise.
    if (typeid(c) == typeid(BoxCollider)) w.cls = ColliderClass::Box;
    else if (typeid(c) == typeid(SphereCollider)) w.cls = ColliderClass::Sphere;
    else if (typeid(c) == typeid(CapsuleCollider)) w.cls = ColliderClass::Capsule;
    // watch runs parallel to colliders: watch[i] belongs to colliders[i], and place and
    // removeColliderAt rely on it.
    watch.push_back(w);
    c.rec_ = &r;
    Transform& t = r.owner->transform();
    r.nextOnEntity = t.colliders_;
    t.colliders_ = &r;
    pendingColliders.push_back(&r);
    if (r.controller) countController(r, 1);
}

void PhysicsImpl::countController(ColliderRec& r, int delta) {
    // A controller makes the body on its entity kinematic.
    for (auto& comp : r.owner->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->rec_) {
            // For a body still pending this count is provisional: placeBody resets it to zero and
            // counts again, so nothing is counted twice.
            rb->rec_->controllers += delta;
            rb->rec_->dirty = true;
        }
}

// p points at the link itself, first the list head and then a record's nextOnEntity, so removing
// the first record needs no special case.
void PhysicsImpl::unlink(ColliderRec& r) {
    for (ColliderRec** p = &r.owner->transform().colliders_; *p; p = &(*p)->nextOnEntity)
        if (*p == &r) {
            *p = r.nextOnEntity;
            return;
        }
}

void PhysicsImpl::unlink(BodyRec& b) {
    for (BodyRec** p = &b.entity().transform().bodies_; *p; p = &(*p)->nextOnEntity)
        if (*p == &b) {
            *p = b.nextOnEntity;
            return;
        }
}

// Both arrays get the same swap to stay parallel. The record is destroyed here, which is why
// callers copy its id beforehand.
void PhysicsImpl::removeColliderAt(std::size_t i) {
    if (i + 1 != colliders.size()) {
        std::swap(colliders[i], colliders.back());
        std::swap(watch[i], watch.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
    watch.pop_back();
}

void PhysicsImpl::placeCollider(ColliderRec& r) {
    r.pending = false;
    buildShape(r);
    snapshot(r);
    // A controller doesn't join a compound, even with a body above it, so it goes in on its own as
    // a kinematic object.
    r.body = r.controller ? nullptr : nearestBody(r.entity());
    if (r.body) insertById(r.body->attached, &r);
    place(r);
}

void PhysicsImpl::flushPending() {
    // Bodies first, so that the colliders find them.
    std::vector<BodyRec*> bs;
    // Swapped into a local list, so that the loop does not walk a vector that could grow under it;
    // whatever is queued meanwhile waits for the next flush.
    bs.swap(pendingBodies);
    for (auto* b : bs) placeBody(*b);
    std::vector<ColliderRec*> rs;
    rs.swap(pendingColliders);
    for (auto* r : rs) placeCollider(*r);
    // Placing has only marked bodies dirty, so a body that gained ten colliders is rebuilt once.
    // Joints follow, when the bodies they connect have been built.
    rebuildDirtyBodies();
    if (jointsPending || unmade > 0) makeJoints();
}

void PhysicsImpl::removeCollider(Collider& c, bool notify) {
    ColliderRec* r = c.rec_;
    if (!r) return;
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
    unlink(*r);
    removeColliderAt(r->index);
    dropContacts(id, notify);
}

// Unlike removeCollider, this rebuilds nothing and does not notify about lost contacts. A body
// that had the collider as a member stays out of the world until the next rebuild.
void PhysicsImpl::dropCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    if (r->pending) {
        std::erase(pendingColliders, r);
    } else if (r->member()) {
        // Out of Bullet until its next rebuild, which no longer knows this collider.
        unbuildBody(*r->body);
        // Queries walk this list, so it must not keep a pointer to the record about to be
        // destroyed. buildBody fills it again from attached.
        r->body->members.clear();
        r->body->dirty = true;
    } else {
        extractObject(*r);
    }
    if (r->body) std::erase(r->body->attached, r);
    const std::uint32_t id = r->id;
    c.rec_ = nullptr;
    unlink(*r);
    removeColliderAt(r->index);
    dropContacts(id, false);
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
    Transform& t = rb.entity().transform();
    b.nextOnEntity = t.bodies_;
    t.bodies_ = &b;
    pendingBodies.push_back(&b);
}

void PhysicsImpl::placeBody(BodyRec& b) {
    // Must come before the gathering below: nearestBody skips pending bodies and would otherwise
    // not return this one.
    b.pending = false;
    b.controllers = 0;
    for (auto& comp : b.entity().components())
        if (auto* cc = dynamic_cast<CharacterController*>(comp.get()); cc && cc->inWorld()) ++b.controllers;
    // Colliders below it that no nearer body claims move into it.
    std::vector<ColliderRec*> moving;
    // Takes itself as a parameter in order to recurse. It also walks below nested bodies, but
    // nearestBody keeps their colliders with them. Pending colliders are left out, since
    // placeCollider finds their body later.
    auto gather = [&](auto& self, const Entity& e) -> void {
        for (auto& comp : e.components())
            if (auto* c = dynamic_cast<Collider*>(comp.get());
                c && c->rec_ && !c->rec_->pending && !c->rec_->controller)
                if (nearestBody(e) == &b) moving.push_back(c->rec_);
        for (auto& ch : e.children()) self(self, *ch);
    };
    gather(gather, b.entity());
    for (auto* r : moving) attach(*r, &b);
    b.dirty = true;
}

// Detaches the record from component, entity and Bullet but does not free it: it stays in bodies
// until the caller's swapRemove. With rec_ cleared, nearestBody no longer finds this body.
BodyRec* PhysicsImpl::takeOut(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return nullptr;
    unlink(*b);
    rb.rec_ = nullptr;
    if (b->pending) std::erase(pendingBodies, b);
    unbuildBody(*b);
    return b;
}

// For a body that is going away: unlike unplace it does not mark the body dirty, and it leaves the
// attached list alone, so dropBody can call it while walking that list.
void PhysicsImpl::unseat(ColliderRec& r) {
    if (!r.member()) extractObject(r);
    r.child = -1;
    r.placed = false;
    r.body = nullptr;
}

void PhysicsImpl::removeBody(Rigidbody& rb) {
    BodyRec* b = takeOut(rb);
    if (!b) return;
    // A copy, because attached is cleared before the riders are placed again. Each then goes to
    // the next body up the hierarchy or stands alone.
    std::vector<ColliderRec*> riders = b->attached;
    for (auto* r : riders) unseat(*r);
    b->attached.clear();
    b->members.clear();
    for (auto* r : riders) {
        r->body = nearestBody(r->entity());
        if (r->body) insertById(r->body->attached, r);
        place(*r);
    }
    rebuildDirtyBodies();
    unmakeJoints(*b);
    swapRemove(bodies, b->index);
}

void PhysicsImpl::dropBody(Rigidbody& rb) {
    BodyRec* b = takeOut(rb);
    if (!b) return;
    // Its colliders are placed again, if they outlive it, at the next flush.
    for (ColliderRec* r : b->attached) {
        unseat(*r);
        // Back to the pending state and queue together: removeCollider and dropCollider use the
        // flag to decide whether to take the collider out of that queue.
        r->pending = true;
        pendingColliders.push_back(r);
    }
    unmakeJoints(*b);
    swapRemove(bodies, b->index);
}

btTransform PhysicsImpl::memberLocal(const ColliderRec& r) const {
    // From the local poses between the body's entity and the collider's, so that the body
    // moving leaves the child's offset exactly as it was.
    const Entity* top = &r.body->entity();
    glm::mat4 chain(1.0f);
    glm::quat q(1, 0, 0, 0);
    // Parents multiply from the left, up to but not including the body's entity. A collider on
    // that entity itself leaves both chain and q as identity.
    for (const Entity* e = &r.entity(); e && e != top; e = e->parent()) {
        chain = localMatrix(e->transform()) * chain;
        q = e->transform().localRotation() * q;
    }
    // The Bullet body has no scale, so the body entity's world scale goes into the offset here: at
    // scale 2, a centre of (0, 1, 0) on the body's own entity ends up at (0, 2, 0).
    glm::mat4 rel = glm::scale(glm::mat4(1.0f), lossyScale(top->transform().localToWorld())) * chain;
    return makeTransform(glm::vec3(rel * glm::vec4(r.collider->center, 1.0f)), q);
}

void PhysicsImpl::unbuildBody(BodyRec& b) {
    if (!b.inWorld) return;
    // Joints refer to the Bullet body, so they leave the world before it does. The body object
    // itself is kept, and buildBody reuses it.
    if (!b.joints.empty()) jointsOut(b);
    dynamics->removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Takes the body out, applies the component's fields and adds it again. Pose and velocities are
// set from the entity and the component too, so a rebuild doesn't carry on from Bullet's own
// motion state.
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
            // The child index is the position in members, and the compound is filled in that same
            // order, so the two match. attached is sorted by id, which makes the order independent
            // of when colliders were placed.
            r->child = static_cast<int>(b.members.size());
            r->placed = true;
            b.members.push_back(r);
        }
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
    for (auto* m : b.members) compound->addChildShape(memberLocal(*m), m->shape.get());
    btCollisionShape* shape = b.members.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get();
    const float mass = b.kinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        // With no shape to compute from, a tenth of the mass is used per axis, so mass 10 gives 1.
        // Zero would tell Bullet that the body cannot turn.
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
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
    }
    // This frees the previous compound, so it has to come after the body has been switched to the
    // new shape.
    b.compound = std::move(compound);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    // Bullet marks a body of mass zero as static, so both flags are cleared before the kinematic
    // one is set where it applies.
    int flags =
        b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    b.body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    b.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
    b.body->setFlags((b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY) | (rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY));
    b.velocity = b.kinematic ? glm::vec3(0.0f) : rb.velocity;
    b.angular = b.kinematic || rb.freezeRotation ? glm::vec3(0.0f) : rb.angularVelocity;
    b.body->setLinearVelocity(toBt(b.velocity));
    b.body->setAngularVelocity(toBt(b.angular));
    b.body->clearForces();
    b.body->updateInertiaTensor();
    dynamics->addRigidBody(b.body.get(), 1, -1);
    // The flag set above merely stops addRigidBody from applying the world's gravity. A reused
    // body would keep the gravity it had before, so it is zeroed explicitly.
    if (!rb.useGravity) b.body->setGravity(btVector3(0, 0, 0));
    // Forced, because the ordinary setter refuses to leave DISABLE_DEACTIVATION, and a body that
    // turns from kinematic to dynamic must be able to sleep again.
    b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->setDeactivationTime(0);
    b.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    // Continuous collision for a step that moves a body farther than half its thinnest size
    // (a part flung by a blast): it is swept instead of jumping through a thin wall. Slower
    // bodies never pay for it.
    if (!b.kinematic && !b.members.empty()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 extent = hi - lo;
        const float thinnest = std::max(0.01f, std::min({extent.x(), extent.y(), extent.z()}));
        // A body 0.2 thick at its thinnest is swept once a step moves it more than 0.1, with a
        // sphere of radius 0.08 that fits inside it.
        b.body->setCcdMotionThreshold(0.5f * thinnest);
        b.body->setCcdSweptSphereRadius(0.4f * thinnest);
    } else {
        // Zero turns the sweep off; a reused body may still carry a threshold from when it was
        // dynamic or had members.
        b.body->setCcdMotionThreshold(0.0f);
    }
    b.inWorld = true;
    b.asleep = false;
    b.dirty = false;
    if (!b.joints.empty()) jointsIn(b);
    // Triggers riding on it change kind with it.
    for (auto* r : b.attached)
        if (!r->member() && r->placed && r->placedAs != motionOf(*r)) {
            // Taken out and put in again, because insertObject is where the flags and placedAs are
            // set.
            extractObject(*r);
            insertObject(*r);
        }
}

void PhysicsImpl::rebuildDirtyBodies() {
    // A pending body is skipped even when dirty, as its colliders are not gathered yet; placeBody
    // marks it dirty again.
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->dirty && !bodies[i]->pending) buildBody(*bodies[i]);
}

} // namespace engine::detail
