#include "combat/CharacterDamage.h"

#include "combat/WaveSpawner.h"
#include "missions/MissionLink.h"
#include "missions/SUBWAYController.h"
#include "platform/engine/World.h"
#include "platform/framework/AI.h"
#include "platform/framework/BodyRemover.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/NavAgent.h"
#include "platform/framework/NPCRegistry.h"
#include "platform/framework/NPCSpawner.h"
#include "platform/framework/PlayClip.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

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
}

namespace {
framework::FPSPlayer* playerOf(const framework::AI& ai) {
    if (framework::WeaponInventory* inv = ai.inventory.get())
        if (framework::FPSPlayer* p = inv->fpsPlayer()) return p;
    return framework::FPSPlayer::instance.get();
}
} // namespace

void CharacterDamage::onActivate() {
    myTransform = &entity();
    if (auto* own = get<framework::BodyRemover>()) RemoveBodyComponent = own;
    if (removeBody)
        if (framework::BodyRemover* r = RemoveBodyComponent.get()) r->setEnabled(false);
    if (!AIComponent.alive()) AIComponent = get<framework::AI>();
    initialHitPoints = hitPoints;
    if (engine::Slider* bar = health.get()) {
        bar->maxValue = hitPoints;
        bar->setValue(hitPoints);
    }
}

void CharacterDamage::onUpdate() {
    if (engine::Slider* bar = health.get()) bar->setValue(hitPoints);
}

void CharacterDamage::ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker,
                                  bool isPlayer, bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) {
    (void)hitBody;
    (void)bodyForce; // accepted from the zones; it pushes nothing
    if (hitPoints <= 0) return;
    Ondamage.invoke();
    framework::AI* ai = AIComponent.get();
    if (ai && !ai->damaged && !ai->huntPlayer && hitPoints / initialHitPoints < kRetaliationShare && attacker &&
        !isExplosion)
        retaliate(*ai, attacker, isPlayer);

    if (hitPoints - damage > 0) {
        framework::Weapon* weapon = ai && ai->inventory ? ai->inventory->current() : nullptr;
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
    attackerPos2 = attackerPos;
    attackDir2 = attackDir;
    explosionCheck = isExplosion;
    if (ai) ai->lastAttackTime = static_cast<float>(world().clock().time());
    if (hitPoints > 0) return;

    onDie.invoke();
    if (!isExplosion && isPlayer && liveInstance("GameController") && (!ai || ai->factionNum != 1)) effect();
    if (ai)
        if (engine::AudioSource* voice = ai->vocalFx.get()) voice->Stop();
    const float draw = world().random().value();
    if (sloMoDeathChance >= draw && isPlayer)
        if (framework::FPSPlayer* p = ai ? playerOf(*ai) : framework::FPSPlayer::instance.get())
            p->StartSlowMotion(sloMoDeathTime);
    Die();
}

void CharacterDamage::retaliate(framework::AI& ai, engine::Entity* attacker, bool isPlayer) {
    if (isPlayer) {
        if (ai.ignoreFriendlyFire) return;
        engine::Entity* player = ai.playerObj.get();
        framework::PlayerWalker* walker = ai.walker.get();
        ai.target = player;
        if (walker) ai.targetEyeHeight = 0.25f * walker->capsuleHeight();
        ai.attackedByPlayer = true;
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

void CharacterDamage::playDieSound() {
    if (!dieSound.empty()) framework::playClipAt(world(), dieSound, transform().position(), 1, 1, 1, 1, 500);
}

void CharacterDamage::leaveRegistry(framework::AI& ai) {
    if (framework::NPCRegistry* r = ai.npcRegistry.get()) r->unregisterNpc(ai);
    if (ai.spawned)
        if (framework::NPCSpawner* s = ai.spawner.get()) s->unregisterSpawned(ai);
}

void CharacterDamage::settleRemover(framework::BodyRemover* remover) {
    if (!remover) return;
    if (removeBody) {
        remover->setEnabled(true);
        remover->bodyStayTime = bodyStayTime;
    } else {
        remover->setEnabled(false);
    }
}

void CharacterDamage::Die() {
    playDieSound();
    framework::AI* ai = AIComponent.get();
    if (ai) {
        leaveRegistry(*ai);
        if (framework::NavAgent* nav = ai->agent.get()) nav->stop();
        ai->stopSequences();
    }
    if (!deadReplacement) return; // the soldier stays where it fell, its AI stopped

    engine::Entity* corpse = world().spawn(deadReplacement, transform().position(), transform().rotation());
    dead = corpse;
    RemoveBodyComponent = corpse->get<framework::BodyRemover>();
    CopyTransformsRecurse(entity(), *corpse);
    settleRemover(RemoveBodyComponent.get());
    engine::Entity* parent = entity().parent();
    (notParent && parent ? *parent : entity()).destroy();
}

void CharacterDamage::CopyTransformsRecurse(engine::Entity& src, engine::Entity& dst) {
    dst.transform().setPosition(src.transform().position());
    dst.transform().setRotation(src.transform().rotation());
    for (const auto& child : dst.children())
        if (engine::Entity* twin = src.child(child->name())) CopyTransformsRecurse(*twin, *child);
}

void CharacterDamage::slider() {
    health->entity().setActive(true);
    callLater(&CharacterDamage::sliderdisable, kHealthBarFlash);
}

void CharacterDamage::sliderdisable() { health->entity().setActive(false); }

void CharacterDamage::effect() {
    if (SUBWAYController* s = SUBWAYController::instance.get()) {
        s->ShowMultipleKill();
        log().info("aa");
    }
    if (callInstance("GameController", "ShowMultipleKill")) log().info("aa");
    if (callInstance("UrbanCityController", "ShowMultipleKill")) log().info("aa");
}

void CharacterDamage::Enemydead() {
    WaveSpawner& w = *WaveSpawner::instance;
    --w.enemiesAlive;
    ++w.enemycount;
}

} // namespace game
