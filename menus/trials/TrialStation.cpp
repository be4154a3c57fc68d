#include "menus/trials/TrialStation.h"

#include "platform/engine/physics/Collider.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

void TrialStation::onTriggerStay(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    player_ = &other;
    GunTryPanel->setActive(true);
}

void TrialStation::onTriggerExit(engine::Collider& other) {
    // A station that has handed out its gun is gone: the exit its own hiding causes is not the
    // player walking away.
    if (!entity().activeInHierarchy()) return;
    if (other.entity().tag() != "Player") return;
    player_ = nullptr;
    GunTryPanel->setActive(false);
}

// The player's collider left the world inside (the player deactivated, destroyed): its exit may
// never come, and the panel goes as if it had.
void TrialStation::onUpdate() {
    if (!player_ || player_->inWorld()) return;
    player_ = nullptr;
    GunTryPanel->setActive(false);
}

void TrialStation::trybutton() {
    framework::WeaponInventory& inventory = *PlayerWep;
    engine::Entity& gun = *inventory.weaponOrder.at(static_cast<std::size_t>(weaponnumber));
    framework::Weapon* weapon = gun.get<framework::Weapon>();
    if (!weapon) throw engine::MissingReference("inventory entry " + std::to_string(weaponnumber) + " holds no weapon");
    WeaponBehav = weapon;
    weapon->owned = true;
    weapon->weaponNumber = weaponnumber;
    inventory.selectWeapon(weaponnumber);
    inventory.recountOwned();
    entity().setActive(false);
}

} // namespace game
