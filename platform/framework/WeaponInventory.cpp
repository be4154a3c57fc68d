#include "platform/framework/WeaponInventory.h"

#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/GameLink.h"
#include "platform/framework/Weapon.h"

namespace framework {

ENGINE_COMPONENT(WeaponInventory) {
    t.field("weaponOrder", &WeaponInventory::weaponOrder);
    t.field("firstWeapon", &WeaponInventory::firstWeapon);
    t.field("currentWeapon", &WeaponInventory::currentWeapon);
    t.field("totalWeapons", &WeaponInventory::totalWeapons);
    t.field("switchTime", &WeaponInventory::switchTime);
    t.field("player", &WeaponInventory::player);
    t.op("selectWeapon", &WeaponInventory::selectWeapon);
    t.op("nextWeapon", &WeaponInventory::nextWeapon);
    t.op("recountOwned", &WeaponInventory::recountOwned);
}

Weapon* WeaponInventory::weapon(int index) const {
    if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    // Asked many times a frame (the timeline, the input, every hit on a soldier). A weapon found
    // on the entry's entity stays its first while it lives, since components are only appended;
    // the two references compare without resolving the entity.
    if (i < found_.size() && found_[i].entity == weaponOrder[i])
        if (Weapon* w = found_[i].weapon.get()) return w;
    engine::Entity* e = weaponOrder[i].get();
    Weapon* w = e ? e->get<Weapon>() : nullptr;
    if (w) {
        if (found_.size() < weaponOrder.size()) found_.resize(weaponOrder.size());
        found_[i] = {weaponOrder[i], w};
    }
    return w;
}

engine::Entity* WeaponInventory::currentObject() const {
    if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weaponOrder.size())) return nullptr;
    return weaponOrder[static_cast<std::size_t>(currentWeapon)].get();
}

FPSPlayer* WeaponInventory::fpsPlayer() const {
    if (FPSPlayer* p = player.get()) return p;
    return entity().getInParent<FPSPlayer>();
}

void WeaponInventory::onStart() {
    GameLink* link = GameLink::of(world());
    if (link && link->missionControllerPresent()) {
        firstWeapon = link->startingWeaponIndex();
        // Marked before recountOwned() below, so that totalWeapons includes the starting weapon.
        if (Weapon* w = weapon(firstWeapon)) w->owned = true;
    }
    currentWeapon = firstWeapon;
    show(firstWeapon);
    recountOwned();
}

// Hiding ends the switch's sequence at its wait; without this the inventory would stay
// switching, with no weapon out and none to fire, for the rest of the scene.
void WeaponInventory::onDeactivate() {
    if (!switching_) return;
    if (switch_) stopSequence(switch_);
    switch_ = {};
    switching_ = false;
    show(currentWeapon);
}

// An index outside the list hides every weapon.
void WeaponInventory::show(int n) {
    for (std::size_t i = 0; i < weaponOrder.size(); ++i)
        if (engine::Entity* e = weaponOrder[i].get()) e->setActive(static_cast<int>(i) == n);
}

void WeaponInventory::selectWeapon(int n) {
    Weapon* w = weapon(n);
    if (!w || !w->owned) return;
    // A stopped sequence never reaches its own show() and flag reset, so the earlier choice cannot
    // appear late and the flag is cleared here.
    if (switch_) stopSequence(switch_);
    switching_ = false;
    // Hidden (a cutscene has the camera), there is nothing to see of a switch: it is done at once.
    if (!entity().activeInHierarchy()) {
        currentWeapon = n;
        show(n);
        return;
    }
    switch_ = startSequence(switchTo(n));
}

engine::Sequence WeaponInventory::switchTo(int n) {
    switching_ = true;
    // Reselecting the current weapon does not put it away, though the wait still runs.
    if (engine::Entity* old = currentObject(); old && currentWeapon != n) old->setActive(false);
    currentWeapon = n;
    if (switchTime > 0) co_await wait(switchTime);
    show(n);
    switching_ = false;
}

void WeaponInventory::nextWeapon() {
    const int count = static_cast<int>(weaponOrder.size());
    for (int step = 1; step < count; ++step) {
        // With 4 weapons, index 3 and step 1 wrap to 0; adding count keeps a negative
        // currentWeapon from giving a negative index. The loop ends before step reaches count,
        // which would lead back to the current weapon.
        int n = ((currentWeapon + step) % count + count) % count;
        if (Weapon* w = weapon(n); w && w->owned) {
            selectWeapon(n);
            return;
        }
    }
}

void WeaponInventory::recountOwned() {
    totalWeapons = 0;
    for (std::size_t i = 0; i < weaponOrder.size(); ++i)
        if (Weapon* w = weapon(static_cast<int>(i)); w && w->owned) ++totalWeapons;
}

} // namespace framework
