// A dead soldier becomes a corpse: its own ragdoll or a dead-body copy in its pose.
#include "combat/CharacterDamage.h"

#include <span>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/ArrowObject.h"
#include "platform/framework/BodyRemover.h"
#include "platform/framework/PlayClip.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/WeaponPickup.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"
#include "platform/framework/soldier/NPCSpawner.h"
#include "platform/framework/soldier/NavAgent.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace game {

namespace {
constexpr float kGunDropOffset = 0.45f;
constexpr float kCorpseCastRadius = 0.2f;
constexpr float kCorpseCastReach = 750.0f;
// The attacker's position is lowered by this much before a blast direction is taken from it, which
// tilts the push upwards.
constexpr float kBelowAttacker = 2.5f;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Toward `to` from `from`, or nothing when they coincide.
glm::vec3 unitFrom(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    // Without the length test, two equal points would divide by zero and put NaN into an impulse.
    return len > 0 ? d / len : glm::vec3(0.0f);
}

// Inactive entities are searched too, unlike in gatherColliders. The list is complete before Die
// releases the first arrow, so no walk over children is under way at that point.
void gatherArrows(engine::Entity& e, std::vector<framework::ArrowObject*>& out) {
    for (framework::ArrowObject* a : e.getAll<framework::ArrowObject>()) out.push_back(a);
    for (const auto& child : e.children()) gatherArrows(*child, out);
}

// An inactive entity ends the walk for its whole subtree. Triggers are included here, while
// keepPartsApart leaves them out.
void gatherColliders(engine::Entity& e, std::vector<engine::Collider*>& out) {
    if (!e.activeSelf()) return;
    for (engine::Collider* c : e.getAll<engine::Collider>()) out.push_back(c);
    for (const auto& child : e.children()) gatherColliders(*child, out);
}

// The parts of one corpse do not collide with each other, as in any ragdoll: their boxes
// overlap at the joints, and parts pushing each other apart would never come to rest. All
// pairs at once: one by one, each pair would rebuild its two bodies.
void keepPartsApart(engine::Physics& physics, const std::vector<engine::Ref<engine::Rigidbody>>& bodies) {
    std::vector<engine::Collider*> parts;
    // Bodies that no longer exist are skipped, and so are colliders that sit on child entities
    // without a listed body of their own.
    for (const auto& b : bodies)
        if (engine::Rigidbody* body = b.get())
            for (engine::Collider* c : body->entity().getAll<engine::Collider>())
                if (!c->isTrigger) parts.push_back(c);
    physics.ignoreCollisions(parts, parts);
}

// The soldier's own colliders, as its AI knows them.
std::vector<engine::Collider*> ownColliders(const framework::AI& ai) {
    std::vector<engine::Collider*> out;
    for (auto& c : ai.colliders)
        if (engine::Collider* own = c.get()) out.push_back(own);
    return out;
}

// Gives null when there is no AI or no walker, so callers must test the result before building a
// span from it.
engine::Collider* walkerCapsule(const framework::AI* ai) {
    framework::PlayerWalker* walker = ai ? ai->walker.get() : nullptr;
    return walker ? walker->capsule() : nullptr;
}
} // namespace

// The rigid bodies of an active entity and of its descendants that are active with it. Own
// flags are read, as a parent's activation hooks run before its children are marked active.
void CharacterDamage::gatherBodies(engine::Entity& e, std::vector<engine::Ref<engine::Rigidbody>>& out) {
    if (!e.activeSelf()) return;
    for (engine::Rigidbody* b : e.getAll<engine::Rigidbody>()) out.emplace_back(b);
    for (const auto& child : e.children()) gatherBodies(*child, out);
}

// The reverse of applyRagdoll: the bodies become kinematic again, the animator takes over the
// pose, and the held gun returns while the copy dropped by dropGun is destroyed. ragdollState is
// true in this living state and false once applyRagdoll has run.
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

// The order matters. The animator goes off first so that it does not compete with physics for the
// pose, and the collision exclusions are in place before the bodies stop being kinematic, because
// the parts already overlap at the joints and with the walker's capsule.
void CharacterDamage::applyRagdoll() {
    framework::AI* ai = AIComponent.get();
    if (ai)
        if (engine::Animator* a = ai->animator.get()) a->setEnabled(false);
    engine::Physics& physics = world().physics();
    engine::Collider* capsule = walkerCapsule(ai);
    if (ai && capsule && capsule->entity().activeInHierarchy())
        physics.ignoreCollisions(ownColliders(*ai), std::span<engine::Collider* const>(&capsule, 1));
    keepPartsApart(physics, bodies);
    for (auto& b : bodies)
        if (engine::Rigidbody* body = b.get()) body->isKinematic = false;
    dropGun(ai);
    ragdollState = false;
}

