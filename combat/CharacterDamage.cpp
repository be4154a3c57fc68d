/*
 * Holds a soldier's hit points and carries each hit through to a possible death. Activation
 * collects the references and rigid bodies and records the starting hit points that ApplyDamage
 * later measures against. Updates choose between the living and the ragdoll setup and refresh the
 * health bar. ApplyDamage may first give the AI a new target, then subtracts, remembers the hit
 * and, when nothing is left, announces the death and hands over to RagDollDie or Die.
 */
#include "combat/CharacterDamage.h"

#include "combat/SoldierDeath.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/framework/BodyRemover.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/AI.h"

namespace game {

ENGINE_COMPONENT(CharacterDamage) {
    using C = CharacterDamage;
    t.event("onDie", &C::onDie);
    t.event("Ondamage", &C::Ondamage);
    t.field("AIComponent", &C::AIComponent);
    t.field("health", &C::health);
    t.field("RemoveBodyComponent", &C::RemoveBodyComponent);
    t.field("hitPoints", &C::hitPoints);
    t.field("initialHitPoints", &C::initialHitPoints);
    t.field("attackForce", &C::attackForce);
    t.field("gunItem", &C::gunItem);
    t.field("gunObj", &C::gunObj);
    t.field("gunInst", &C::gunInst);
    t.field("gunItemRotation", &C::gunItemRotation);
    t.field("bodies", &C::bodies);
    t.field("ragdollActive", &C::ragdollActive);
    t.field("ragdollState", &C::ragdollState);
    t.field("deadReplacement", &C::deadReplacement);
    t.field("dead", &C::dead);
    t.field("dieSound", &C::dieSound);
    t.field("notParent", &C::notParent);
    t.field("removeBody", &C::removeBody);
    t.field("bodyStayTime", &C::bodyStayTime);
    t.field("gunStayTime", &C::gunStayTime);
    t.field("sloMoDeathChance", &C::sloMoDeathChance);
    t.field("sloMoBackstab", &C::sloMoBackstab);
    t.field("sloMoDeathTime", &C::sloMoDeathTime);
    t.field("sloMoBackstabTime", &C::sloMoBackstabTime);
    t.field("attackerPos2", &C::attackerPos2);
    t.field("attackDir2", &C::attackDir2);
    t.field("myTransform", &C::myTransform);
    t.field("explosionCheck", &C::explosionCheck);
    t.field("raymask", &C::raymask);
    t.field("enemy", &C::enemy);
    t.field("allie", &C::allie);
    t.field("KilledBy", &C::KilledBy);
    t.field("KilledPerson", &C::KilledPerson);
    t.field("Gunimage", &C::Gunimage);
    t.op("Die", &C::Die);
    t.op("slider", &C::slider);
    t.op("sliderdisable", &C::sliderdisable);
    t.op("effect", &C::effect);
    t.op("Enemydead", &C::Enemydead);
    t.op("enemyCount", &C::enemyCount);
    t.op("AllieCount", &C::AllieCount);
    t.op("Killfeed", &C::Killfeed);
}

namespace {
// Prefers the player reached through the AI's own inventory and falls back to the global instance;
// the result can be null, so callers test it.
framework::FPSPlayer* playerOf(const framework::AI& ai) {
    if (framework::WeaponInventory* inv = ai.inventory.get())
        if (framework::FPSPlayer* p = inv->fpsPlayer()) return p;
    return framework::FPSPlayer::instance.get();
}
} // namespace

void CharacterDamage::onActivate() {
    myTransform = &entity();
    // A remover on this entity replaces the one the scene assigned.
    if (auto* own = get<framework::BodyRemover>()) RemoveBodyComponent = own;
    if (removeBody)
        if (framework::BodyRemover* r = RemoveBodyComponent.get()) r->setEnabled(false);
    if (!AIComponent.alive()) AIComponent = get<framework::AI>();
    // Taken at activation, so later changes to hitPoints do not move the retaliation threshold.
    initialHitPoints = hitPoints;
    // Without the clear, a second activation would list a body twice, and a single body could then
    // pass the two-body test of ragdollCapable.
    bodies.clear();
    gatherBodies(entity(), bodies);
    if (engine::Slider* bar = health.get()) {
        bar->maxValue = hitPoints;
        bar->setValue(hitPoints);
    }
}

void CharacterDamage::onUpdate() {
    if (ragdollCapable()) {
        // There is work only while both flags agree: both false sets up the living soldier, both
        // true applies the ragdoll. While they differ, the bodies are left alone.
        if (!ragdollActive && !ragdollState) setUpLiving();
        else if (ragdollActive && ragdollState) applyRagdoll();
    }
    if (engine::Slider* bar = health.get()) bar->setValue(hitPoints);
}

void CharacterDamage::ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker,
                                  bool isPlayer, bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) {
    (void)bodyForce; // accepted from the zones; it pushes nothing
    // This also keeps a death from being announced twice when further hits land after it.
    if (hitPoints <= 0) return;
    Ondamage.invoke();
    framework::AI* ai = AIComponent.get();
    // The share is taken before this hit: with 100 starting hit points, a first hit of 50 sees 1.0
    // and causes no reaction, the second sees 0.5 and does.
    if (ai && !ai->damaged && !ai->huntPlayer && hitPoints / initialHitPoints < kRetaliationShare && attacker &&
        !isExplosion)
        retaliate(*ai, attacker, isPlayer);

    if (hitPoints - damage > 0) {
        framework::Weapon* weapon = ai && ai->inventory ? ai->inventory->current() : nullptr;
        // With 100 hit points, a plain hit of 10 leaves 90, while a backstab of 10 takes 320 and
        // leaves -220, which counts as dead below.
        if (ai && ai->playerIsBehind && weapon && weapon->inMeleeSwing()) {
            // The above-0 test used the plain damage, so a backstab may end below 0.
            hitPoints -= kBackstabFactor * damage;
            if (sloMoBackstab)
                if (framework::FPSPlayer* p = playerOf(*ai)) p->StartSlowMotion(sloMoBackstabTime);
        } else {
            hitPoints -= damage;
        }
    } else {
        hitPoints = 0;
    }
    // Stored before the death is announced, so listeners handed this component can already read
    // the final hit.
    attackerPos2 = attackerPos;
    attackDir2 = attackDir;
    explosionCheck = isExplosion;
    if (ai) ai->lastAttackTime = static_cast<float>(world().clock().time());
    if (hitPoints > 0) return;

    announceDeath(isPlayer, isExplosion);
    if (ai)
        if (engine::AudioSource* voice = ai->vocalFx.get()) voice->Stop();
    // Drawn for every death, whoever caused it, so the number of random draws does not depend on
    // the killer.
    const float draw = world().random().value();
    if (sloMoDeathChance >= draw && isPlayer)
        if (framework::FPSPlayer* p = ai ? playerOf(*ai) : framework::FPSPlayer::instance.get())
            p->StartSlowMotion(sloMoDeathTime);
    if (!ragdollCapable()) Die();
    else if (!ragdollActive) RagDollDie(hitBody);
}

