/*
 * Fills a slot of its own on creation, separate from the other stations', and takes its behaviour
 * from TrialStation.
 */
#include "menus/TryScarl.h"

#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

engine::InstanceSlot<TryScarl> TryScarl::instance;

ENGINE_COMPONENT(TryScarl) { reflectTrialStation(t); }

void TryScarl::onCreate() { instance.set(this); }

} // namespace game
