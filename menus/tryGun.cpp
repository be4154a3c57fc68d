/*
 * Publishes itself through `instance` when created, because tryM4 calls trybutton through that
 * slot.
 */
#include "menus/tryGun.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<tryGun> tryGun::instance;

ENGINE_COMPONENT(tryGun) { reflectTrialStation(t); }

void tryGun::onCreate() { instance.set(this); }

} // namespace game
