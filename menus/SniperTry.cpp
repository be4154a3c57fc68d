/*
 * Puts this station in its own class-wide slot on creation; its behaviour comes from TrialStation.
 */
#include "menus/SniperTry.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<SniperTry> SniperTry::instance;

ENGINE_COMPONENT(SniperTry) { reflectTrialStation(t); }

void SniperTry::onCreate() { instance.set(this); }

} // namespace game
