#include "platform/engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    t.field("stepOffset", &CharacterController::stepOffset);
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
            glm::vec3 slideNormal = n;
            if (n.y >= cosSlope) {
                flags |= CollisionBelow;
            } else if (n.y <= -cosSlope) {
                flags |= CollisionAbove;
            } else {
                flags |= CollisionSides;
                // Too steep to walk: a sideways move slides along it as along a wall, never up it.
                const glm::vec3 flat(n.x, 0.0f, n.z);
                if (motion.y == 0.0f && glm::dot(flat, flat) > 1e-12f) slideNormal = glm::normalize(flat);
            }
            glm::vec3 left = dir * (len - travel);
            left -= slideNormal * glm::dot(left, slideNormal);
            if (glm::dot(left, motion) <= 1e-9f) return;
            rem = left;
        }
    }

    // Straight down by at most `most`, without sliding; true when it lands on walkable ground
    // touched no higher than `highest` (and only then does it move). A rounded bottom meets a
    // ledge's edge at a slant: what counts there is the surface just inside the edge, seen by a
    // short ray down.
    bool drop(float most, float highest) {
        PhysicsImpl::Sweep s;
        const geometry::ShapeDims& dims = rec.dims;
        const float r = dims.radius - skin;
        const glm::vec3 down(0.0f, -1.0f, 0.0f);
        if (!impl.sweep(centre, dims.halfSegment, r, down, most + 2.0f * skin, &blocksFilter, &rec, true, s))
            return false;
        const glm::vec3 n = s.normal;
        if (n.y <= 1e-3f) return false;
        const glm::vec3 bottom = centre + down * (s.t + dims.halfSegment);
        const glm::vec3 contact = bottom - n * r;
        if (contact.y > highest) return false;
        if (n.y < cosSlope) {
            glm::vec3 inward(n.x, 0.0f, n.z);
            inward = -glm::normalize(inward) * 0.01f; // past the edge, away from the capsule
            RaycastHit below;
            if (!impl.owner.raycastPast(rec.entity(), contact + inward + glm::vec3(0, 0.05f, 0), down, below, 0.1f) ||
                below.normal.y < cosSlope)
                return false;
        }
        const float travel = std::max(0.0f, (s.t * n.y - skin) / n.y);
        if (travel > most + skin) return false;
        centre += down * std::min(travel, most + skin);
        flags |= CollisionBelow;
        return true;
    }

    void take(const Mover& o) {
        centre = o.centre;
        flags = o.flags;
        depenetrated = o.depenetrated;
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
    const bool wasGrounded = cc.isGrounded();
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
    const glm::vec3 across(motion.x, 0, motion.z);
    const float step = std::max(0.0f, cc.stepOffset);
    Mover flat = m;
    flat.slide(across);
    if (step > 0 && motion.y <= 0 && (flat.flags & CollisionSides)) {
        // Blocked: try it a step higher, then down onto what is there. Taken only when that went
        // farther and stands on walkable ground (a ledge up to the step, not a steep slope).
        Mover up = m;
        const float before = up.centre.y;
        const float feet = before - r->dims.halfSegment - (r->dims.radius - r->skin);
        up.slide({0, step, 0});
        const float risen = up.centre.y - before;
        up.flags = m.flags;
        up.slide(across);
        const auto along = [&](const Mover& x) { return glm::dot(x.centre - m.centre, across); };
        if (along(up) > along(flat) + 1e-4f && up.drop(risen, feet + step + r->skin)) flat.take(up);
    }
    m.take(flat);
    if (motion.y < 0) m.slide({0, motion.y, 0});
    // Kept on the ground down a ramp or off a low step: what a grounded walk would not leave.
    if (step > 0 && wasGrounded && motion.y <= 0 && !(m.flags & CollisionBelow))
        m.drop(step, std::numeric_limits<float>::infinity());
    tr.setPosition(m.centre - offset);
    cc.flags_ = m.flags;
    moveStandalone(*r);
    snapshot(*r);
    return m.flags;
}

} // namespace detail
} // namespace engine
