#pragma once
// A soldier's damage for the runner's own test scenes, standing in for the game's: hit points,
// and the last hit exactly as it was delivered, so scripts and tests can see what a `damage`
// or `kill` line handed over. A soldier at 0 hit points is dead and takes no more hits.
#include <glm/vec3.hpp>

#include "platform/framework/DamageReceiver.h"

namespace testsupport {

class TestSoldierDamage : public framework::DamageReceiver {
public:
    float hitPoints = 100;
    int hits = 0;
    float lastDamage = 0;
    glm::vec3 lastDirection{0.0f};
    glm::vec3 lastAttackerPosition{0.0f};
    engine::Ref<engine::Entity> lastAttacker;
    bool lastFromPlayer = false;
    bool lastExplosion = false;

    void ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker, bool isPlayer,
                     bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) override;
    float remainingHitPoints() const override { return hitPoints; }
};

} // namespace testsupport
