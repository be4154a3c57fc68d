/*
 * Fires shots and melee swings for the player, both ending in strike(), which casts one ray along
 * the view and damages the first thing in the way. A shot strikes at once and is limited by
 * nextShot_; a swing only sets a due time, and onUpdate strikes when it is reached. Neither can
 * start during a swing.
 */
#include "platform/framework/Weapon.h"

#include <algorithm>
#include <array>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/ExplosiveObject.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/HitLocation.h"
#include "platform/framework/ViewCamera.h"

namespace framework {

ENGINE_COMPONENT(Weapon) {
    t.field("owned", &Weapon::owned);
    t.field("weaponNumber", &Weapon::weaponNumber);
    t.field("damage", &Weapon::damage);
    t.field("range", &Weapon::range);
    t.field("fireRate", &Weapon::fireRate);
    t.field("accuracy", &Weapon::accuracy);
    t.field("meleeDamage", &Weapon::meleeDamage);
    t.field("meleeRange", &Weapon::meleeRange);
    t.field("meleeTime", &Weapon::meleeTime);
    t.field("meleeSwingDelay", &Weapon::meleeSwingDelay);
    t.field("meleeActive", &Weapon::meleeActive);
    t.field("animator", &Weapon::animator);
    t.field("fireSound", &Weapon::fireSound);
    t.field("muzzleFlash", &Weapon::muzzleFlash);
    t.field("layerMask", &Weapon::layerMask);
    t.op("fire", &Weapon::fire);
    t.op("melee", &Weapon::melee);
    t.op("idle", &Weapon::idle);
    t.op("hideFlash", &Weapon::hideFlash);
}

FPSPlayer* Weapon::fpsPlayer() const {
    if (FPSPlayer* p = entity().getInParent<FPSPlayer>()) return p;
    return FPSPlayer::instance.get();
}

bool Weapon::canUse() const {
    if (!owned || !isActiveAndEnabled()) return false;
    FPSPlayer* p = fpsPlayer();
    // With no player in the scene the weapon stays usable.
    return !p || !p->dead();
}

void Weapon::fire() {
    if (!canUse() || inMeleeSwing()) return;
    double now = world().clock().time();
    if (now + engine::kTimeEpsilon < nextShot_) return;
    // fireRate is the seconds between shots. It counts from this shot, so time lost to a late
    // frame is not made up with extra shots.
    nextShot_ = now + fireRate;
    ++shots_;
    if (engine::AudioSource* s = fireSound.get()) s->Play();
    if (engine::Entity* flash = muzzleFlash.get()) {
        flash->setActive(true);
        // Drops the hide left from the previous shot, which would otherwise cut this flash short
        // in rapid fire.
        cancelCalls("hideFlash");
        callLater(&Weapon::hideFlash, 0.05f);
    }
    // Accuracy 1 gives no spread, 0.8 gives 2 degrees and 0 gives 10.
    strike(damage, range, (1.0f - std::clamp(accuracy, 0.0f, 1.0f)) * 10.0f);
}

void Weapon::melee() {
    if (!canUse() || inMeleeSwing()) return;
    meleeActive = true;
    meleeSwingDelay = meleeTime;
    meleeDue_ = world().clock().time() + meleeTime;
}

void Weapon::onUpdate() {
    if (!meleeActive) return;
    const double now = world().clock().time();
    if (now + engine::kTimeEpsilon < meleeDue_) {
        meleeSwingDelay = static_cast<float>(meleeDue_ - now);
        return;
    }
    meleeSwingDelay = 0;
    // The swing is ended only after the strike, so it still counts as active while damage is being
    // dealt.
    strike(meleeDamage, meleeRange, 0.0f);
    meleeActive = false;
}

void Weapon::hideFlash() {
    if (engine::Entity* flash = muzzleFlash.get()) flash->setActive(false);
}

void Weapon::idle() {
    engine::Animator* a = animator.get();
    if (!a) a = entity().getInChildren<engine::Animator>(true);
    if (a) a->SetTrigger("IdleForward");
}

void Weapon::strike(float amount, float reach, float spreadDeg) {
    engine::World& w = world();
    FPSPlayer* player = fpsPlayer();
    engine::Entity* shooter = player ? &player->entity() : nullptr;
    ViewCamera* cam = ViewCamera::main(w);
    // Aims from the main camera rather than the muzzle; the weapon's own transform serves only
    // when there is no camera.
    const engine::Transform& view = cam ? cam->transform() : transform();
    const glm::vec3 origin = view.position();
    glm::vec3 local(0, 0, 1);
    if (spreadDeg > 0) {
        engine::Random& rnd = w.random();
        // Yaw and pitch are drawn separately, so the spread is a square: at 2 degrees a corner
        // shot is off by about 2.8.
        float yaw = rnd.range(-spreadDeg, spreadDeg);
        float pitch = rnd.range(-spreadDeg, spreadDeg);
        local = engine::quatFromEuler({pitch, yaw, 0}) * local;
    }
    const glm::vec3 dir = view.rotation() * local;

    std::array<engine::RaycastHit, 16> hits;
    // The loop takes the first usable hit, so it relies on the hits coming nearest first. At most
    // 16 are looked at, the player's own colliders included.
    const std::size_t n = w.physics().raycastAll(origin, dir, hits, reach, static_cast<engine::LayerMask>(layerMask));
    for (std::size_t i = 0; i < n; ++i) {
        engine::Entity* e = hits[i].entity();
        if (!e || (shooter && (e == shooter || shooter->isAncestorOf(*e)))) continue; // the player's own body
        // Zones are tried before the receiver, which may sit above them in the hierarchy and would
        // be found without the zone's body and force. A zone without an owner still stops the
        // shot.
        if (HitLocation* zone = e->getInParent<HitLocation>()) {
            if (DamageReceiver* r = zone->owner())
                r->ApplyDamage(amount, dir, origin, shooter, true, false, zone->body(), zone->force);
        } else if (DamageReceiver* r = e->getInParent<DamageReceiver>()) {
            r->ApplyDamage(amount, dir, origin, shooter, true, false, nullptr, 0.0f);
        } else if (ExplosiveObject* x = e->getInParent<ExplosiveObject>()) {
            x->takeDamage(amount, true);
        }
        // Reached for a plain wall too, so nothing behind it is hurt.
        return; // the first thing in the way takes the shot
    }
}

} // namespace framework
