#pragma once
// A weapon of the player's inventory.
//
// fire(): at most once every fireRate seconds of game time, and only while the weapon is
// owned, active and its player alive. A ray goes from the view (the main camera, else the
// weapon) along its forward direction, spread by up to (1 - accuracy) x 10 degrees, up to
// `range`; the player's own colliders are passed through. What it meets first:
//   a hit-location zone  -> its receiver's ApplyDamage(damage, dir, origin, player, true,
//                           false, the zone's rigid body, the zone's force)
//   a damage receiver on the entity or a parent -> ApplyDamage(..., true, false, none, 0)
//   an explosive object on the entity or a parent -> it takes `damage` from the player
// melee(): a swing; meleeSwingDelay counts down from meleeTime and meleeActive holds until the
// blow lands (a short ray of meleeRange with meleeDamage, delivered like a shot).
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"

namespace framework {

class FPSPlayer;

class Weapon : public engine::Component {
public:
    bool owned = false;
    int weaponNumber = 0;
    float damage = 25.0f;
    float range = 300.0f;
    float fireRate = 0.15f; // seconds between shots
    float accuracy = 1.0f;  // 1: every shot along the view
    float meleeDamage = 50.0f;
    float meleeRange = 2.0f;
    float meleeTime = 0.35f;
    float meleeSwingDelay = 0.0f;
    bool meleeActive = false;
    engine::Ref<engine::Animator> animator; // default: on this entity or a child
    engine::Ref<engine::AudioSource> fireSound;
    engine::Ref<engine::Entity> muzzleFlash;
    int layerMask = -1; // layers the shots can hit; -1 all

    void fire();
    void melee();
    // The resting pose after a cutscene or a restart ("IdleForward").
    void idle();
    void hideFlash();

    bool inMeleeSwing() const { return meleeSwingDelay > 0 || meleeActive; }
    int shotsFired() const { return shots_; }

    void onUpdate() override;

private:
    bool canUse() const;
    // One ray from the view; delivers the hit. `spreadDeg`: the cone's half angle.
    void strike(float amount, float reach, float spreadDeg);
    FPSPlayer* fpsPlayer() const;

    double nextShot_ = 0;
    double meleeDue_ = 0;
    int shots_ = 0;
};

} // namespace framework