// Sets damaged only once a target has been taken; an early return leaves it false, so a later hit
// can try again.
void CharacterDamage::retaliate(framework::AI& ai, engine::Entity* attacker, bool isPlayer) {
    if (isPlayer) {
        if (ai.ignoreFriendlyFire) return;
        engine::Entity* player = ai.playerObj.get();
        framework::PlayerWalker* walker = ai.walker.get();
        ai.target = player;
        // The aim height is a quarter of the capsule's: 0.5 for a capsule 2 high.
        if (walker) ai.targetEyeHeight = 0.25f * walker->capsuleHeight();
        ai.attackedByPlayer = true;
        // Cleared so that a soldier targeted earlier is not left paired with the player as target.
        ai.targetAI = nullptr;
        ai.damaged = true;
        return;
    }
    framework::AI* other = attacker->get<framework::AI>();
    if (!other || other->factionNum == ai.factionNum) return;
    ai.target = attacker;
    ai.targetAI = other;
    ai.targetEyeHeight = other->eyeHeight;
    ai.damaged = true;
}

// The one place a death is told: the scene's onDie listeners first, then the code's.
void CharacterDamage::announceDeath(bool byPlayer, bool byExplosion) {
    onDie.invoke();
    // The AI passed on can be null, so listeners must test it.
    announceSoldierDeath(SoldierDeath{*this, AIComponent.get(), byPlayer, byExplosion});
}

// Needs health to be bound, as does sliderdisable, which hides the bar again.
void CharacterDamage::slider() {
    health->entity().setActive(true);
    callLater(&CharacterDamage::sliderdisable, kHealthBarFlash);
}

void CharacterDamage::sliderdisable() { health->entity().setActive(false); }

} // namespace game
