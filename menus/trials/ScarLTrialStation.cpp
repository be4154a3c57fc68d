/*
 * Registers the shared station members as "TryScarl"; creation publishes the object in a slot
 * separate from the other stations'.
 */
#include "menus/trials/ScarLTrialStation.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<ScarLTrialStation> ScarLTrialStation::instance;

ENGINE_COMPONENT_AS(ScarLTrialStation, "TryScarl") { reflectTrialStation(t); }

void ScarLTrialStation::onCreate() { instance.set(this); }

} // namespace game
