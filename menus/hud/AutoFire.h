#pragma once
// Auto-fire: while switched on (Auto, the HUD's auto-fire button, flips it), one ray per frame
// from this object along its forward direction; when it meets a body (a collider tagged
// "Flesh") whose hit-location zone belongs to a soldier of faction 2, the current weapon fires.
// The player's own side (faction 1) is never fired at.
#include "platform/engine/Component.h"
#include "platform/engine/physics/Physics.h"

namespace framework {
class WeaponInventory;
}

namespace game {

class AutoFire : public engine::Component {
public:
    static constexpr int kEnemyFaction = 2;

    engine::Ref<framework::WeaponInventory> pw;
    bool autofire = false;

    void Auto();

    void onUpdate() override;

private:
    engine::RaycastHit hit_;
};

} // namespace game
