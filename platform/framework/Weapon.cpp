#include "platform/framework/Weapon.h"

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"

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
    t.op("fire", &Weapon::fire);
    t.op("melee", &Weapon::melee);
    t.op("idle", &Weapon::idle);
}

FPSPlayer* Weapon::fpsPlayer() const {
    if (FPSPlayer* p = entity().getInParent<FPSPlayer>()) return p;
    return FPSPlayer::instance.get();
}

bool Weapon::canUse() const {
    if (!owned || !isActiveAndEnabled()) return false;
    FPSPlayer* p = fpsPlayer();
    return !p || !p->dead();
}

void Weapon::fire() {
    if (!canUse() || inMeleeSwing()) return;
    double now = world().clock().time();
    if (now + engine::kTimeEpsilon < nextShot_) return;
    nextShot_ = now + fireRate;
    ++shots_;
    if (engine::AudioSource* s = fireSound.get()) s->Play();
    strike(damage, range, (1.0f - std::clamp(accuracy, 0.0f, 1.0f)) * 10.0f);
}

void Weapon::melee() {
    if (!canUse() || inMeleeSwing()) return;
    meleeActive = true;
    meleeSwingDelay = meleeTime;
}

void Weapon::onUpdate() {
    if (!meleeActive) return;
    meleeSwingDelay -= world().clock().deltaTime();
    if (meleeSwingDelay > 0) return;
    meleeSwingDelay = 0;
    strike(meleeDamage, meleeRange, 0.0f);
    meleeActive = false;
}

void Weapon::idle() {
    engine::Animator* a = animator.get();
    if (!a) a = entity().getInChildren<engine::Animator>(true);
    if (a) a->SetTrigger("IdleForward");
}

void Weapon::strike(float, float, float) {}

} // namespace framework
