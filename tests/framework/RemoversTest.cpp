/*
 * Checks that a body or a dropped gun disappears on the very frame its delay runs out, watching
 * each entity through a Ref that tells whether it still exists.
 */
#include "platform/framework/BodyRemover.h"

#include <gtest/gtest.h>

#include "platform/framework/WeaponPickup.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;
using fwtest::run;

TEST(BodyRemover, DestroysItsEntityItsStayTimeAfterBeingEnabled) {
    engine::World w;
    engine::Entity& corpse = w.createEntity("Corpse");
    engine::Ref<engine::Entity> ref(&corpse);
    BodyRemover& remover = corpse.add<BodyRemover>();
    remover.setEnabled(false);
    run(w, 5);
    EXPECT_TRUE(ref.alive()) << "disabled: the body stays";

    remover.setEnabled(true);
    remover.bodyStayTime = 3;
    // One frame short of 3 s the body is still there, so the 5 s spent disabled did not count
    // toward its stay.
    run(w, 3 - fwtest::kFrame);
    EXPECT_TRUE(ref.alive());
    run(w, fwtest::kFrame);
    EXPECT_FALSE(ref.alive());
}

TEST(WeaponPickup, IsRemovedAfterItsDelay) {
    engine::World w;
    engine::Entity& gun = w.createEntity("DroppedGun");
    engine::Ref<engine::Entity> ref(&gun);
    gun.add<WeaponPickup>().removeAfter(2);
    run(w, 2 - fwtest::kFrame);
    EXPECT_TRUE(ref.alive());
    run(w, fwtest::kFrame);
    EXPECT_FALSE(ref.alive());
}

} // namespace
