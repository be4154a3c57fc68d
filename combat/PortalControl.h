#pragma once
// A portal turret: while the player stands in its firing zone (a trigger box it adds in front
// of it, along its local -z axis) it fires a homing orb from its muzzle every 2 seconds, from a
// pool of two orbs. An attempt with no orb free still starts the 2-second wait.
#include "combat/OrbBrain.h"
#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/sdk/OrbPool.h"

namespace game {

class PortalControl : public engine::Component {
public:
    static constexpr float kShotWait = 2.0f;
    static constexpr int kOrbs = 2;

    // ---- set in the scene
    engine::Template shotPrefab;
    float shotSpeed = 12.0f;
    int portalNumber = 0;

    // ---- working state
    sdk::OrbPool orbPool;
    engine::Ref<engine::Entity> _targetObject;
    engine::Ref<engine::Entity> _pivot;
    float _shotNext = 0.0f;

    // "Portal" for 0 or less, else "Portal" and the number ("Portal2").
    static std::string muzzleName(int portalNumber);

    void onStart() override;
    void onUpdate() override;
    void onTriggerStay(engine::Collider& other) override;
};

} // namespace game
