// The physics step: the look at every collider and body, Bullet's step and the write-back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/Entity.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine::detail {

void PhysicsImpl::snapshot(ColliderRec& r) {
    auto key = [](const Entity* e) {
        const Transform& t = e->transform();
        return PoseKey{e, t.localPosition(), t.localRotation(), t.localScale()};
    };
    r.own = key(r.owner);
    r.chain.clear(); // keeps its capacity: one walk up, no allocation
    for (const Entity* e = r.owner->parent(); e; e = e->parent()) r.chain.push_back(key(e));
    Watch& w = watch[r.index];
    w.transform = &r.owner->transform();
    w.owner = r.owner;
    w.parent = r.owner->parent();
    w.collider = r.collider;
    w.rec = &r;
    w.chain = r.chain.data();
    w.chainSize = r.chain.size();
    w.controller = r.controller;
    w.position = r.own.position;
    w.rotation = r.own.rotation;
    w.scale = r.own.scale;
    w.center = r.center;
    w.trigger = r.controller ? r.collider->isTrigger : r.trigger; // a controller's flag changes nothing
    w.skin = r.controller ? r.controller->skinWidth : 0.0f;
    w.params = r.params;
    w.poseDepth = std::numeric_limits<std::size_t>::max();
    if (r.member()) {
        w.poseDepth = 0;
        for (const Entity* e = r.owner; e && e != &r.body->entity(); e = e->parent()) ++w.poseDepth;
    }
    w.fresh = false;
}

int PhysicsImpl::compareChain(const ColliderRec& r, bool* scaled) const {
    // A body's own motion does not move its members within it: from the body's entity up,
    // only scale counts.
    const Entity* top = r.member() ? &r.body->entity() : nullptr;
    bool moved = false, scaleOnly = false, scaleMoved = false;
    auto check = [&](const Entity* e, const PoseKey& k) {
        const Transform& t = e->transform();
        if (e == top) scaleOnly = true;
        if (t.localScale() != k.scale) scaleMoved = true;
        if (t.localScale() != k.scale ||
            (!scaleOnly && (t.localPosition() != k.position || t.localRotation() != k.rotation)))
            moved = true;
    };
    if (scaled) *scaled = true; // until the walk is through
    check(r.owner, r.own);
    std::size_t i = 0;
    for (const Entity* e = r.owner->parent(); e; e = e->parent(), ++i) {
        if (i >= r.chain.size() || r.chain[i].entity != e) return 2;
        check(e, r.chain[i]);
    }
    if (i != r.chain.size()) return 2;
    if (scaled) *scaled = scaleMoved;
    return moved ? 1 : 0;
}

namespace {
// Bit equality: cheaper than float compares, and a false "changed" only costs a resync.
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

bool samePose(const Transform& t, const PoseKey& k) {
    return sameBits(t.localPosition(), k.position) && sameBits(t.localRotation(), k.rotation) &&
        sameBits(t.localScale(), k.scale);
}

// Uniform in size along every axis (signs aside): lengths then scale alike whatever turns.
bool uniform(const glm::vec3& s) { return std::abs(s.x) == std::abs(s.y) && std::abs(s.y) == std::abs(s.z); }
} // namespace

void PhysicsImpl::enterMoved(Transform& t) {
    moved.push_back(&t);
    t.movedSlot_ = static_cast<std::uint32_t>(moved.size());
}

void PhysicsImpl::forgetMoved(Transform& t) {
    moved[t.movedSlot_ - 1] = nullptr;
    t.movedSlot_ = 0;
}

void PhysicsImpl::markMoved() {
    // A written transform moves every collider in its subtree. A written transform met on the
    // way is taken out of the list: its subtree is being walked already.
    for (Transform* t : moved) {
        if (!t) continue;
        t->movedSlot_ = 0;
        movedWalk.clear();
        movedWalk.push_back(&t->owner_);
        while (!movedWalk.empty()) {
            const Entity* e = movedWalk.back();
            movedWalk.pop_back();
            const Transform& et = e->transform();
            for (ColliderRec* r = et.colliders_; r; r = r->nextOnEntity) watch[r->index].moved = true;
            for (BodyRec* b = et.bodies_; b; b = b->nextOnEntity) b->moved = true;
            for (const auto& child : e->children()) {
                Transform& ct = child->transform();
                if (ct.movedSlot_) forgetMoved(ct);
                movedWalk.push_back(child.get());
            }
        }
    }
    moved.clear();
}

