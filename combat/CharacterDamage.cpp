#include "combat/CharacterDamage.h"

#include "combat/ArenaCount.h"
#include "combat/WaveSpawner.h"
#include "menus/hud/KillFeed.h"
#include "missions/Referee.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/ArrowObject.h"
#include "platform/framework/BodyRemover.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayClip.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/WeaponPickup.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NPCSpawner.h"
#include "platform/framework/soldier/NavAgent.h"
#include "platform/framework/soldier/SoldierAttack.h"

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
constexpr float kGunDropOffset = 0.45f;
constexpr float kCorpseCastRadius = 0.2f;
constexpr float kCorpseCastReach = 750.0f;
constexpr float kBelowAttacker = 2.5f;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Toward `to` from `from`, or nothing when they coincide.
glm::vec3 unitFrom(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    return len > 0 ? d / len : glm::vec3(0.0f);
}

// The rigid bodies of an active entity and of its descendants that are active with it. Own
// flags are read, as a parent's activation hooks run before its children are marked active.
void gatherBodies(engine::Entity& e, std::vector<engine::Ref<engine::Rigidbody>>& out) {
    if (!e.activeSelf()) return;
    for (engine::Rigidbody* b : e.getAll<engine::Rigidbody>()) out.emplace_back(b);
    for (const auto& child : e.children()) gatherBodies(*child, out);
}

void gatherArrows(engine::Entity& e, std::vector<framework::ArrowObject*>& out) {
    for (framework::ArrowObject* a : e.getAll<framework::ArrowObject>()) out.push_back(a);
    for (const auto& child : e.children()) gatherArrows(*child, out);
}

void gatherColliders(engine::Entity& e, std::vector<engine::Collider*>& out) {
    if (!e.activeSelf()) return;
    for (engine::Collider* c : e.getAll<engine::Collider>()) out.push_back(c);
    for (const auto& child : e.children()) gatherColliders(*child, out);
}

// The parts of one corpse do not collide with each other, as in any ragdoll: their boxes
// overlap at the joints, and parts pushing each other apart would never come to rest.
void keepPartsApart(engine::Physics& physics, const std::vector<engine::Ref<engine::Rigidbody>>& bodies) {
    std::vector<engine::Collider*> parts;
    for (const auto& b : bodies)
        if (engine::Rigidbody* body = b.get())
            for (engine::Collider* c : body->entity().getAll<engine::Collider>())
                if (!c->isTrigger) parts.push_back(c);
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            if (&parts[i]->entity() != &parts[j]->entity()) physics.ignoreCollision(*parts[i], *parts[j]);
}

engine::Collider* walkerCapsule(const framework::AI* ai) {
    framework::PlayerWalker* walker = ai ? ai->walker.get() : nullptr;
    return walker ? walker->capsule() : nullptr;
}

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
    bodies.clear();
    gatherBodies(entity(), bodies);
    if (engine::Slider* bar = health.get()) {
        bar->maxValue = hitPoints;
        bar->setValue(hitPoints);
    }
}

void CharacterDamage::onUpdate() {
    if (ragdollCapable()) {
        if (!ragdollActive && !ragdollState) setUpLiving();
        else if (ragdollActive && ragdollState) applyRagdoll();
    }
    if (engine::Slider* bar = health.get()) bar->setValue(hitPoints);
}

void CharacterDamage::setUpLiving() {
    for (auto& b : bodies)
        if (engine::Rigidbody* body = b.get()) body->isKinematic = true;
    if (framework::AI* ai = AIComponent.get())
        if (engine::Animator* a = ai->animator.get()) a->setEnabled(true);
    if (engine::Entity* gun = gunObj.get()) {
        gun->setActive(true);
        if (engine::Entity* dropped = gunInst.get()) dropped->destroy();
    }
    ragdollState = true;
}

void CharacterDamage::applyRagdoll() {
    framework::AI* ai = AIComponent.get();
    if (ai)
        if (engine::Animator* a = ai->animator.get()) a->setEnabled(false);
    engine::Physics& physics = world().physics();
    engine::Collider* capsule = walkerCapsule(ai);
    if (ai && capsule && capsule->entity().activeInHierarchy())
        for (auto& c : ai->colliders)
            if (engine::Collider* own = c.get()) physics.ignoreCollision(*own, *capsule);
    keepPartsApart(physics, bodies);
    for (auto& b : bodies)
        if (engine::Rigidbody* body = b.get()) body->isKinematic = false;
    dropGun(ai);
    ragdollState = false;
}

void CharacterDamage::dropGun(framework::AI* ai) {
    engine::Entity* gun = gunObj.get();
    if (!gun) return;
    gun->setActive(false);
    engine::Entity* copy = world().spawn(gunItem, gun->transform().position(), gun->transform().rotation());
    gunInst = copy;
    if (engine::Collider* gunCollider = copy->get<engine::Collider>(); gunCollider && ai)
        for (auto& c : ai->colliders)
            if (engine::Collider* own = c.get()) world().physics().ignoreCollision(*own, *gunCollider);
    engine::Transform& t = copy->transform();
    t.setRotation(t.rotation() * engine::quatFromEuler(gunItemRotation));
    t.setPosition(t.position() + transform().forward() * kGunDropOffset);
    if (gunStayTime > 0)
        if (auto* pickup = copy->get<framework::WeaponPickup>()) pickup->removeAfter(gunStayTime);
}

