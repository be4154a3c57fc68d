/*
 * Gives the framework tests a fixed frame length, a way to run the world for a number of seconds,
 * and components that record what reaches them. Tests set the fields of the game link, which
 * answers the framework's questions from them, and read the counters afterwards.
 */
#pragma once
// Small stand-ins for the game side of the framework's seams: a damage receiver that records
// its hits and a game link with settable answers.
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/GameLink.h"

namespace fwtest {

constexpr double kFrame = 1.0 / 60;

// The arguments of one ApplyDamage call as received. The pointers are not owned and are good for
// comparing identities.
struct Hit {
    float damage;
    glm::vec3 attackDir, attackerPos;
    engine::Entity* attacker;
    bool isPlayer, isExplosion;
    engine::Rigidbody* hitBody;
    float bodyForce;
};

class FwTestReceiver : public framework::DamageReceiver {
public:
    float hitPoints = 100;
    std::vector<Hit> hits;

    void ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker, bool isPlayer,
                     bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) override {
        // A receiver at zero ignores further damage, so `hits` holds nothing that arrived after
        // its death.
        if (hitPoints <= 0) return;
        // Recorded before the subtraction and with the full damage: a hit of 35 on 10 remaining
        // points is stored as 35.
        hits.push_back({damage, attackDir, attackerPos, attacker, isPlayer, isExplosion, hitBody, bodyForce});
        hitPoints -= damage;
        if (hitPoints < 0) hitPoints = 0;
    }
    float remainingHitPoints() const override { return hitPoints; }
};

class TestLink : public framework::GameLink {
public:
    bool controller = false;
    int startIndex = 0;
    std::vector<engine::Entity*> hud;
    framework::WeaponInventory* inventory = nullptr;
    bool arena = false;
    engine::Entity* arenaUi = nullptr;
    engine::Entity* respawnPanel = nullptr;
    int placed = 0;
    int allies = 0; // the arena's count of the player's side's losses

    bool missionControllerPresent() override { return controller; }
    int startingWeaponIndex() override { return startIndex; }
    std::vector<engine::Entity*> campaignHud() override { return hud; }
    framework::WeaponInventory* missionInventory() override { return inventory; }
    bool arenaPresent() override { return arena; }
    engine::Entity* arenaHud() override { return arenaUi; }
    engine::Entity* arenaRespawnPanel() override { return respawnPanel; }
    void arenaPlacePlayer() override { ++placed; }
    // Raises the caller's count as well as its own, since playerCount is passed by reference.
    void arenaAllyLost(int& playerCount) override {
        ++allies;
        ++playerCount;
    }
};

// Rounds to whole frames, because the division can land just under one: 1.0 - kFrame has to give
// 59 frames, not 58. Less than half a frame runs none.
inline void run(engine::World& w, double seconds) {
    for (long i = std::lround(seconds / kFrame); i > 0; --i) w.frame(kFrame);
}

} // namespace fwtest

namespace fwtest {

// Counts the scene events bound to it.
class FwEventCounter : public engine::Component {
public:
    int count = 0;
    void hit() { ++count; }
};

} // namespace fwtest
