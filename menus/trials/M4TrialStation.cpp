/*
 * Registers the shared station members as "tryGun" and fills this station's own instance slot on
 * creation.
 */
#include "menus/trials/M4TrialStation.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<M4TrialStation> M4TrialStation::instance;

ENGINE_COMPONENT_AS(M4TrialStation, "tryGun") { reflectTrialStation(t); }

void M4TrialStation::onCreate() { instance.set(this); }

} // namespace game
