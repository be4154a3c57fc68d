#pragma once
// The player's controls, read from the world's input each frame: "Horizontal" / "Vertical"
// walk, the fire button fires the current weapon while held, the aim button aims through the
// sights while held, the crouch key toggles crouching (crouchHold keeps the player crouched),
// the switch key takes the next owned weapon and the melee key swings. A dead player's
// controls do nothing.
#include <string>

#include "platform/engine/Component.h"

namespace framework {

class FPSPlayer;
class IronSights;
class PlayerWalker;
class WeaponInventory;

class PlayerInput : public engine::Component {
public:
    bool crouchHold = false;
    std::string fireButton = "mouse 0";
    std::string aimButton = "mouse 1";
    std::string crouchKey = "c";
    std::string switchKey = "q";
    std::string meleeKey = "f";
    // Each defaults to the one on this entity or its children.
    engine::Ref<PlayerWalker> walker;
    engine::Ref<WeaponInventory> inventory;
    engine::Ref<IronSights> sights;

    void onUpdate() override;

private:
    // The defaults as found, kept while they stay in place: the search is not made every frame.
    engine::Ref<PlayerWalker> foundWalker_;
    engine::Ref<WeaponInventory> foundInventory_;
    engine::Ref<IronSights> foundSights_;
    engine::Ref<FPSPlayer> foundPlayer_;
};

} // namespace framework
