#pragma once
// A portal's homing orb: shot from the portal's muzzle, it flies forward and curves after its
// target until it touches "Player" or "WorldPrefab"; then it hides and goes back to its
// portal's pool. A hidden orb does not move (its target stays stored). A frame that moves it
// farther than its size sweeps the way, so a hitch cannot carry it through the player.
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace game {

class PortalControl;

class OrbBrain : public engine::Component {
public:
    engine::Ref<PortalControl> shootScript;
    engine::Ref<engine::Entity> targetTransform;
    float speed = 0.0f;

    void Shoot(const glm::vec3& istartpos, engine::Entity& itargettransform, float ispeed);

    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    static bool isTarget(const engine::Collider& other);
    bool sweptIntoTarget(const glm::vec3& from, const glm::vec3& step);
    void hitTarget();
};

} // namespace game
