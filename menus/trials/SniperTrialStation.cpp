/*
 * Registers the shared station members as "SniperTry"; on creation the object becomes reachable
 * through its class's own slot.
 */
#include "menus/trials/SniperTrialStation.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<SniperTrialStation> SniperTrialStation::instance;

ENGINE_COMPONENT_AS(SniperTrialStation, "SniperTry") { reflectTrialStation(t); }

void SniperTrialStation::onCreate() { instance.set(this); }

} // namespace game
