/*
 * Applies hits to a hit point total, records the arguments of the last accepted hit and logs the
 * death.
 */
#include "tests/support/TestSoldierDamage.h"

#include <algorithm>

#include "platform/engine/Log.h"

namespace testsupport {

ENGINE_COMPONENT(TestSoldierDamage) {
    t.field("hitPoints", &TestSoldierDamage::hitPoints);
    t.field("hits", &TestSoldierDamage::hits);
    t.field("lastDamage", &TestSoldierDamage::lastDamage);
    t.field("lastDirection", &TestSoldierDamage::lastDirection);
    t.field("lastAttackerPosition", &TestSoldierDamage::lastAttackerPosition);
    t.field("lastAttacker", &TestSoldierDamage::lastAttacker);
    t.field("lastFromPlayer", &TestSoldierDamage::lastFromPlayer);
    t.field("lastExplosion", &TestSoldierDamage::lastExplosion);
}

void TestSoldierDamage::ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker,
                                    bool isPlayer, bool isExplosion, engine::Rigidbody*, float) {
    if (!alive()) return;
    // Stops at zero while lastDamage keeps the full amount: a hit of 50 on 30 hit points leaves 0
    // and records 50.
    hitPoints = std::max(0.0f, hitPoints - damage);
    ++hits;
    lastDamage = damage;
    lastDirection = attackDir;
    lastAttackerPosition = attackerPos;
    lastAttacker = attacker;
    lastFromPlayer = isPlayer;
    lastExplosion = isExplosion;
    // Dead soldiers returned at the top, so this is reached only by the killing hit and logs one
    // death for it.
    if (!alive()) log().infof("{} died", entity().name());
}

} // namespace testsupport
