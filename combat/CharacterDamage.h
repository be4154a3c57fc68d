#pragma once
// A soldier's hit points and death, next to its soldier AI. Every hit the framework delivers
// lands in ApplyDamage:
//   1. a dead soldier ignores it entirely;
//   2. Ondamage fires;
//   3. retaliation, once: below 65 % of the starting hit points (before this hit), with an
//      attacker and not an explosion, the AI turns on the player (unless it ignores friendly
//      fire) or on an attacking soldier of another faction, and is marked damaged;
//   4. the hit points drop by the damage, or by 32 times it for a backstab (the player behind
//      the soldier in a melee swing), or to exactly 0 when the plain damage would reach 0;
//   5. the hit is remembered and the AI's last-attacked time set;
//   6-10. on death: the death is announced (onDie fires, then the listeners of SoldierDeath.h:
//      in the arena a player's non-explosion kill of a soldier not of faction 1 is a streak
//      step); the voice stops; a player's kill may start slow motion; then the soldier becomes a corpse: its own ragdoll (two or more rigid bodies) or, through Die, a
//      dead-body copy that takes its pose and replaces it.
// A ragdoll-capable soldier's frame: alive, its bodies are kinematic and its animator drives
// them, gun in hand; on the first frame after RagDollDie the bodies go physical and the gun is
// dropped as a pickup.
// The operations without arguments are for the templates' event bindings. This file holds the
// damage and the death; SoldierCorpse.cpp the corpse; DeathConsequences.cpp the kill feed, the
// counters and the streak.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Slider.h"
#include "platform/framework/DamageReceiver.h"

namespace framework {
class AI;
class BodyRemover;
} // namespace framework

namespace game {

class CharacterDamage : public framework::DamageReceiver {
public:
    static constexpr float kRetaliationShare = 0.65f;
    static constexpr float kBackstabFactor = 32.0f;
    static constexpr float kHealthBarFlash = 0.3f;

    engine::SceneEvent onDie;
    engine::SceneEvent Ondamage;
    engine::Ref<framework::AI> AIComponent;
    engine::Ref<engine::Slider> health;
    engine::Ref<framework::BodyRemover> RemoveBodyComponent;
    float hitPoints = 100;
    float initialHitPoints = 0;
    float attackForce = 2.75f;
    engine::Template gunItem;
    engine::Ref<engine::Entity> gunObj;
    engine::Ref<engine::Entity> gunInst;
    glm::vec3 gunItemRotation{0.0f, 180.0f, 180.0f};
    std::vector<engine::Ref<engine::Rigidbody>> bodies;
    bool ragdollActive = false;
    bool ragdollState = false;
    engine::Template deadReplacement;
    engine::Ref<engine::Entity> dead;
    std::string dieSound;
    bool notParent = false;
    bool removeBody = false;
    float bodyStayTime = 15;
    float gunStayTime = -1;
    float sloMoDeathChance = 0;
    bool sloMoBackstab = true;
    float sloMoDeathTime = 0.9f;
    float sloMoBackstabTime = 0.9f;
    glm::vec3 attackerPos2{0.0f};
    glm::vec3 attackDir2{0.0f};
    engine::Ref<engine::Entity> myTransform;
    bool explosionCheck = false;
    int raymask = 1 << 13;
    int enemy = 0;
    int allie = 0;
    std::vector<std::string> KilledBy;
    std::vector<std::string> KilledPerson;
    std::vector<int> Gunimage;

    void ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker, bool isPlayer,
                     bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) override;
    float remainingHitPoints() const override { return hitPoints; }

    void RagDollDie(engine::Rigidbody* hitBody);
    void Die();
    // Pushes the ragdoll 0.02 s after the death: every body away from below an explosion, or
    // the hit body along the attack.
    engine::Sequence ApplyForce(engine::Rigidbody* body);
    // Sets `dst` and, recursively, its children that have a namesake among the direct children
    // of `src` to the world position and rotation of their counterparts.
    static void CopyTransformsRecurse(engine::Entity& src, engine::Entity& dst);

    void slider();
    void sliderdisable();
    void effect();
    void Enemydead();
    // The arena's counting of each side's dead (see GameController::enemyDown / allyDown).
    void enemyCount();
    void AllieCount();
    // A row on the kill feed: a random killer, victim and weapon image from the three lists.
    void Killfeed();

    bool ragdollCapable() const { return bodies.size() >= 2; }

    void onActivate() override;
    void onUpdate() override;

private:
    void announceDeath(bool byPlayer, bool byExplosion);
    // The rigid bodies of an active entity and of its descendants that are active with it.
    static void gatherBodies(engine::Entity& e, std::vector<engine::Ref<engine::Rigidbody>>& out);
    void setUpLiving();
    void applyRagdoll();
    void dropGun(framework::AI* ai);
    void pushCorpse(const std::vector<engine::Ref<engine::Rigidbody>>& parts);
    glm::vec3 fromBelowAttacker() const;
    void retaliate(framework::AI& ai, engine::Entity* attacker, bool isPlayer);
    void playDieSound();
    void leaveRegistry(framework::AI& ai);
    void settleRemover(framework::BodyRemover* remover);
};

} // namespace game
