#pragma once
// A barrel, a gas tank: it takes damage from hits and, the first time its hit points reach 0,
// detonates. A detonation damages every living damage receiver, the player and every other
// explosive whose distance from the centre is below `radius`, as explosion hits, with
// `damage` falling off linearly to 0 at the radius; then the object is destroyed.
#include <string>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"

namespace framework {

class ExplosiveObject : public engine::Component {
public:
    float hitPoints = 50.0f;
    float radius = 6.0f;
    float damage = 200.0f;
    std::string explosionSound;
    engine::Template explosionEffect; // spawned at the centre

    // Scene and set-piece damage (not from the player).
    void ApplyDamage(float amount);
    // `byPlayer`: the player's weapon caused it, so a kill by the blast counts as the player's.
    void takeDamage(float amount, bool byPlayer);
    void detonate();
    bool detonated() const { return detonated_; }

private:
    bool detonated_ = false;
    bool byPlayer_ = false;
};

} // namespace framework
