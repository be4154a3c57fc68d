#pragma once
// The soldier AI. Each frame, while its soldier lives (its damage receiver has hit points
// left), it keeps a target: the one it was given (retaliation, hunting the player) while that
// one lives, else the nearest living hostile it can see within sightRange. Soldiers of
// different factions are hostile; the player is hostile to every faction but 1. It turns
// toward the target at turnSpeed, walks up to attackRange through its navigation agent, and
// shoots through its attack component once it faces the target within fireAngle and sees it.
// Sight is a ray from its eye to the target's eye that meets nothing but the target (its
// own colliders aside).
//
// Sight of the target is a ray, cast only when it decides something that frame: within
// attackRange (stop or close in), or with a shot ready at a target in gun range and fireAngle.
// Looking for a target costs a ray per hostile in range, so a soldier that has lost its target
// looks at once, but one that found none looks again only every kSearchInterval seconds of game
// time, each soldier at its own phase so that a crowd does not look all in the same frame.
//
// The thinking runs as this component's timed sequence, so stopping the soldier's sequences
// (as the game does when a soldier dies) stops it; it starts again on activation.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/soldier/NPCSpawner.h"

namespace framework {

class DamageReceiver;
class FPSPlayer;
class NavAgent;
class NPCRegistry;
class PlayerWalker;
class SoldierAttack;
class WeaponInventory;

class AI : public engine::Component, public SpawnedBySpawner {
public:
    int factionNum = 2;
    float eyeHeight = 1.6f;
    bool damaged = false;
    bool huntPlayer = false;
    bool ignoreFriendlyFire = false;
    engine::Ref<engine::Entity> target;
    engine::Ref<AI> targetAI;
    float targetEyeHeight = 1.6f;
    bool attackedByPlayer = false;
    float lastAttackTime = -1.0f; // game time of the last hit taken
    bool playerIsBehind = false;

    float sightRange = 80.0f;
    float attackRange = 20.0f;
    float turnSpeed = 360.0f; // degrees per second
    float fireAngle = 10.0f;
    float behindDistance = 3.0f;

    // The player's side and the soldier's own parts; each defaults when left empty.
    engine::Ref<engine::Entity> playerObj;  // the framework player's entity
    engine::Ref<PlayerWalker> walker;       // the player's walker
    engine::Ref<WeaponInventory> inventory; // the player's weapons
    engine::Ref<engine::AudioSource> vocalFx;
    engine::Ref<NPCRegistry> npcRegistry; // the world's registry
    engine::Ref<NPCSpawner> spawner;      // set by the spawner that made this soldier
    bool spawned = false;
    void spawnedBy(NPCSpawner& s) override {
        spawner = &s;
        spawned = true;
    }
    engine::Ref<NavAgent> agent;                          // on this entity
    engine::Ref<engine::Animator> animator;               // on this entity or a child
    engine::Ref<SoldierAttack> attack;                    // on this entity or a child
    std::vector<engine::Ref<engine::Collider>> colliders; // default: this soldier's own, found at creation
    int sightMask = -1;                                   // layers that block sight; -1 all

    static constexpr double kSearchInterval = 0.2;

    bool alive() const;
    bool hostileTo(const AI& other) const { return other.factionNum != factionNum; }
    bool hostileToPlayer() const { return factionNum != 1; }
    glm::vec3 eyePosition() const;
    // The hostile this soldier would pick now, or nullptr.
    engine::Entity* findTarget() const;
    bool canSee(const engine::Entity& e, float targetEye) const;

    void onCreate() override;
    void onStart() override;
    void onActivate() override;

private:
    struct Candidate {
        engine::Entity* e;
        float eye, dist;
        std::size_t order;
    };
    engine::Sequence think();
    void step(float dt);
    bool validTarget(const engine::Entity& e) const;
    float eyeOf(const engine::Entity& e) const;
    void fillDefaults();
    void fillPlayer();

    bool thinking_ = false;
    bool hadTarget_ = false;
    double nextSearch_ = 0;                     // game time of the next look for a target
    double searchPhase_ = 0;                    // in [0, kSearchInterval)
    mutable std::vector<Candidate> candidates_; // findTarget's, kept for its capacity
    mutable float seenEye_ = 0;                 // the eye height findTarget's last seen target was seen at
    engine::Ref<engine::Entity> player_;        // the player object the defaults were taken from
    engine::Ref<FPSPlayer> playerComponent_;    // its FPSPlayer, asked every frame
    glm::vec3 euler_{0.0f};                     // the local angles of the rotation eulerOf_
    glm::quat eulerOf_{0.0f, 0.0f, 0.0f, 0.0f};
    mutable engine::Ref<DamageReceiver> receiver_; // this soldier's, as last found
};

} // namespace framework