// The held gun is hidden, not destroyed, so setUpLiving can show it again. What falls is a
// separate copy of gunItem spawned at the same pose and remembered in gunInst.
void CharacterDamage::dropGun(framework::AI* ai) {
    engine::Entity* gun = gunObj.get();
    if (!gun) return;
    gun->setActive(false);
    engine::Entity* copy = world().spawn(gunItem, gun->transform().position(), gun->transform().rotation());
    gunInst = copy;
    // The copy starts among the soldier's own colliders, and contact with them would throw it
    // aside.
    if (engine::Collider* gunCollider = copy->get<engine::Collider>(); gunCollider && ai)
        world().physics().ignoreCollisions(ownColliders(*ai), std::span<engine::Collider* const>(&gunCollider, 1));
    engine::Transform& t = copy->transform();
    // Multiplying on the right turns the copy about its own axes, on top of the held gun's
    // rotation. The shift on the next line follows the soldier's forward direction, not the gun's.
    t.setRotation(t.rotation() * engine::quatFromEuler(gunItemRotation));
    t.setPosition(t.position() + transform().forward() * kGunDropOffset);
    // A gunStayTime of zero or less schedules no removal.
    if (gunStayTime > 0)
        if (auto* pickup = copy->get<framework::WeaponPickup>()) pickup->removeAfter(gunStayTime);
}

void CharacterDamage::playDieSound() {
    if (!dieSound.empty()) framework::playClipAt(world(), dieSound, transform().position(), 1, 1, 1, 1, 500);
}

// The registry is told of any AI, the spawner only of one marked as spawned.
void CharacterDamage::leaveRegistry(framework::AI& ai) {
    if (framework::NPCRegistry* r = ai.npcRegistry.get()) r->unregisterNpc(ai);
    if (ai.spawned)
        if (framework::NPCSpawner* s = ai.spawner.get()) s->unregisterSpawned(ai);
}

// RagDollDie passes the soldier's own remover and Die the one of the spawned corpse. Null is
// accepted, for a body without a remover.
void CharacterDamage::settleRemover(framework::BodyRemover* remover) {
    if (!remover) return;
    if (removeBody) {
        remover->setEnabled(true);
        remover->bodyStayTime = bodyStayTime;
    } else {
        remover->setEnabled(false);
    }
}

// Death in which the soldier's own body becomes the corpse. Everything that could still act or
// pose it is shut down here, but the bodies are not freed: that is applyRagdoll's work, and this
// method only raises ragdollActive. The push is left to the ApplyForce sequence.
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

// For example, with the attacker at (0, 2, 0) and the soldier at (3, 0, 0), the start point drops
// to (0, -0.5, 0). The difference is (3, 0.5, 0), so the unit result is about (0.99, 0.16, 0):
// away from the attacker and slightly up.
glm::vec3 CharacterDamage::fromBelowAttacker() const {
    return unitFrom(attackerPos2 - kBelowAttacker * kUp, myTransform->transform().position());
}

engine::Sequence CharacterDamage::ApplyForce(engine::Rigidbody* body) {
    // The body may be destroyed during the wait, so it is held as a Ref and looked up again
    // afterwards instead of using the raw pointer.
    engine::Ref<engine::Rigidbody> hit(body);
    co_await wait(0.02f);
    engine::Random& rnd = world().random();
    if (explosionCheck) {
        const glm::vec3 dir = fromBelowAttacker();
        // The direction is shared, but each body draws its own strength, so the limbs do not move
        // as one block.
        for (auto& b : bodies)
            if (engine::Rigidbody* r = b.get()) r->addImpulse(dir * rnd.range(2.5f, 4.5f));
    } else if (engine::Rigidbody* r = hit.get()) {
        // Outside explosions only the struck body is pushed; with a null hitBody nothing is.
        r->addImpulse(attackDir2 * attackForce);
    }
}

// Death in which a spawned copy replaces the soldier. The soldier is destroyed last, because its
// pose, its capsule and myTransform are still read while the corpse is set up.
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
    // From here the member refers to the corpse's remover, so settleRemover below acts on the copy
    // and not on the soldier about to go.
    RemoveBodyComponent = corpse->get<framework::BodyRemover>();
    CopyTransformsRecurse(entity(), *corpse);
    // The corpse appears inside the capsule of the soldier it replaces, and the overlap would push
    // its parts away.
    if (engine::Collider* capsule = walkerCapsule(ai)) {
        std::vector<engine::Collider*> parts;
        gatherColliders(*corpse, parts);
        world().physics().ignoreCollisions(parts, std::span<engine::Collider* const>(&capsule, 1));
    }
    std::vector<engine::Ref<engine::Rigidbody>> parts;
    gatherBodies(*corpse, parts);
    keepPartsApart(world().physics(), parts);
    pushCorpse(parts);
    settleRemover(RemoveBodyComponent.get());
    // With notParent set, the parent is destroyed and takes the soldier with it; a soldier without
    // a parent is destroyed itself.
    engine::Entity* parent = entity().parent();
    (notParent && parent ? *parent : entity()).destroy();
}

// First choice is the body found along the line of attack. Once that one is pushed the method
// returns, even for an explosion. Otherwise an explosion pushes all parts, each with its own
// strength from 4.5 to 7.5, and other attacks push only the part named "Chest".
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

// Walks the copy's hierarchy and pairs children by name. A parent is posed before its children,
// since moving it carries them along. A child without a namesake in the soldier keeps its place
// relative to its parent, and nothing below it is visited.
void CharacterDamage::CopyTransformsRecurse(engine::Entity& src, engine::Entity& dst) {
    dst.transform().setPosition(src.transform().position());
    dst.transform().setRotation(src.transform().rotation());
    for (const auto& child : dst.children())
        if (engine::Entity* twin = src.child(child->name())) CopyTransformsRecurse(*twin, *child);
}

} // namespace game
