/*
 * Covers how a weapon list chooses its starting entry, switches between owned weapons, and keeps
 * up when it is hidden or its entries change. The fixture hangs six guns under one root, owns the
 * first two and names entry 1 as the scene's choice. The tests run a frame first, because the
 * starting weapon is settled then; what should influence it has to be set before. A switch has two
 * stages: the selected index changes at once, while the gun appears after switchTime.
 */
#include "platform/framework/WeaponInventory.h"

#include <gtest/gtest.h>

#include "platform/framework/Weapon.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::run;

struct Inventory : ::testing::Test {
    // Declared before the world so that it is destroyed after it. The world is given this object's
    // address as a service, which must stay valid for the world's whole life.
    fwtest::TestLink link;
    engine::World w;
    engine::Entity& root = w.createEntity("Weapons");
    WeaponInventory& inv = root.add<WeaponInventory>();
    std::vector<Weapon*> guns;

    Inventory() {
        for (int i = 0; i < 6; ++i) {
            engine::Entity& e = w.createEntity("Gun" + std::to_string(i), &root);
            guns.push_back(&e.add<Weapon>());
            inv.weaponOrder.emplace_back(&e);
        }
        guns[0]->owned = guns[1]->owned = true;
        inv.firstWeapon = 1;
    }
    // Checks all six guns, so a second gun left visible fails as surely as the right one missing.
    void expectShown(int n) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(guns[static_cast<std::size_t>(i)]->entity().activeSelf(), i == n) << "gun " << i;
    }
};

struct StartCase {
    const char* name;
    bool linked, controller;
    int startIndex;
    // Two guns are owned from the start, so expectOwned is 2, or 3 when the mission hands out one
    // that was not owned.
    int expectFirst, expectOwned;
};

class StartingWeapon : public Inventory, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartingWeapon, ComesFromTheMissionControllerWhenOneExists) {
    const StartCase& c = GetParam();
    // The link is filled in and registered before the first frame, in which the inventory asks for
    // its starting weapon.
    link.controller = c.controller;
    link.startIndex = c.startIndex;
    if (c.linked) w.addService(&link);
    w.frame(fwtest::kFrame);
    EXPECT_EQ(inv.firstWeapon, c.expectFirst);
    EXPECT_EQ(inv.currentWeapon, c.expectFirst);
    EXPECT_TRUE(guns[static_cast<std::size_t>(c.expectFirst)]->owned);
    expectShown(c.expectFirst);
    EXPECT_EQ(inv.totalWeapons, c.expectOwned);
}

// The first two rows offer index 4, but without a link or a controller it is ignored: entry 1
// stays and two are owned. In the third row entry 4 is taken and becomes owned, which makes three.
// In the fourth, entry 0 was owned already, so the count stays at two.
INSTANTIATE_TEST_SUITE_P(Links, StartingWeapon,
                         ::testing::Values(StartCase{"NoLinkKeepsTheScenesChoice", false, false, 4, 1, 2},
                                           StartCase{"NoControllerInTheScene", true, false, 4, 1, 2},
                                           StartCase{"OwnedEvenIfNotBought", true, true, 4, 4, 3},
                                           StartCase{"AlreadyOwned", true, true, 0, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Inventory, SelectingSwitchesToOwnedWeaponsOnly) {
    w.frame(fwtest::kFrame);
    inv.selectWeapon(3);
    EXPECT_EQ(inv.currentWeapon, 1) << "not owned";
    inv.selectWeapon(9);
    EXPECT_EQ(inv.currentWeapon, 1) << "no such entry";

    guns[3]->owned = true;
    // During the switch neither gun is active: the old one goes at once and the new one appears
    // only after switchTime. currentWeapon already names the new entry in between.
    inv.selectWeapon(3);
    EXPECT_EQ(inv.currentWeapon, 3);
    EXPECT_FALSE(guns[1]->entity().activeSelf()) << "put away at once";
    EXPECT_FALSE(guns[3]->entity().activeSelf()) << "still coming out";
    run(w, inv.switchTime);
    expectShown(3);
    // Setting the owned flag by hand is followed by a recount, which finds entries 0, 1 and 3.
    inv.recountOwned();
    EXPECT_EQ(inv.totalWeapons, 3);

    inv.nextWeapon(); // skips the unowned 4 and 5, round to 0
    run(w, inv.switchTime);
    EXPECT_EQ(inv.currentWeapon, 0);
    expectShown(0);
}

TEST_F(Inventory, WithTheWeaponsHiddenASwitchCompletesAtOnce) {
    w.frame(fwtest::kFrame);
    inv.selectWeapon(0);
    ASSERT_TRUE(inv.switching());
    root.setActive(false); // a cutscene puts the weapons away mid-switch
    run(w, inv.switchTime * 2);
    EXPECT_FALSE(inv.switching());
    EXPECT_EQ(inv.currentWeapon, 0);
    root.setActive(true);
    // No frame runs between showing the root and this check, so the switch must have been finished
    // while the weapons were hidden.
    expectShown(0);
    EXPECT_EQ(inv.current(), guns[0]);

    // Asked for while hidden: taken at once, in hand when the weapons come back.
    root.setActive(false);
    // No time passes before the checks, so selectWeapon itself has to complete the switch when the
    // weapons are hidden.
    inv.selectWeapon(1);
    EXPECT_EQ(inv.currentWeapon, 1);
    EXPECT_FALSE(inv.switching());
    root.setActive(true);
    expectShown(1);
}

// The list and the weapons on its entities change under a running inventory (pickups, shop,
// trials): each entry's answer follows them.
TEST_F(Inventory, EntriesFollowTheListAndTheirEntities) {
    w.frame(fwtest::kFrame);
    EXPECT_EQ(inv.weapon(2), guns[2]);
    engine::Entity& four = guns[4]->entity();
    inv.weaponOrder[2] = &four;
    EXPECT_EQ(inv.weapon(2), guns[4]) << "entry pointed elsewhere";

    // Only the weapon component goes, while its entity lives on. The entry has to give null in
    // between and then find the new weapon on the same entity, though the list itself is not
    // touched.
    w.destroyLater(*guns[4]);
    w.frame(fwtest::kFrame);
    EXPECT_EQ(inv.weapon(2), nullptr) << "its weapon destroyed";
    Weapon& fresh = four.add<Weapon>();
    EXPECT_EQ(inv.weapon(2), &fresh);

    engine::Entity& bare = w.createEntity("Bare", &root);
    inv.weaponOrder.emplace_back(&bare);
    EXPECT_EQ(inv.weapon(6), nullptr) << "no weapon on it";
    // The weapon arrives after the entry was made and already asked for once, so an earlier answer
    // of null must not stick.
    Weapon& late = bare.add<Weapon>();
    EXPECT_EQ(inv.weapon(6), &late);
    bare.destroy();
    w.frame(fwtest::kFrame);
    EXPECT_EQ(inv.weapon(6), nullptr) << "its entity destroyed";
}

} // namespace