namespace {
// The fields against the shape as built, compared as the shapes' == would compare them.
inline __attribute__((always_inline)) bool sameFields(const Watch& w) {
    const Collider& c = *w.collider;
    if (!sameBits(c.center, w.center) || c.isTrigger != w.trigger) return false;
    const ColliderShape& p = w.params;
    switch (w.cls) {
    case ColliderClass::Box: return static_cast<const BoxCollider&>(c).size == p.size;
    case ColliderClass::Sphere: return static_cast<const SphereCollider&>(c).radius == p.radius;
    case ColliderClass::Capsule: {
        const auto& k = static_cast<const CapsuleCollider&>(c);
        return k.radius == p.radius && k.height == p.height && k.direction == p.direction;
    }
    case ColliderClass::Other: break;
    }
    if (w.controller && !sameBits(w.controller->skinWidth, w.skin)) return false;
    return c.shape() == w.params;
}
} // namespace

bool PhysicsImpl::unchanged(const Watch& w) const {
    if (w.fresh) return false;
    const Transform& t = *w.transform;
    if (!sameBits(t.localScale(), w.scale) || w.owner->parent() != w.parent) return false;
    if (w.poseDepth > 0 && (!sameBits(t.localPosition(), w.position) || !sameBits(t.localRotation(), w.rotation)))
        return false;
    if (w.parent) {
        std::size_t i = 0;
        for (const Entity* p = w.parent; p; p = p->parent(), ++i) {
            if (i >= w.chainSize || w.chain[i].entity != p) return false;
            const Transform& pt = p->transform();
            if (i + 1 < w.poseDepth ? !samePose(pt, w.chain[i]) : !sameBits(pt.localScale(), w.chain[i].scale))
                return false;
        }
        if (i != w.chainSize) return false;
    }
    return sameFields(w);
}

namespace {
// The collider's world scale can differ from the one it was built with only when a scale on
// the way changed, or when something above it is stretched unevenly (turning under such a
// parent changes lengths). Otherwise a turn changes the computed scale in its last bits only,
// which is no reason to rebuild the shape and re-enter it in the broadphase.
bool scaleMayDiffer(const ColliderRec& r, bool scaled) {
    if (scaled) return true;
    for (const Entity* e = r.owner->parent(); e; e = e->parent())
        if (!uniform(e->transform().localScale())) return true;
    return false;
}
} // namespace

void PhysicsImpl::moveStandalone(ColliderRec& r) {
    if (!r.placed || r.member()) return;
    btCollisionObject* o = r.object.get();
    o->setWorldTransform(standalonePose(r));
    if (r.inList) {
        dynamics->updateSingleAabb(o);
        return;
    }
    // A static collider the game moves (a soldier's parts as he walks): its box in the
    // broadphase is given some slack, so that it is re-entered in the tree, and its new pairs
    // looked for, only every few steps of a walk rather than at every one.
    btVector3 lo, hi;
    r.shape->getAabb(o->getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    if (proxy->leaf && proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) return;
    constexpr btScalar kSlack = 0.25f;
    broadphase->setAabb(proxy, lo - btVector3(kSlack, kSlack, kSlack), hi + btVector3(kSlack, kSlack, kSlack),
                        dispatcher.get());
}

void PhysicsImpl::syncCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    bool scaled = true;
    const int cmp = compareChain(r, &scaled);
    if (cmp == 2 && !r.controller) {
        BodyRec* nb = nearestBody(r.entity());
        if (nb != r.body) {
            attach(r, nb);
            rebuildDirtyBodies();
        }
    }
    bool changed = c.shape() != r.params || c.center != r.center || (!r.controller && c.isTrigger != r.trigger) ||
        (r.controller && r.controller->skinWidth != r.skinSet);
    if (!changed && cmp == 0) {
        if (watch[r.index].fresh) snapshot(r);
        return;
    }
    if (!changed && scaleMayDiffer(r, scaled)) changed = lossyScale(r.entity().transform().localToWorld()) != r.scale;
    if (changed) {
        // The old shapes live until no compound refers to them.
        std::unique_ptr<btConvexShape> oldShape = std::move(r.shape), oldSweep = std::move(r.sweepShape);
        unplace(r);
        buildShape(r);
        place(r);
        rebuildDirtyBodies();
    } else if (r.member()) {
        r.body->compound->updateChildTransform(r.child, memberLocal(r), true);
        if (!r.body->kinematic) r.body->body->activate();
    } else {
        moveStandalone(r);
    }
    snapshot(r);
}

void PhysicsImpl::syncBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    if ((rb.isKinematic || b.controllers > 0) != b.kinematic || rb.mass != b.mass || rb.useGravity != b.gravity ||
        rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.freezeRotation != b.freeze)
        b.dirty = true;
}

