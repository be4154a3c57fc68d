#pragma once
// A soldier's gun. A shot is allowed every fireRate seconds of game time; it hits when a draw
// from the world's random source falls below `accuracy` (1 always hits, 0 never). A hit on the
// player takes hit points from the framework player; a hit on a soldier goes through its
// damage receiver with this soldier as attacker, not from the player, not an explosion.
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioSource.h"

namespace framework {

class SoldierAttack : public engine::Component {
public:
    float damage = 10.0f;
    float fireRate = 0.5f; // seconds between shots
    float accuracy = 0.5f;
    float range = 60.0f;
    engine::Ref<engine::Entity> muzzleFlash;
    float flashTime = 0.05f;
    engine::Ref<engine::AudioSource> fireSound;

    bool ready() const;
    // One shot at `target` (a soldier or the player) by `attacker` (the soldier carrying the
    // gun, whom a soldier hit turns on); true when it hit.
    bool shoot(engine::Entity& target, engine::Entity& attacker);
    void hideFlash();

    int shotsFired() const { return shots_; }
    int hits() const { return hits_; }

private:
    double nextShot_ = 0;
    int shots_ = 0, hits_ = 0;
};

} // namespace framework
