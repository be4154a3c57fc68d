#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine {
namespace {

constexpr double kStep = 0.02;

BoxCollider& addBox(World& w, const std::string& name, glm::vec3 at, glm::vec3 size) {
    Entity& e = w.createEntity(name);
    e.transform().setLocalPosition(at);
    auto& b = e.add<BoxCollider>();
    b.size = size;
    return b;
}

// A floor whose top is at y = 0.
BoxCollider& addFloor(World& w, float y = 0.0f) { return addBox(w, "Floor", {0, y - 0.5f, 0}, {40, 1, 40}); }

Rigidbody& addCrate(World& w, glm::vec3 at, const std::string& name = "Crate") {
    return addBox(w, name, at, glm::vec3(1.0f)).entity().add<Rigidbody>();
}

void run(World& w, int frames) {
    for (int i = 0; i < frames; ++i) w.frame(kStep);
}

TEST(PhysicsBodies, AKinematicBodyTurnedPhysicalFallsAndLands) {
    World w;
    addFloor(w);
    Rigidbody& rb = addCrate(w, {0, 3, 0});
    rb.isKinematic = true;
    Rigidbody& floating = addCrate(w, {5, 3, 0}, "Floating");
    floating.useGravity = false;
    Transform& t = rb.entity().transform();
    run(w, 50);
    EXPECT_EQ(t.localPosition().y, 3.0f);
    rb.isKinematic = false;
    run(w, 10);
    EXPECT_EQ(floating.entity().transform().localPosition().y, 3.0f);
    EXPECT_LT(t.localPosition().y, 2.9f);
    EXPECT_LT(rb.velocity.y, -1.0f);
    run(w, 150);
    EXPECT_NEAR(t.localPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb.velocity.y, 0.0f, 0.05f);
    // Kinematic again: it follows its transform and no longer falls.
    rb.isKinematic = true;
    t.setLocalPosition({4, 6, 0});
    run(w, 20);
    EXPECT_EQ(t.localPosition(), glm::vec3(4, 6, 0));
}

TEST(PhysicsBodies, ImpulsesForcesAndTeleports) {
    World w;
    w.physics().setGravity(glm::vec3(0.0f));
    Rigidbody& rb = addCrate(w, {0, 0, 0});
    rb.mass = 2.0f;
    rb.addImpulse({2, 0, 0}); // 1 unit per second
    run(w, 50);
    EXPECT_NEAR(rb.entity().transform().localPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity.x, 1.0f, 1e-4f);
    rb.addForce({0, 20, 0}); // for one step: +0.2 per second
    run(w, 1);
    EXPECT_NEAR(rb.velocity.y, 0.2f, 1e-4f);
    rb.entity().transform().setLocalPosition({10, 0, 0}); // a teleport keeps the velocity
    run(w, 1);
    EXPECT_NEAR(rb.entity().transform().localPosition().x, 10.02f, 1e-4f);
    EXPECT_NEAR(rb.velocity.x, 1.0f, 1e-4f);

    Rigidbody& still = addCrate(w, {0, 5, 0}, "Still");
    still.isKinematic = true;
    still.addImpulse({5, 0, 0});
    still.addForce({5, 0, 0});
    run(w, 10);
    EXPECT_EQ(still.entity().transform().localPosition(), glm::vec3(0, 5, 0));
}

TEST(PhysicsBodies, ABodyIsShapedByItsCollidersAndChildren) {
    // A box with a sphere hanging 1.5 below it, on a child: it lands on the sphere.
    World w;
    addFloor(w);
    Entity& body = w.createEntity("Body");
    body.transform().setLocalPosition({0, 5, 0});
    body.add<BoxCollider>();
    Entity& foot = w.createEntity("Foot", &body);
    foot.transform().setLocalPosition({0, -1.5f, 0});
    foot.add<SphereCollider>();
    Rigidbody& rb = body.add<Rigidbody>();
    rb.freezeRotation = true;
    run(w, 150);
    EXPECT_NEAR(body.transform().localPosition().y, 2.0f, 0.02f);
    EXPECT_EQ(foot.get<SphereCollider>()->attachedRigidbody(), &rb);
    RaycastHit hit;
    ASSERT_TRUE(w.physics().raycast({3, 0.5f, 0}, {-1, 0, 0}, hit));
    EXPECT_EQ(hit.entity(), &foot);
}

TEST(PhysicsBodies, IgnoredPairsPassThroughEachOther) {
    World w;
    BoxCollider& upper = addFloor(w);
    addFloor(w, -5.0f);
    Rigidbody& ghost = addCrate(w, {-2, 1, 0}, "Ghost");
    Rigidbody& crate = addCrate(w, {2, 1, 0});
    w.physics().ignoreCollision(*ghost.entity().get<BoxCollider>(), upper);
    EXPECT_TRUE(w.physics().collisionIgnored(upper, *ghost.entity().get<BoxCollider>()));
    run(w, 150);
    EXPECT_NEAR(ghost.entity().transform().localPosition().y, -4.5f, 0.02f);
    EXPECT_NEAR(crate.entity().transform().localPosition().y, 0.5f, 0.02f);

    // A controller walks through an ignored wall and is stopped by the other.
    BoxCollider& wallA = addBox(w, "WallA", {3, -3, 0}, {1, 4, 10});
    addBox(w, "WallB", {6, -3, 0}, {1, 4, 10});
    Entity& walker = w.createEntity("Walker");
    walker.transform().setLocalPosition({0, -4, 0});
    auto& cc = walker.add<CharacterController>();
    w.physics().ignoreCollision(cc, wallA);
    for (int i = 0; i < 80; ++i) cc.move({0.1f, -0.01f, 0});
    EXPECT_NEAR(walker.transform().localPosition().x, 5.0f, 1e-3f);

    // Undone: the ghost crate, lifted, lands on the upper floor again.
    w.physics().ignoreCollision(*ghost.entity().get<BoxCollider>(), upper, false);
    ghost.entity().transform().setLocalPosition({-2, 1, 0});
    ghost.velocity = glm::vec3(0.0f);
    run(w, 150);
    EXPECT_NEAR(ghost.entity().transform().localPosition().y, 0.5f, 0.02f);
}

// Bodies whose colliders all ignore each other, as the parts of one corpse do: they pass
// through each other, come to rest and fall asleep each on its own, a still-sliding one is never
// frozen with its resting neighbour, and once no longer ignored they collide again.
TEST(PhysicsBodies, BodiesThatIgnoreEachOtherRestApartAndCollideOnceNoLongerIgnored) {
    World w;
    addFloor(w);
    Rigidbody& still = addCrate(w, {0, 0.5f, 0}, "Still");
    Rigidbody& slider = addCrate(w, {-0.3f, 0.5f, 0.2f}, "Slider"); // overlapping it
    Collider& a = *still.entity().get<BoxCollider>();
    Collider& b = *slider.entity().get<BoxCollider>();
    w.physics().ignoreCollision(a, b);
    bool stillSlept = false;
    for (int i = 0; i < 100; ++i) {
        slider.velocity = {0.3f, 0, 0}; // kept sliding, through the other all along
        run(w, 1);
        ASSERT_FALSE(slider.isSleeping()) << "step " << i;
        stillSlept = stillSlept || still.isSleeping();
    }
    EXPECT_TRUE(stillSlept) << "the resting one sleeps while the other slides";
    EXPECT_GT(slider.entity().transform().localPosition().x, 0.15f) << "it slid through the other";
    EXPECT_NEAR(still.entity().transform().localPosition().x, 0.0f, 1e-3f);

    // No longer ignored, one dropped onto the other lands on it.
    w.physics().ignoreCollision(a, b, false);
    slider.entity().transform().setLocalPosition({0, 3, 0});
    slider.velocity = glm::vec3(0.0f);
    run(w, 150);
    EXPECT_NEAR(slider.entity().transform().localPosition().y, 1.5f, 0.02f);
    EXPECT_NEAR(still.entity().transform().localPosition().y, 0.5f, 0.02f);
}

// A kinematic body is always awake; a sleeping body it runs into wakes and is pushed, and one
// it merely passes (an ignored pair) stays where it lies.
TEST(PhysicsBodies, AKinematicBodyWakesAndPushesASleepingOne) {
    World w;
    addFloor(w);
    Rigidbody& resting = addCrate(w, {0, 0.5f, 0}, "Resting");
    Rigidbody& ignored = addCrate(w, {0, 0.5f, 4}, "Ignored");
    Rigidbody& pusher = addCrate(w, {-3, 0.5f, 0}, "Pusher");
    pusher.isKinematic = true;
    Entity& sweeper = addBox(w, "Sweeper", {-3, 0.5f, 4}, glm::vec3(1.0f)).entity();
    sweeper.add<Rigidbody>().isKinematic = true;
    w.physics().ignoreCollision(*ignored.entity().get<BoxCollider>(), *sweeper.get<BoxCollider>());
    run(w, 100);
    ASSERT_TRUE(resting.isSleeping());
    ASSERT_TRUE(ignored.isSleeping());
    for (int i = 0; i < 100; ++i) {
        pusher.entity().transform().setLocalPosition(pusher.entity().transform().localPosition() +
                                                     glm::vec3(0.04f, 0, 0));
        sweeper.transform().setLocalPosition(sweeper.transform().localPosition() + glm::vec3(0.04f, 0, 0));
        run(w, 1);
    }
    EXPECT_GT(resting.entity().transform().localPosition().x, 0.5f) << "woken and pushed";
    EXPECT_NEAR(ignored.entity().transform().localPosition().x, 0.0f, 1e-3f);
}

// The walking loop of a first-person player: gravity is the caller's, kept small while grounded.
struct Walker {
    CharacterController& cc;
    float vy = 0.0f;
    void frame(glm::vec3 walk, float dt = 1.0f / 60.0f) {
        vy = cc.isGrounded() ? -32.0f * dt : vy - 32.0f * dt;
        cc.move(glm::vec3(walk.x * dt, vy * dt, walk.z * dt));
    }
};

TEST(PhysicsBodies, ACharacterControllerStandsOnFloorsAndSlidesAlongWalls) {
    World w;
    addFloor(w);
    addBox(w, "Wall", {3, 2, 0}, {1, 4, 10}); // its face at x = 2.5
    Entity& e = w.createEntity("Player");
    e.transform().setLocalPosition({0, 3, 0});
    auto& cc = e.add<CharacterController>(); // height 2, radius 0.5: feet 1 below the position
    Walker walker{cc};
    walker.frame({});
    EXPECT_FALSE(cc.isGrounded());
    for (int i = 0; i < 60; ++i) walker.frame({});
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(e.transform().localPosition().y, 1.0f, 1e-3f) << "resting on the floor";

    for (int i = 0; i < 60; ++i) walker.frame({4, 0, 0});
    EXPECT_NEAR(e.transform().localPosition().x, 2.0f, 1e-3f) << "stopped by the wall";
    EXPECT_TRUE(cc.collisionFlags() & CollisionSides);
    EXPECT_TRUE(cc.isGrounded());
    for (int i = 0; i < 30; ++i) walker.frame({4, 0, 4});
    EXPECT_NEAR(e.transform().localPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(e.transform().localPosition().z, 2.0f, 0.01f) << "slid along it";
    EXPECT_NEAR(e.transform().localPosition().y, 1.0f, 1e-3f);

    // Put into the floor (a placement can do that): it comes out on the next move.
    e.transform().setLocalPosition({0, 0.8f, 0});
    walker.frame({});
    EXPECT_NEAR(e.transform().localPosition().y, 1.0f, 1e-3f);
    EXPECT_TRUE(cc.isGrounded());

    // Off the edge of the floor it falls.
    e.transform().setLocalPosition({19, 1, 0});
    for (int i = 0; i < 40; ++i) walker.frame({4, 0, 0});
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_LT(e.transform().localPosition().y, 0.0f);
}

TEST(PhysicsBodies, ACharacterControllerClimbsRampsAndIgnoresItsOwnParts) {
    World w;
    addFloor(w);
    BoxCollider& ramp = addBox(w, "Ramp", {6, 0, 0}, {8, 1, 4});
    ramp.entity().transform().setLocalEuler({0, 0, 20}); // 20 degrees, rising out of the floor to +x
    Entity& e = w.createEntity("Player");
    e.transform().setLocalPosition({-2, 1, 0});
    auto& cc = e.add<CharacterController>();
    // Its own child's collider and a body on it do not hold it back or move it.
    Entity& gun = w.createEntity("Gun", &e);
    gun.transform().setLocalPosition({0.8f, 0, 0});
    gun.add<BoxCollider>();
    Rigidbody& rb = e.add<Rigidbody>();
    EXPECT_TRUE(rb.simulatedKinematic());
    Walker walker{cc};
    float highest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        walker.frame({3, 0, 0});
        w.frame(1.0 / 60.0);
        highest = std::max(highest, e.transform().localPosition().y);
    }
    EXPECT_GT(highest, 2.2f); // 1.2 up the ramp
    EXPECT_GT(e.transform().localPosition().x, 7.5f);

    cc.setEnabled(false);
    glm::vec3 before = e.transform().localPosition();
    EXPECT_EQ(cc.move({1, 0, 0}), CollisionNone);
    EXPECT_EQ(e.transform().localPosition(), before);
}

// A ledge up to the step offset (0.3 by default) is stepped onto; a higher one is a wall.
TEST(PhysicsBodies, ACharacterControllerStepsOntoLedgesUpToItsStepOffset) {
    struct Case {
        float ledge;
        bool climbs;
    };
    for (const Case c : {Case{0.3f, true}, Case{0.15f, true}, Case{0.5f, false}}) {
        World w;
        addFloor(w);
        addBox(w, "Ledge", {5, c.ledge / 2, 0}, {6, c.ledge, 6}); // its face at x = 2
        Entity& e = w.createEntity("Player");
        e.transform().setLocalPosition({0, 1, 0});
        Walker walker{e.add<CharacterController>()};
        for (int i = 0; i < 90; ++i) walker.frame({3, 0, 0});
        const glm::vec3 at = e.transform().localPosition();
        if (c.climbs) {
            EXPECT_GT(at.x, 3.5f) << c.ledge;
            EXPECT_NEAR(at.y, 1.0f + c.ledge, 0.01f) << c.ledge;
            EXPECT_TRUE(walker.cc.isGrounded()) << c.ledge;
        } else {
            EXPECT_LT(at.x, 2.0f) << c.ledge;
            EXPECT_NEAR(at.y, 1.0f, 0.01f) << c.ledge;
        }
    }
}

// Slopes: 50 degrees is steeper than the 45 degree limit and is not walked up, step offset or
// not; down a 20 degree ramp the walk stays on the ground every frame.
TEST(PhysicsBodies, ACharacterControllerStopsAtSteepSlopesAndStaysGroundedDownARamp) {
    {
        World w;
        addFloor(w);
        addBox(w, "Steep", {6, 0, 0}, {8, 1, 4}).entity().transform().setLocalEuler({0, 0, 50});
        Entity& e = w.createEntity("Player");
        e.transform().setLocalPosition({0, 1, 0});
        Walker walker{e.add<CharacterController>()};
        float highest = 0.0f;
        for (int i = 0; i < 180; ++i) {
            walker.frame({3, 0, 0});
            highest = std::max(highest, e.transform().localPosition().y);
        }
        EXPECT_LT(highest, 1.1f) << "walked up a 50 degree slope";
        EXPECT_LT(e.transform().localPosition().x, 5.4f) << "the slope meets the floor at 5.35";
    }
    World w;
    addFloor(w);
    addBox(w, "Ramp", {6, 0, 0}, {8, 1, 4}).entity().transform().setLocalEuler({0, 0, 20});
    Entity& e = w.createEntity("Player");
    e.transform().setLocalPosition({8, 4, 0});
    auto& cc = e.add<CharacterController>();
    Walker walker{cc};
    for (int i = 0; i < 60; ++i) walker.frame({});
    ASSERT_TRUE(cc.isGrounded());
    const float top = e.transform().localPosition().y;
    for (int i = 0; i < 24; ++i) {
        walker.frame({-4, 0, 0});
        EXPECT_TRUE(cc.isGrounded()) << "frame " << i;
    }
    EXPECT_LT(e.transform().localPosition().y, top - 0.4f) << "went down the ramp";
}

// Builds the same small world, optionally after unrelated history, and records every pose.
std::vector<float> recordRun(bool history) {
    World w;
    if (history) {
        for (int i = 0; i < 5; ++i) addCrate(w, {float(i), 4, 0}, "Junk");
        addFloor(w);
        run(w, 30);
        for (auto& r : w.roots()) r->destroy();
        run(w, 1);
    }
    addFloor(w);
    addBox(w, "Wall", {4, 1, 0}, {1, 2, 6});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        Rigidbody& rb = addCrate(w, {0.3f * float(i % 3), 1.0f + 1.1f * float(i), 0.2f * float(i % 2)});
        rb.addImpulse({w.random().range(-1.0f, 1.0f), 0, w.random().range(-1.0f, 1.0f)});
        bodies.push_back(&rb);
    }
    Entity& p = w.createEntity("Player");
    p.transform().setLocalPosition({-3, 1, 0});
    Walker walker{p.add<CharacterController>()};
    w.physics().onSceneLoaded(); // as a scene load does
    std::vector<float> out;
    for (int f = 0; f < 200; ++f) {
        walker.frame({2, 0, 0.5f}, float(kStep));
        w.frame(kStep);
        for (auto* rb : bodies) {
            const Transform& t = rb->entity().transform();
            out.insert(out.end(),
                       {t.localPosition().x, t.localPosition().y, t.localPosition().z, t.localRotation().x,
                        t.localRotation().w});
        }
        out.push_back(p.transform().localPosition().x);
    }
    return out;
}

TEST(PhysicsBodies, EqualRunsGiveEqualPosesWhateverCameBefore) {
    std::vector<float> a = recordRun(false);
    EXPECT_EQ(a, recordRun(false));
    EXPECT_EQ(a, recordRun(true));
}

} // namespace
} // namespace engine
