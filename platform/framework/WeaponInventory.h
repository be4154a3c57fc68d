#pragma once
// The player's weapons: an ordered list of weapon entities, of which the current one is shown
// and the others hidden.
//
// On start, when a mission controller exists (GameLink), the first-weapon index becomes the
// controller's starting weapon and that weapon is marked owned. Then the first weapon is
// selected at once and the owned weapons are counted. Later selections are a timed switch:
// the old weapon is put away at once and the new one comes out switchTime seconds later. While
// the inventory is hidden (a cutscene takes the camera) a switch asked for, or one under way,
// completes at once, so the new weapon is in hand when the inventory comes back.
#include <vector>

#include "platform/engine/Component.h"

namespace framework {

class FPSPlayer;
class Weapon;

class WeaponInventory : public engine::Component {
public:
    std::vector<engine::Ref<engine::Entity>> weaponOrder;
    int firstWeapon = 0;
    int currentWeapon = 0;
    int totalWeapons = 0; // owned weapons at the last recount
    float switchTime = 0.3f;
    engine::Ref<FPSPlayer> player; // default: the FPSPlayer on this entity or a parent

    // Switches to entry n if it holds an owned weapon.
    void selectWeapon(int n);
    // The next owned weapon after the current one, round the list.
    void nextWeapon();
    void recountOwned();

    Weapon* weapon(int index) const;
    Weapon* current() const { return weapon(currentWeapon); }
    engine::Entity* currentObject() const;
    FPSPlayer* fpsPlayer() const;
    bool switching() const { return switching_; }

    void onStart() override;
    void onDeactivate() override;

private:
    engine::Sequence switchTo(int n);
    void show(int n);

    engine::SequenceHandle switch_;
    bool switching_ = false;
    struct Found {
        engine::Ref<engine::Entity> entity; // the entry it was found for
        engine::Ref<Weapon> weapon;
    };
    mutable std::vector<Found> found_; // weapon(i)'s last answer for entry i
};

} // namespace framework