void PhysicsImpl::sync() {
    flush();
    for (auto& b : bodies) syncBody(*b);
    rebuildDirtyBodies();
    // (rebuildDirtyBodies also picks up the bodies marked by controllers coming and going)
    // Every collider's own fields are looked at each step, as anyone may write them; its
    // transforms only when one of them was written. The colliders' memory is fetched a few ahead.
    markMoved();
    for (std::size_t i = 0; i < watch.size(); ++i) {
        if (i + 32 < watch.size()) {
            const Watch& ahead = watch[i + 32];
            __builtin_prefetch(ahead.collider);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + 64);
        }
        Watch& w = watch[i];
        if (!w.moved && !w.fresh && sameFields(w)) continue;
        w.moved = false;
        if (!unchanged(w)) syncCollider(*w.rec);
    }
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.rb;
        // Where the body was last put is where its entity still is unless a transform on the way
        // was written.
        const bool moved = b.moved;
        b.moved = false;
        const Transform& tr = b.entity().transform();
        const glm::vec3 p = moved ? tr.position() : b.position;
        const glm::quat q = moved ? tr.rotation() : b.rotation;
        if (p != b.position || q != b.rotation) {
            // Kinematic: follows. Dynamic: someone set the transform, which teleports it.
            btTransform t = makeTransform(p, q);
            b.body->setWorldTransform(t);
            if (!b.kinematic) {
                b.body->setInterpolationWorldTransform(t);
                b.body->activate(true);
            }
            dynamics->updateSingleAabb(b.body.get());
            b.position = p;
            b.rotation = q;
        }
        if (b.kinematic) continue;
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
            rb.pendingForce_ = glm::vec3(0.0f);
            b.body->activate(true);
        }
    }
}

void PhysicsImpl::writeBack() {
    // Parents before children: a body's entity may sit under another body's (the parts of a
    // ragdoll), and its local pose is found from its parent's, so that one must be final. Were
    // it not, the child would seem moved at the next sync, be teleported and woken, and a
    // resting ragdoll would never fall asleep.
    // Right after the sync every body's entity is where the body was, so while every dynamic
    // body sleeps and has been written back asleep, nothing is to be written.
    if (std::none_of(bodies.begin(), bodies.end(),
                     [](const auto& b) { return !b->kinematic && b->inWorld && (!b->asleep || b->body->isActive()); }))
        return;
    writeOrder.clear();
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (b.kinematic || !b.inWorld) continue;
        std::size_t depth = 0;
        for (const Entity* e = b.entity().parent(); e; e = e->parent()) ++depth;
        writeOrder.emplace_back(depth, &b);
    }
    std::sort(writeOrder.begin(), writeOrder.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : x.second->index < y.second->index;
    });
    for (auto& [depth, bp] : writeOrder) {
        BodyRec& b = *bp;
        Transform& tr = b.entity().transform();
        // A sleeping body does not move: its pose went back once as it fell asleep, and is
        // written again only when its entity was carried off by a parent's move.
        const bool awake = b.body->isActive();
        if (!awake && b.asleep && tr.position() == b.position && tr.rotation() == b.rotation) continue;
        b.asleep = !awake;
        const btTransform& t = b.body->getWorldTransform();
        tr.setPosition(toGlm(t.getOrigin()));
        tr.setRotation(toGlm(t.getRotation()));
        // Kept as read back, so that only a change by someone else counts as a teleport.
        b.position = tr.position();
        b.rotation = tr.rotation();
        b.velocity = b.rb->velocity = toGlm(b.body->getLinearVelocity());
        b.angular = b.rb->angularVelocity = toGlm(b.body->getAngularVelocity());
        // Triggers riding on it go along at once, for this step's trigger contacts.
        for (ColliderRec* r : b.attached)
            if (!r->member()) {
                moveStandalone(*r);
                snapshot(*r);
            }
    }
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    // Bullet's velocity of a kinematic body is a function of its last and present poses and the
    // step alone, so a body still standing at the pose it stood at gets the same again.
    if (timeStep == btScalar(0)) return;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
        auto* rec = body->getUserIndex() == kBodyObject ? static_cast<BodyRec*>(body->getUserPointer()) : nullptr;
        const btTransform& now = body->getWorldTransform();
        const bool standing = sameBits(now, body->getInterpolationWorldTransform());
        if (rec && standing && rec->stillStep == timeStep && sameBits(now, rec->still)) {
            body->setLinearVelocity(rec->stillLinear);
            body->setAngularVelocity(rec->stillAngular);
            body->setInterpolationLinearVelocity(rec->stillLinear);
            body->setInterpolationAngularVelocity(rec->stillAngular);
            continue;
        }
        body->saveKinematicState(timeStep);
        if (!rec) continue;
        rec->stillStep = standing ? timeStep : btScalar(0);
        rec->still = now;
        rec->stillLinear = body->getLinearVelocity();
        rec->stillAngular = body->getAngularVelocity();
    }
}

void PhysicsImpl::step(float dt) {
    sync();
    dynamics->stepSimulation(dt, 0, dt);
    writeBack();
    updateTriggers();
}

} // namespace engine::detail
