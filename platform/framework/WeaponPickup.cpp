/*
 * Removes a pickup's whole entity from the world, at once or after a delay.
 */
#include "platform/framework/WeaponPickup.h"

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(WeaponPickup) {
    t.field("weaponNumber", &WeaponPickup::weaponNumber);
    t.op("removeAfter", &WeaponPickup::removeAfter);
    t.op("remove", &WeaponPickup::remove);
}

void WeaponPickup::removeAfter(float seconds) {
    // A repeated call restarts the countdown; otherwise the earlier, pending removal would still
    // run.
    cancelCalls("remove");
    callLater(&WeaponPickup::remove, seconds);
}

void WeaponPickup::remove() { entity().destroy(); }

} // namespace framework
