/*
 * Fires a soldier's gun on request: a shot passes the cooldown, shows its flash and sound, then
 * rolls for a hit and hands the damage to the target. A miss returns after the effects, so it
 * still counts as a shot and restarts the cooldown.
 */
#include "platform/framework/soldier/SoldierAttack.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/FPSPlayer.h"

namespace framework {

ENGINE_COMPONENT(SoldierAttack) {
    t.field("damage", &SoldierAttack::damage);
    t.field("fireRate", &SoldierAttack::fireRate);
    t.field("accuracy", &SoldierAttack::accuracy);
    t.field("range", &SoldierAttack::range);
    t.field("muzzleFlash", &SoldierAttack::muzzleFlash);
    t.field("flashTime", &SoldierAttack::flashTime);
    t.field("fireSound", &SoldierAttack::fireSound);
    t.op("hideFlash", &SoldierAttack::hideFlash);
}

bool SoldierAttack::ready() const {
    // The epsilon accepts a frame whose time lands a rounding error short of nextShot_, which
    // would otherwise delay the shot by a frame.
    return isActiveAndEnabled() && world().clock().time() + engine::kTimeEpsilon >= nextShot_;
}

bool SoldierAttack::shoot(engine::Entity& target, engine::Entity& attacker) {
    if (!ready()) return false;
    engine::World& w = world();
    // Counted from now, so waiting earns no extra shots: firing at 10.2 with fireRate 0.5 allows
    // the next at 10.7.
    nextShot_ = w.clock().time() + fireRate;
    ++shots_;
    if (engine::Entity* flash = muzzleFlash.get()) {
        flash->setActive(true);
        // A hide still pending from the previous shot would cut this flash short.
        cancelCalls("hideFlash");
        callLater(&SoldierAttack::hideFlash, flashTime);
    }
    if (engine::AudioSource* s = fireSound.get()) s->Play();
    // Accuracy of 1 or more skips the draw, leaving the world's random sequence where it was.
    if (!(accuracy >= 1.0f || w.random().value() < accuracy)) return false;
    ++hits_;
    glm::vec3 from = attacker.transform().position();
    glm::vec3 to = target.transform().position();
    glm::vec3 dir = to - from;
    // With both at the same position dir stays zero instead of being divided by zero.
    if (float len = glm::length(dir); len > 0) dir /= len;
    if (FPSPlayer* player = target.get<FPSPlayer>()) player->ApplyDamage(damage);
    else if (DamageReceiver* r = target.getInParent<DamageReceiver>())
        r->ApplyDamage(damage, dir, from, &attacker, false, false, nullptr, 0.0f);
    return true;
}

void SoldierAttack::hideFlash() {
    if (engine::Entity* flash = muzzleFlash.get()) flash->setActive(false);
}

} // namespace framework
