#include "platform/framework/PlayerInput.h"

#include "platform/engine/Input.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/IronSights.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace framework {

ENGINE_COMPONENT(PlayerInput) {
    t.field("crouchHold", &PlayerInput::crouchHold);
    t.field("fireButton", &PlayerInput::fireButton);
    t.field("aimButton", &PlayerInput::aimButton);
    t.field("crouchKey", &PlayerInput::crouchKey);
    t.field("switchKey", &PlayerInput::switchKey);
    t.field("meleeKey", &PlayerInput::meleeKey);
    t.field("walker", &PlayerInput::walker);
    t.field("inventory", &PlayerInput::inventory);
    t.field("sights", &PlayerInput::sights);
}

void PlayerInput::onUpdate() {
    PlayerWalker* walk = walker ? walker.get() : entity().getInChildren<PlayerWalker>(true);
    WeaponInventory* inv = inventory ? inventory.get() : entity().getInChildren<WeaponInventory>(true);
    IronSights* aim = sights ? sights.get() : entity().getInChildren<IronSights>(true);
    FPSPlayer* player = entity().getInParent<FPSPlayer>();
    const bool dead = player && player->dead();
    engine::Input& in = engine::inputOf(world());

    if (walk) {
        walk->moveInput = dead ? glm::vec2(0.0f) : glm::vec2(in.axis("Horizontal"), in.axis("Vertical"));
        if (crouchHold)
            walk->crouched = true;
        else if (!dead && in.keyDown(crouchKey))
            walk->crouched = !walk->crouched;
    }
    if (aim) aim->setAiming(!dead && in.key(aimButton));
    if (dead || !inv) return;
    if (in.keyDown(switchKey)) inv->nextWeapon();
    Weapon* w = inv->switching() ? nullptr : inv->current();
    if (!w) return;
    if (in.keyDown(meleeKey)) w->melee();
    if (in.key(fireButton)) w->fire();
}

} // namespace framework
