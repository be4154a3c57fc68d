#pragma once
// The two rays the player's view casts every frame (the crosshair's and auto-fire's), set for a
// frame benchmark: 0 both off, 1 as shipped (the crosshair's ray; auto-fire switched off),
// 2 both on, with the gun in hand put away so that auto-fire casts its ray without changing the
// fight.
#include "menus/hud/AutoFire.h"
#include "menus/hud/CrosshairColour.h"
#include "platform/engine/World.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace bench {

inline void setViewRays(engine::World& w, int setting) {
    for (auto* c : w.findComponents<game::CrosshairColour>()) c->setEnabled(setting >= 1);
    for (auto* a : w.findComponents<game::AutoFire>()) {
        a->setEnabled(setting >= 1);
        a->autofire = setting >= 2;
        if (setting >= 2)
            if (framework::Weapon* gun = a->pw->current()) gun->owned = false;
    }
}

} // namespace bench
