#include "platform/engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/physics/PhysicsInternal.h"

namespace engine {

ENGINE_COMPONENT(CharacterController) {
    t.field("center", &CharacterController::center);
    t.isSize("radius");
    t.field("radius", &CharacterController::radius);
    t.isSize("height");
    t.field("height", &CharacterController::height);
    t.field("slopeLimit", &CharacterController::slopeLimit);
    t.field("skinWidth", &CharacterController::skinWidth);
}

ColliderShape CharacterController::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.direction = 1;
    return s;
}

std::uint8_t CharacterController::move(const glm::vec3& displacement) {
    return world().physics().impl().moveController(*this, displacement);
}

namespace detail {
namespace {

// What a controller bumps into: solid colliders outside its own entity's subtree.
bool blocks(const ColliderRec& self, const ColliderRec& other) {
    if (&other == &self || other.trigger) return false;
    const Entity& mine = self.entity();
    const Entity& theirs = other.entity();
    if (&theirs == &mine || mine.isAncestorOf(theirs)) return false;
    return !self.impl->isIgnored(self.id, other.id);
}

bool mayBlock(const ColliderRec& self, const btCollisionObject* o) {
    if (const ColliderRec* r = PhysicsImpl::standaloneOf(o)) return blocks(self, *r);
    if (const BodyRec* b = PhysicsImpl::bodyOf(o)) return !b->members.empty();
    return false;
}

bool blocksFilter(const ColliderRec& other, const void* self) {
    return blocks(*static_cast<const ColliderRec*>(self), other);
}

struct ControllerContacts : btCollisionWorld::ContactResultCallback {
    const ColliderRec* self = nullptr;
    const btCollisionObject* probe = nullptr;
    bool found = false;
    float deepest = 0.0f;
    btVector3 push{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return o != probe && mayBlock(*self, o);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
        auto* r = static_cast<const ColliderRec*>(other->getCollisionShape()->getUserPointer());
        if (!r || !blocks(*self, *r)) return 0;
        const float d = cp.getDistance();
        if (!found || d < deepest) {
            found = true;
            deepest = d;
            push = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

// Collide and slide, one pass per direction. The swept capsule is the controller's less its
// skin and keeps a skin's gap to what it meets: the real capsule then just touches it.
struct Mover {
    PhysicsImpl& impl;
    ColliderRec& rec;
    glm::vec3 centre;
    float skin;
    float cosSlope;
    std::uint8_t flags = CollisionNone;
    bool depenetrated = false;

    void slide(const glm::vec3& motion) {
        glm::vec3 rem = motion;
        for (int i = 0; i < 4; ++i) {
            const float len = glm::length(rem);
            if (len < 1e-6f) return;
            const glm::vec3 dir = rem / len;
            const float reach = len + 2.0f * skin; // sees surfaces met at a slant, too
            PhysicsImpl::Sweep s;
            const geometry::ShapeDims& dims = rec.dims;
            if (!impl.sweep(centre, dims.halfSegment, dims.radius - skin, dir, reach, &blocksFilter, &rec, true, s)) {
                centre += rem;
                return;
            }
            if (s.t <= 0 && !depenetrated) {
                // Started inside something (teleported, or it moved into us): get out first.
                depenetrated = true;
                depenetrate();
                --i;
                continue;
            }
            // Stop where the gap to the surface, along its normal, is the skin (or back off to it).
            const glm::vec3 n = s.normal;
            const float towards = -glm::dot(dir, n);
            const float gap = s.t * towards;
            float travel = 0.0f;
            if (gap >= skin) {
                travel = std::min(len, (gap - skin) / towards);
                centre += dir * travel;
            } else {
                centre += n * (skin - gap);
            }
            if (n.y >= cosSlope) flags |= CollisionBelow;
            else if (n.y <= -cosSlope) flags |= CollisionAbove;
            else flags |= CollisionSides;
            glm::vec3 left = dir * (len - travel);
            left -= n * glm::dot(left, n);
            if (glm::dot(left, motion) <= 1e-9f) return;
            rem = left;
        }
    }

    void depenetrate() {
        btCollisionObject probe;
        probe.setCollisionShape(rec.sweepShape.get());
        for (int k = 0; k < 4; ++k) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
            ControllerContacts c;
            c.self = &rec;
            c.probe = &probe;
            c.m_closestDistanceThreshold = skin;
            impl.dynamics->contactTest(&probe, c);
            if (!c.found || c.deepest >= 0.5f * skin) return;
            centre += toGlm(c.push) * (skin - c.deepest);
        }
    }
};

bool usable(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

std::uint8_t PhysicsImpl::moveController(CharacterController& cc, const glm::vec3& motion) {
    cc.flags_ = CollisionNone;
    ColliderRec* r = cc.rec_;
    if (!r || !cc.isActiveAndEnabled() || !usable(motion)) return CollisionNone;
    flush();
    syncCollider(*r); // a teleport or a new size first
    Transform& tr = cc.entity().transform();
    const glm::vec3 start = tr.position();
    const glm::vec3 offset = glm::vec3(tr.localToWorld() * glm::vec4(cc.center, 1.0f)) - start;
    Mover m{*this, *r, start + offset, r->skin, std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)))};
    // Up first, so that a jump clears what the sideways pass meets; down last, to find ground.
    if (motion.y > 0) m.slide({0, motion.y, 0});
    m.slide({motion.x, 0, motion.z});
    if (motion.y < 0) m.slide({0, motion.y, 0});
    tr.setPosition(m.centre - offset);
    cc.flags_ = m.flags;
    moveStandalone(*r);
    snapshot(*r);
    return m.flags;
}

} // namespace detail
} // namespace engine
