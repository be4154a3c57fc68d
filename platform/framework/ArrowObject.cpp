/*
 * Drives an arrow from launch through flight to sticking and release. Each update sweeps a ray
 * over the stretch moved since the previous one, so a fast arrow cannot skip past a thin target
 * between frames. The flying flag gates that sweep: launch sets it and the first accepted hit
 * clears it, so one launch delivers damage at most once.
 */
#include "platform/framework/ArrowObject.h"

#include <array>

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/HitLocation.h"

namespace framework {

ENGINE_COMPONENT(ArrowObject) {
    t.field("rigidbody", &ArrowObject::rigidbody);
    t.field("boxCollider", &ArrowObject::boxCollider);
    t.field("falling", &ArrowObject::falling);
    t.field("damage", &ArrowObject::damage);
    t.field("firedByPlayer", &ArrowObject::firedByPlayer);
    t.op("release", &ArrowObject::release);
}

void ArrowObject::onCreate() {
    if (!rigidbody.assigned()) rigidbody = get<engine::Rigidbody>();
    if (!boxCollider.assigned()) boxCollider = get<engine::BoxCollider>();
}

void ArrowObject::launch(const glm::vec3& velocity) {
    if (engine::Rigidbody* rb = rigidbody.get()) {
        rb->isKinematic = false;
        rb->velocity = velocity;
    }
    // Its own sweep finds what it meets; a solid box would bounce off first.
    if (engine::BoxCollider* box = boxCollider.get()) box->isTrigger = true;
    // The first sweep starts here; a position left from an earlier flight would make it cover the
    // whole distance between the two.
    last_ = transform().position();
    flying_ = true;
    stuck_ = false;
    falling = false;
}

void ArrowObject::onUpdate() {
    if (!flying_) return;
    const glm::vec3 now = transform().position();
    glm::vec3 d = now - last_;
    const float len = glm::length(d);
    // An arrow that has not moved has no direction, and the division by len below would fail.
    if (len <= 0) return;
    std::array<engine::RaycastHit, 8> hits;
    const std::size_t n = world().physics().raycastAll(last_, d / len, hits, len);
    // Advanced before the hits are examined, so the next sweep begins exactly where this one
    // ended.
    last_ = now;
    for (std::size_t i = 0; i < n; ++i) {
        engine::Entity* e = hits[i].entity();
        // Skips the arrow itself and anything parented below it, which its own ray could otherwise
        // strike.
        if (!e || e == &entity() || entity().isAncestorOf(*e)) continue;
        engine::Entity* shooter = nullptr; // arrows carry no shooter
        // A zone takes precedence over a receiver further up. If the zone has no owner, no damage
        // is dealt, but the arrow still sticks.
        if (HitLocation* zone = e->getInParent<HitLocation>()) {
            if (DamageReceiver* r = zone->owner())
                r->ApplyDamage(damage, d / len, hits[i].point, shooter, firedByPlayer, false, zone->body(),
                               zone->force);
        } else if (DamageReceiver* r = e->getInParent<DamageReceiver>()) {
            r->ApplyDamage(damage, d / len, hits[i].point, shooter, firedByPlayer, false, nullptr, 0.0f);
        }
        // Pulls the arrow back from the end of this frame's travel to the surface before it is
        // parented.
        transform().setPosition(hits[i].point);
        stickInto(*e);
        return;
    }
}

void ArrowObject::stickInto(engine::Entity& target) {
    flying_ = false;
    stuck_ = true;
    if (engine::Rigidbody* rb = rigidbody.get()) {
        rb->isKinematic = true;
        rb->velocity = glm::vec3(0.0f);
    }
    if (engine::BoxCollider* box = boxCollider.get()) box->isTrigger = true;
    entity().setParent(&target, true);
}

// Sticking already cleared flying_, so a dropped arrow is not swept and deals no damage as it
// falls.
void ArrowObject::release() {
    entity().setParent(nullptr, true);
    if (engine::Rigidbody* rb = rigidbody.get()) rb->isKinematic = false;
    if (engine::BoxCollider* box = boxCollider.get()) box->isTrigger = false;
    entity().setTag("Usable");
    falling = true;
    stuck_ = false;
}

} // namespace framework
