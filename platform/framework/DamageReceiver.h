#pragma once
// What the framework hits. The game's soldier damage component implements it; weapons,
// hit-location zones, soldier shots, arrows and explosions deliver every hit through
// ApplyDamage, and the soldier AI asks it whether a soldier still lives.
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace engine {
class Rigidbody;
}

namespace framework {

class DamageReceiver : public engine::Component {
public:
    // One hit. `isPlayer`: the player caused it; `isExplosion`: an explosion did. Zones pass
    // their own rigid body and force; the player's weapon hitting the receiver directly passes
    // no body and 0.
    virtual void ApplyDamage(float damage, glm::vec3 attackDir, glm::vec3 attackerPos, engine::Entity* attacker,
                             bool isPlayer, bool isExplosion, engine::Rigidbody* hitBody, float bodyForce) = 0;
    virtual float remainingHitPoints() const = 0;
    bool alive() const { return remainingHitPoints() > 0; }
};

} // namespace framework
