/*
 * Counts down hit points and, when they run out, spreads one blast over damage receivers, the
 * player and other explosives. Damage from ApplyDamage and takeDamage ends in detonate, which
 * lists the receivers and explosives before it hurts them. Chain reactions are recursive: a
 * neighbour's takeDamage can run its whole detonation before this one returns.
 */
#include "platform/framework/ExplosiveObject.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayClip.h"

namespace framework {

ENGINE_COMPONENT(ExplosiveObject) {
    t.field("hitPoints", &ExplosiveObject::hitPoints);
    t.field("radius", &ExplosiveObject::radius);
    t.field("damage", &ExplosiveObject::damage);
    t.field("explosionSound", &ExplosiveObject::explosionSound);
    t.field("explosionEffect", &ExplosiveObject::explosionEffect);
    t.op("ApplyDamage", &ExplosiveObject::ApplyDamage);
    t.op("detonate", &ExplosiveObject::detonate);
}

void ExplosiveObject::ApplyDamage(float amount) { takeDamage(amount, false); }

void ExplosiveObject::takeDamage(float amount, bool byPlayer) {
    if (detonated_) return;
    hitPoints -= amount;
    // Stays set once the player has hit the object, so the blast counts as the player's even if
    // something else deals the last hit.
    if (byPlayer) byPlayer_ = true;
    if (hitPoints <= 0) detonate();
}

void ExplosiveObject::detonate() {
    if (detonated_) return;
    // Set before any damage goes out, so a neighbour's blast that reaches back here returns at
    // once and the chain ends.
    detonated_ = true;
    engine::World& w = world();
    const glm::vec3 centre = transform().position();
    auto falloff = [&](const glm::vec3& at, float& amount, glm::vec3& dir) {
        glm::vec3 d = at - centre;
        float dist = glm::length(d);
        // Also covers a radius of 0, which returns here before the division below.
        if (dist >= radius) return false;
        // With damage 200 and radius 6, a target 3 away takes 200 * (1 - 3 / 6) = 100.
        amount = damage * (1.0f - dist / radius);
        // A target exactly at the centre has no direction of its own, so it is pushed straight up.
        dir = dist > 0 ? d / dist : glm::vec3(0, 1, 0);
        return true;
    };
    // Gather first: the hits may spawn, destroy or detonate more.
    std::vector<engine::Ref<DamageReceiver>> receivers;
    for (DamageReceiver* r : w.findComponents<DamageReceiver>())
        if (r->alive()) receivers.emplace_back(r);
    std::vector<engine::Ref<ExplosiveObject>> others;
    for (ExplosiveObject* x : w.findComponents<ExplosiveObject>())
        if (x != this && !x->detonated()) others.emplace_back(x);

    if (!explosionSound.empty()) playClipAt(w, explosionSound, centre);
    if (explosionEffect) w.spawn(explosionEffect, centre);

    float amount = 0;
    glm::vec3 dir;
    for (auto& ref : receivers) {
        DamageReceiver* r = ref.get();
        if (r && falloff(r->transform().position(), amount, dir))
            r->ApplyDamage(amount, dir, centre, &entity(), byPlayer_, true, nullptr, 0.0f);
    }
    if (FPSPlayer* p = FPSPlayer::instance.get();
        p && p->entity().activeInHierarchy() && falloff(p->transform().position(), amount, dir))
        p->ApplyDamage(amount);
    entity().destroy();
    for (auto& ref : others) {
        ExplosiveObject* x = ref.get();
        // Passes byPlayer_ along, so a chain the player started stays credited to the player at
        // each link.
        if (x && falloff(x->transform().position(), amount, dir)) x->takeDamage(amount, byPlayer_);
    }
}

} // namespace framework
