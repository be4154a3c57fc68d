/*
 * Translates each frame's input into calls on the walker, the sights and the current weapon. The
 * components it drives are either set explicitly or searched for and remembered. Death is checked
 * once per frame, and movement and aiming are actively released before the early return.
 */
#include "platform/framework/PlayerInput.h"

#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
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

namespace {
// Reuses the remembered component while it is still on this entity or below it. One that was
// destroyed or moved elsewhere is searched for again, and so is one that was never found.
template <class T> T* inChildren(engine::Entity& self, engine::Ref<T>& found) {
    if (T* c = found.get(); c && (&c->entity() == &self || self.isAncestorOf(c->entity()))) return c;
    T* c = self.getInChildren<T>(true);
    found = c;
    return c;
}

template <class T> T* inParents(engine::Entity& self, engine::Ref<T>& found) {
    if (T* c = found.get(); c && (&c->entity() == &self || c->entity().isAncestorOf(self))) return c;
    T* c = self.getInParent<T>();
    found = c;
    return c;
}
} // namespace

void PlayerInput::onUpdate() {
    PlayerWalker* walk = walker ? walker.get() : inChildren(entity(), foundWalker_);
    WeaponInventory* inv = inventory ? inventory.get() : inChildren(entity(), foundInventory_);
    IronSights* aim = sights ? sights.get() : inChildren(entity(), foundSights_);
    FPSPlayer* player = inParents(entity(), foundPlayer_);
    const bool dead = player && player->dead();
    engine::Input& in = engine::inputOf(world());

    if (walk) {
        // Zero has to be written on death, since the walker keeps its last moveInput and would go
        // on walking.
        walk->moveInput = dead ? glm::vec2(0.0f) : glm::vec2(in.axis("Horizontal"), in.axis("Vertical"));
        if (crouchHold) walk->crouched = true;
        else if (!dead && in.keyDown(crouchKey)) walk->crouched = !walk->crouched;
    }
    if (aim) aim->setAiming(!dead && in.key(aimButton));
    if (dead || !inv) return;
    if (in.keyDown(switchKey)) inv->nextWeapon();
    // Looked up after the switch key, so a switch begun this frame counts too.
    Weapon* w = inv->switching() ? nullptr : inv->current();
    if (!w) return;
    // Melee goes first: when both are pressed in one frame, the swing starts and fire() then
    // refuses.
    if (in.keyDown(meleeKey)) w->melee();
    if (in.key(fireButton)) w->fire();
}

} // namespace framework
