#pragma once
// The health-kit button. The kits are the stored "Health" count; a press with a kit left and
// the player below 200 hit points refills them to 200, shows the syringe in place of the gun
// for 5 s (its sound 1.5 s in) and stores one kit less. Otherwise a press does nothing.
#include "platform/engine/Component.h"
#include "platform/engine/ui/Text.h"

namespace framework {
class FPSPlayer;
class WeaponInventory;
} // namespace framework

namespace game {

class Health : public engine::Component {
public:
    static constexpr float kFullHitPoints = 200.0f;
    static constexpr float kSoundAfter = 1.5f;
    static constexpr float kSyringeTime = 5.0f;

    engine::Ref<framework::WeaponInventory> PW;
    engine::Ref<framework::FPSPlayer> health;
    engine::Ref<engine::Entity> Syringe;
    int TotalKits = 0;
    engine::Ref<engine::Text> Kits;

    void PowerSyringe();
    void audio();         // delayed call
    void Weaponrestore(); // delayed call

    void onStart() override;

private:
    void showKits();
};

} // namespace game
