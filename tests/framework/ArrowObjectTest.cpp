/*
 * Shoots an arrow at a soldier's head zone and follows it from flight to impact to release: the
 * damage is reported to the soldier, the arrow hangs on the struck entity, and release() turns it
 * back into a loose, falling body.
 */
#include "platform/framework/ArrowObject.h"

#include <gtest/gtest.h>

#include "platform/framework/HitLocation.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using namespace framework;

TEST(ArrowObject, StrikesAZoneSticksAndFallsWhenReleased) {
    engine::World w;
    engine::Entity& soldier = w.createEntity("Soldier");
    soldier.transform().setLocalPosition({0, 0, 10});
    fwtest::FwTestReceiver& body = soldier.add<fwtest::FwTestReceiver>();
    engine::Entity& head = w.createEntity("Head", &soldier);
    head.transform().setLocalPosition({0, 1, 0});
    head.add<engine::BoxCollider>();
    engine::Rigidbody& headBody = head.add<engine::Rigidbody>();
    headBody.isKinematic = true;
    head.add<HitLocation>().force = 2;

    engine::Entity& arrowObj = w.createEntity("Arrow");
    arrowObj.transform().setLocalPosition({0, 1, 0});
    engine::Rigidbody& rb = arrowObj.add<engine::Rigidbody>();
    rb.useGravity = false;
    engine::BoxCollider& box = arrowObj.add<engine::BoxCollider>();
    box.size = {0.05f, 0.05f, 0.5f};
    ArrowObject& arrow = arrowObj.add<ArrowObject>();
    arrow.damage = 35;
    w.frame(fwtest::kFrame);
    arrow.launch({0, 0, 30});
    fwtest::run(w, 1);

    ASSERT_EQ(body.hits.size(), 1u);
    EXPECT_FLOAT_EQ(body.hits[0].damage, 35.0f);
    // The receiver sits on the soldier, yet the reported body is the head's, and the force of 2
    // comes from the head's HitLocation.
    EXPECT_EQ(body.hits[0].hitBody, &headBody);
    EXPECT_FLOAT_EQ(body.hits[0].bodyForce, 2.0f);
    EXPECT_TRUE(arrow.stuck());
    EXPECT_EQ(arrowObj.parent(), &head);
    EXPECT_TRUE(rb.isKinematic);
    // The head's centre is at z = 10, so 9.5 is half a unit in front of it.
    EXPECT_NEAR(arrowObj.transform().position().z, 9.5f, 0.05f) << "it stops on the surface";

    arrow.release();
    EXPECT_EQ(arrowObj.parent(), nullptr);
    EXPECT_FALSE(rb.isKinematic);
    EXPECT_FALSE(box.isTrigger);
    EXPECT_EQ(arrowObj.tag(), "Usable");
    EXPECT_TRUE(arrow.falling);
}

} // namespace
