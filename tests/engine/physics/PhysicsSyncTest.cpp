/*
 * Checks that a fixed step brings colliders up to date with what was written to transforms,
 * components and shape fields since the step before. Each test builds a small world, lets a step
 * place the colliders, makes a change and steps again, then casts a ray from the origin along +z
 * and reads how far away the first face is. Apart from the mover test, which needs whole frames to
 * show the order of step and update, the tests call the physics step directly.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine {

// Moves its entity to `to` at its first update.
class SyncTestMover : public Component {
public:
    glm::vec3 to{0.0f};
    // The write is repeated on every update while the component is enabled, so a test that wants
    // untouched frames has to disable it.
    void onUpdate() override { entity().transform().setLocalPosition(to); }
};
ENGINE_COMPONENT(SyncTestMover) {}

namespace {

// Root > Mid > Leaf, the leaf a 1 x 1 x 3 box at z 5 (3.5 along a ray from the origin on +z);
// `Other` stands aside at z 2. Each case writes one transform in one way, steps, and looks where
// the ray meets the box: the step must have seen the write, whichever transform it went to.
TEST(PhysicsSync, EveryWriteOnTheWayToACollidersRootMovesItAtTheNextStep) {
    // Members are initialised in the order they are declared, so the world has to come first, each
    // parent before its child, and the entities before the transforms taken from them.
    struct Scene {
        World world;
        Entity& root = world.createEntity("Root");
        Entity& mid = world.createEntity("Mid", &root);
        Entity& leaf = world.createEntity("Leaf", &mid);
        Entity& other = world.createEntity("Other");
        Transform& r = root.transform();
        Transform& m = mid.transform();
        Transform& l = leaf.transform();
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> write;
        float distance; // negative: missed
    };
    // The expected distance is the box's centre on z minus half its depth there: 5 - 1.5 = 3.5 at
    // the start. A quarter turn puts a side of length 1 along the ray, giving 5 - 0.5 = 4.5, and
    // doubling the root's scale doubles both parts, giving 10 - 3 = 7.
    const std::vector<Case> cases = {
        {"leaf position",
         [](Scene& s) {
             s.l.setLocalPosition({0, 0, 8});
         },
         6.5f},
        {"leaf rotation",
         [](Scene& s) {
             s.l.setLocalRotation(quatFromEuler({0, 90, 0}));
         },
         4.5f},
        {"leaf angles",
         [](Scene& s) {
             s.l.setLocalEuler({0, 90, 0});
         },
         4.5f},
        {"leaf yaw", [](Scene& s) { s.l.setLocalYaw(90); }, 4.5f},
        {"leaf scale",
         [](Scene& s) {
             s.l.setLocalScale({1, 1, 2});
         },
         2.0f},
        {"leaf world position",
         [](Scene& s) {
             s.l.setPosition({0, 3, 5});
         },
         -1.0f},
        {"leaf world rotation",
         [](Scene& s) {
             s.l.setRotation(quatFromEuler({0, 90, 0}));
         },
         4.5f},
        {"parent position",
         [](Scene& s) {
             s.m.setLocalPosition({0, 0, 1});
         },
         4.5f},
        {"grandparent position",
         [](Scene& s) {
             s.r.setLocalPosition({0, 0, -1});
         },
         2.5f},
        {"grandparent turned",
         [](Scene& s) {
             // Half a turn of the root swings the leaf round to z -5, behind the ray's start.
             s.r.setLocalEuler({0, 180, 0});
         },
         -1.0f},
        {"grandparent scale", [](Scene& s) { s.r.setLocalScale(glm::vec3(2)); }, 7.0f},
        {"reparented, keeping the locals", [](Scene& s) { s.mid.setParent(&s.other); }, 5.5f},
        {"moved, then its entity destroyed",
         [](Scene& s) {
             // Other is destroyed while it still has a write that no step has seen. The
             // zero-length frame carries out the destruction without adding game time, so the
             // write to Mid is the first thing the next step has to pick up.
             s.other.transform().setLocalPosition({0, 9, 0});
             s.world.destroyLater(s.other);
             s.world.frame(0.0);
             s.m.setLocalPosition({0, 0, 1});
         },
         4.5f},
    };
    // A body on Mid takes the leaf's collider as its own, so a write to the leaf then changes the
    // collider's place within the body, while a write to Mid or Root moves the body itself.
    for (const bool body : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (body ? ", under a kinematic body" : ""));
            Scene s;
            // Gives the reparenting case its own answer: under Other the leaf sits at 2 + 5 = 7,
            // so its face is at 5.5.
            s.other.transform().setLocalPosition({0, 0, 2});
            s.leaf.add<BoxCollider>().size = {1, 1, 3};
            s.l.setLocalPosition({0, 0, 5});
            if (body) s.mid.add<Rigidbody>().isKinematic = true;
            // This first step settles the colliders before the write under test; without it, the
            // second step would be placing them for the first time and would prove nothing about
            // noticing a change.
            s.world.physics().onFixedStep(0.02f);
            RaycastHit hit;
            ASSERT_TRUE(s.world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
            ASSERT_FLOAT_EQ(hit.distance, 3.5f);

            c.write(s);
            s.world.physics().onFixedStep(0.02f);
            const bool hits = s.world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit);
            EXPECT_EQ(hits, c.distance >= 0) << hit.distance;
            // Distances are compared only when a hit was both expected and found, since after a
            // miss there is no distance to judge.
            if (hits && c.distance >= 0) {
                EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
            }
        }
}

TEST(PhysicsSync, AColliderAComponentMovesIsWhereTheNextStepsRaysFindIt) {
    World world;
    Entity& e = world.createEntity("Crate");
    e.transform().setLocalPosition({0, 0, 5});
    e.add<BoxCollider>();
    e.add<SyncTestMover>().to = {0, 0, 9};
    Entity& wall = world.createEntity("Wall");
    wall.transform().setLocalPosition({0, 0, 20});
    wall.add<BoxCollider>();
    world.frame(0.02); // the step, then the update moves the crate
    RaycastHit hit;
    ASSERT_TRUE(world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The step ran while the crate was still at 5, so the ray meets 5 - 0.5 even though the
    // transform already says 9.
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    world.frame(0.02);
    ASSERT_TRUE(world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 8.5f);

    // A step with nothing written since leaves everything where it was; a write moves only its own.
    e.get<SyncTestMover>()->setEnabled(false);
    // With the mover off, these three frames pass without a write to any transform.
    for (int i = 0; i < 3; ++i) world.frame(0.02);
    ASSERT_TRUE(world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 8.5f);
    // Lifts the crate out of the ray's way, which leaves the wall behind it as the nearest hit at
    // 20 - 0.5 = 19.5.
    e.transform().setLocalPosition({0, 5, 0});
    world.frame(0.02);
    ASSERT_TRUE(world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), &wall);
    EXPECT_FLOAT_EQ(hit.distance, 19.5f);
}

// Colliders and a body come and go on one entity; a move afterwards takes those still there.
TEST(PhysicsSync, AMoveTakesTheCollidersStillOnTheEntity) {
    World world;
    Entity& e = world.createEntity("Pair");
    e.transform().setLocalPosition({0, 0, 5});
    auto& front = e.add<BoxCollider>();
    auto& back = e.add<SphereCollider>();
    // Puts the sphere at z 7, hidden from the ray by the box until the box is disabled.
    back.center = {0, 0, 2};
    auto& body = e.add<Rigidbody>();
    body.isKinematic = true;
    // Steps the physics alone and returns the nearest distance, or -1 on a miss. No frame runs
    // here, so entities and components waiting to be destroyed stay until the test asks for a
    // frame.
    auto nearest = [&] {
        world.physics().onFixedStep(0.02f);
        RaycastHit hit;
        return world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.0f;
    };
    EXPECT_FLOAT_EQ(nearest(), 4.5f);
    // With the box off, the ray should find the sphere at 3 + 2 - 0.5 = 4.5; a box still taking
    // part would answer 2.5 instead.
    front.setEnabled(false);
    body.setEnabled(false);
    e.transform().setLocalPosition({0, 0, 3});
    EXPECT_FLOAT_EQ(nearest(), 4.5f); // the sphere, now at 5
    front.setEnabled(true);
    world.destroyLater(back);
    world.frame(0.0);
    e.transform().setLocalPosition({0, 0, 8});
    EXPECT_FLOAT_EQ(nearest(), 7.5f);
    // The box now has to move along with a body that has just come back: 6 - 0.5 = 5.5, where a
    // box left at 8 would still give 7.5.
    body.setEnabled(true);
    e.transform().setLocalPosition({0, 0, 6});
    EXPECT_FLOAT_EQ(nearest(), 5.5f);
}

// Nothing tells the physics when a collider's own field is written: the step still finds it.
TEST(PhysicsSync, EveryShapeFieldWrittenChangesTheColliderAtTheNextStep) {
    // The write functions cast the collider to a concrete shape, so each one must be paired with
    // the make function that creates that shape.
    struct Case {
        const char* what;
        std::function<Collider&(Entity&)> make;
        std::function<void(Collider&)> write;
        float before, after; // where a ray on +z from the origin meets it; negative: missed
    };
    auto box = [](Entity& e) -> Collider& { return e.add<BoxCollider>(); };
    auto sphere = [](Entity& e) -> Collider& { return e.add<SphereCollider>(); };
    auto capsule = [](Entity& e) -> Collider& {
        auto& c = e.add<CapsuleCollider>();
        // Laid along z, the capsule shows its height to the ray: half of 3 in front of the centre
        // at 5 gives 3.5.
        c.height = 3.0f;
        c.direction = 2;
        return c;
    };
    // Triggers are passed over by the ray, so turning the box into one reads as a miss. A capsule
    // radius of 2 needs a length of 4, more than the height of 3, so the radius decides and the
    // ray stops at 5 - 2 = 3.
    const std::vector<Case> cases = {
        {"box centre", box,
         [](Collider& c) {
             c.center = {0, 0, -1};
         },
         4.5f, 3.5f},
        {"box trigger", box, [](Collider& c) { c.isTrigger = true; }, 4.5f, -1.0f},
        {"box size", box,
         [](Collider& c) {
             static_cast<BoxCollider&>(c).size = {1, 1, 3};
         },
         4.5f, 3.5f},
        {"sphere radius", sphere, [](Collider& c) { static_cast<SphereCollider&>(c).radius = 1.0f; }, 4.5f, 4.0f},
        {"sphere centre", sphere,
         [](Collider& c) {
             c.center = {0, 2, 0};
         },
         4.5f, -1.0f},
        {"capsule height", capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 5.0f; }, 3.5f, 2.5f},
        {"capsule radius", capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 2.0f; }, 3.5f, 3.0f},
        {"capsule axis", capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 1; }, 3.5f, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Entity& e = world.createEntity("Shape");
        e.transform().setLocalPosition({0, 0, 5});
        Collider& col = c.make(e);
        auto at = [&] {
            world.physics().onFixedStep(0.02f);
            RaycastHit hit;
            return world.physics().raycast({0, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.0f;
        };
        EXPECT_NEAR(at(), c.before, 1e-4f);
        c.write(col);
        // No transform was written between the two calls, so only the field can account for the
        // new distance.
        EXPECT_NEAR(at(), c.after, 1e-4f);
    }
}

} // namespace
} // namespace engine
