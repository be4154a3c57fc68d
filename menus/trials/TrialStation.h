#pragma once
// What the three weapon trial stations (M4TrialStation, SniperTrialStation, ScarLTrialStation) share: a trigger volume in
// a map that shows GunTryPanel while the player stands in it and hides it when the player
// leaves (or its collider leaves the physics world inside, exit or no exit). The panel's try button goes to the mission controller's trial operation, which calls
// trybutton through the station's class-wide instance slot: the station's gun (inventory entry
// `weaponnumber`) is owned and taken up for the rest of the scene, and the station goes away.
// Nothing is stored, so the next load of the scene has the gun only if it was bought.
#include "platform/engine/Component.h"

namespace framework {
class Weapon;
class WeaponInventory;
} // namespace framework

namespace game {

class TrialStation : public engine::Component {
public:
    int weaponnumber = 0;
    engine::Ref<framework::WeaponInventory> PlayerWep;
    engine::Ref<framework::Weapon> WeaponBehav;
    engine::Ref<engine::Entity> GunTryPanel;

    void trybutton();

    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onUpdate() override;

private:
    engine::Ref<engine::Collider> player_; // the player's collider that shows the panel
};

// The fields and operation every station registers, with its own instance slot.
template <class C> void reflectTrialStation(engine::TypeBuilder<C>& t) {
    t.slot(C::instance);
    t.field("weaponnumber", &C::weaponnumber);
    t.field("PlayerWep", &C::PlayerWep);
    t.field("WeaponBehav", &C::WeaponBehav);
    t.field("GunTryPanel", &C::GunTryPanel);
    t.op("trybutton", &C::trybutton);
}

} // namespace game
