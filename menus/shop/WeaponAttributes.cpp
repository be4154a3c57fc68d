/*
 * Registers the gun record's fields by name so a scene can fill the shop's list; a changed name no
 * longer matches the scene's data.
 */
#include "menus/shop/WeaponAttributes.h"

#include "platform/engine/Entity.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_RECORD(WeaponAttributes) {
    t.field("player", &WeaponAttributes::player);
    t.field("Accuracy", &WeaponAttributes::Accuracy);
    t.field("Damage", &WeaponAttributes::Damage);
    t.field("Firerate", &WeaponAttributes::Firerate);
    t.field("Range", &WeaponAttributes::Range);
    t.field("price", &WeaponAttributes::price);
    t.field("Locked", &WeaponAttributes::Locked);
}

} // namespace game