void CharacterDamage::ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker,
                                  bool isPlayer, bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) {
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
    if (!isExplosion && isPlayer && arenaRunning(world()) && (!ai || ai->factionNum != 1)) effect();
    if (ai)
        if (engine::AudioSource* voice = ai->vocalFx.get()) voice->Stop();
    const float draw = world().random().value();
    if (sloMoDeathChance >= draw && isPlayer)
        if (framework::FPSPlayer* p = ai ? playerOf(*ai) : framework::FPSPlayer::instance.get())
            p->StartSlowMotion(sloMoDeathTime);
    if (!ragdollCapable()) Die();
    else if (!ragdollActive) RagDollDie(hitBody);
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

void CharacterDamage::RagDollDie(engine::Rigidbody* hitBody) {
    playDieSound();
    framework::AI* ai = AIComponent.get();
    if (ai) leaveRegistry(*ai);
    if (ai)
        if (engine::Animator* a = ai->animator.get()) a->setEnabled(false);
    ragdollActive = true;
    if (ai) {
        if (framework::SoldierAttack* attack = ai->attack.get()) {
            if (engine::Entity* flash = attack->muzzleFlash.get()) flash->setActive(false);
            attack->setEnabled(false);
        }
        ai->stopSequences();
        if (framework::NavAgent* nav = ai->agent.get()) nav->setEnabled(false);
        ai->setEnabled(false);
    }
    startSequence(ApplyForce(hitBody));
    // The soldier itself stays; an enabled remover takes it away after bodyStayTime.
    settleRemover(RemoveBodyComponent.get());
}

glm::vec3 CharacterDamage::fromBelowAttacker() const {
    return unitFrom(attackerPos2 - kBelowAttacker * kUp, myTransform->transform().position());
}

engine::Sequence CharacterDamage::ApplyForce(engine::Rigidbody* body) {
    engine::Ref<engine::Rigidbody> hit(body);
    co_await wait(0.02f);
    engine::Random& rnd = world().random();
    if (explosionCheck) {
        const glm::vec3 dir = fromBelowAttacker();
        for (auto& b : bodies)
            if (engine::Rigidbody* r = b.get()) r->addImpulse(dir * rnd.range(2.5f, 4.5f));
    } else if (engine::Rigidbody* r = hit.get()) {
        r->addImpulse(attackDir2 * attackForce);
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

    std::vector<framework::ArrowObject*> arrows;
    gatherArrows(entity(), arrows);
    for (framework::ArrowObject* a : arrows) a->release();

    engine::Entity* corpse = world().spawn(deadReplacement, transform().position(), transform().rotation());
    dead = corpse;
    RemoveBodyComponent = corpse->get<framework::BodyRemover>();
    CopyTransformsRecurse(entity(), *corpse);
    if (engine::Collider* capsule = walkerCapsule(ai)) {
        std::vector<engine::Collider*> parts;
        gatherColliders(*corpse, parts);
        for (engine::Collider* c : parts) world().physics().ignoreCollision(*c, *capsule);
    }
    std::vector<engine::Ref<engine::Rigidbody>> parts;
    gatherBodies(*corpse, parts);
    keepPartsApart(world().physics(), parts);
    pushCorpse(parts);
    settleRemover(RemoveBodyComponent.get());
    engine::Entity* parent = entity().parent();
    (notParent && parent ? *parent : entity()).destroy();
}

void CharacterDamage::pushCorpse(const std::vector<engine::Ref<engine::Rigidbody>>& parts) {
    engine::Physics& physics = world().physics();
    physics.syncTransforms(); // the corpse was just posed
    engine::RaycastHit hit;
    if (physics.sphereCast(attackerPos2, kCorpseCastRadius, attackDir2, hit, kCorpseCastReach,
                           static_cast<engine::LayerMask>(raymask)))
        if (engine::Rigidbody* struck = hit.rigidbody(); struck && attackDir2.x != 0) {
            struck->addImpulse(attackDir2 * 10.0f);
            return;
        }
    engine::Random& rnd = world().random();
    const glm::vec3 at = myTransform->transform().position();
    for (auto& p : parts) {
        engine::Rigidbody* r = p.get();
        if (!r) continue;
        if (explosionCheck) r->addImpulse(fromBelowAttacker() * rnd.range(4.5f, 7.5f));
        else if (r->entity().name() == "Chest") r->addImpulse(unitFrom(attackerPos2, at) * 10.0f);
    }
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
    Referee* r = referee(world());
    if (!r) return;
    r->reportStreakStep();
    log().info("aa"); // the scenario scripts count streak reports by this line
}

void CharacterDamage::enemyCount() { countEnemyDeath(enemy); }

void CharacterDamage::AllieCount() { countAllyLoss(allie); }

void CharacterDamage::Killfeed() {
    if (KilledBy.empty() || KilledPerson.empty() || Gunimage.empty()) return;
    engine::Random& rnd = world().random();
    auto pick = [&rnd](const auto& list) {
        return list[static_cast<std::size_t>(rnd.range(0, static_cast<int>(list.size())))];
    };
    const std::string killer = pick(KilledBy);
    const std::string killed = pick(KilledPerson);
    const int how = pick(Gunimage);
    KillFeed::instance->AddNewKillListingWithHowImage(killer, killed, how);
}

void CharacterDamage::Enemydead() {
    WaveSpawner& w = *WaveSpawner::instance;
    --w.enemiesAlive;
    ++w.enemycount;
}

} // namespace game
