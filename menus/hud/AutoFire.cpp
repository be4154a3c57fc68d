/*
 * Follows the ray's hit from the collider to its zone, the zone's owner and the AI at or above
 * that owner. The current weapon fires only when the whole chain is there and ends in the enemy
 * faction; a missing link ends the frame without a shot.
 */
#include "menus/hud/AutoFire.h"

#include "platform/framework/DamageReceiver.h"
#include "platform/framework/HitLocation.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "platform/framework/soldier/AI.h"

namespace game {

ENGINE_COMPONENT_AS(AutoFire, "autoshot") {
    t.field("pw", &AutoFire::pw);
    t.field("autofire", &AutoFire::autofire);
    t.op("Auto", &AutoFire::Auto);
}

void AutoFire::Auto() { autofire = !autofire; }

void AutoFire::onUpdate() {
    if (!autofire) return;
    if (!world().physics().raycast(transform().position(), transform().forward(), hit_)) return;
    engine::Entity* e = hit_.entity();
    if (!e || e->tag() != "Flesh") return;
    const framework::HitLocation* zone = e->get<framework::HitLocation>();
    const framework::DamageReceiver* soldier = zone ? zone->owner() : nullptr;
    const framework::AI* ai = soldier ? soldier->entity().getInParent<framework::AI>() : nullptr;
    if (!ai || ai->factionNum != kEnemyFaction) return;
    framework::WeaponInventory& inventory = *pw;
    // Called on each frame the target stays in line; nothing here spaces the shots.
    if (framework::Weapon* w = inventory.weapon(inventory.currentWeapon)) w->fire();
}

} // namespace game
