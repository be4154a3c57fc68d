// Transforms: local and world values through parents, and the engine's angle conventions.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/World.h"

namespace enginetest_transform {

// Each component is held to an absolute tolerance. A failure is reported at the lines in here and
// not at the caller's, so loops that call this add a SCOPED_TRACE to tell which case failed.
void expectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// This pins the sign of each angle, and code that turns or aims things relies on these signs. A
// yaw of 90 carries forward from +z to +x and right from +x to -z, while up stays where it is.
TEST(Transform, YIsUpZIsForwardAndPositiveYawTurnsForwardTowardsX) {
    engine::World world;
    auto& t = world.createEntity("E").transform();
    expectVec(t.forward(), {0, 0, 1});
    t.setLocalEuler({0, 90, 0});
    expectVec(t.forward(), {1, 0, 0});
    expectVec(t.right(), {0, 0, -1});
    expectVec(t.up(), {0, 1, 0});
    t.setLocalEuler({0, -90, 0});
    expectVec(t.forward(), {-1, 0, 0});
    // The yaw was written as -90 but reads back wrapped into one turn: -90 + 360 = 270.
    EXPECT_NEAR(t.localYaw(), 270.0f, 1e-3f);
    t.setLocalEuler({30, 0, 0}); // positive pitch looks down
    // At 30 degrees down, forward drops by sin 30 = 0.5 and keeps cos 30 = √3/2 along z.
    expectVec(t.forward(), {0, -0.5f, std::sqrt(3.0f) / 2});
    t.setLocalEuler({0, 0, 90}); // positive roll turns up towards -x
    expectVec(t.up(), {-1, 0, 0});
}

TEST(Transform, WorldValuesComeThroughTheParentsAndSettingThemFindsTheLocalOnes) {
    engine::World world;
    engine::Entity& parent = world.createEntity("Parent");
    engine::Entity& child = world.createEntity("Child", &parent);
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEuler({0, 90, 0});
    parent.transform().setLocalScale(glm::vec3(2));
    child.transform().setLocalPosition({0, 0, 1});
    child.transform().setLocalEuler({0, 45, 0});
    // The parent's scale comes first, then its rotation, then its position: (0, 0, 1) doubles to
    // (0, 0, 2), a yaw of 90 turns that to (2, 0, 0), and adding (10, 0, 0) gives (12, 0, 0).
    expectVec(child.transform().position(), {12, 0, 0});
    // Both turns are about y, so they simply add: 90 + 45 = 135.
    EXPECT_NEAR(engine::eulerFromQuat(child.transform().rotation()).y, 135.0f, 1e-3f);

    // The setter has to undo the parent. The target is (0, 4, 0) away from it, the yaw leaves y
    // alone, and dividing by the scale of 2 gives a local (0, 2, 0).
    child.transform().setPosition({10, 4, 0});
    expectVec(child.transform().localPosition(), {0, 2, 0});
    // glm's constructor takes w first, so this is the identity. Facing world forward under a
    // parent turned by 90 needs a local yaw of -90, which reads as 270.
    child.transform().setRotation(glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(child.transform().localYaw(), 270.0f, 1e-3f);

    // With the parent gone, local and world values are the same, so the local ones must be
    // rewritten for the child to stay at (10, 4, 0) facing +z.
    child.setParent(nullptr, true); // keeps where it is
    expectVec(child.transform().position(), {10, 4, 0});
    expectVec(child.transform().forward(), {0, 0, 1});
}

// World values are cached: each change anywhere up the chain, however it was made, must show in
// the next read of a grandchild read before it.
TEST(Transform, ReadsAfterAnyChangeUpTheChainAreFresh) {
    engine::World world;
    engine::Entity& root = world.createEntity("Root");
    engine::Entity& mid = world.createEntity("Mid", &root);
    engine::Entity& leaf = world.createEntity("Leaf", &mid);
    engine::Entity& other = world.createEntity("Other");
    other.transform().setLocalPosition({0, 100, 0});
    leaf.transform().setLocalPosition({0, 0, 1});
    struct Case {
        const char* what;
        std::function<void()> change;
        glm::vec3 leafAt;
    };
    // The cases run in order on the same four entities and each builds on the changes before it,
    // so moving, adding or removing one changes the expected positions of those after it.
    const std::vector<Case> cases = {
        {"root field written",
         [&] {
             // The leaf is one unit along z from the middle, which sits on the root: (5, 0, 0) +
             // (0, 0, 1).
             root.transform().setLocalPosition({5, 0, 0});
         },
         {5, 0, 1}},
        {"root component written",
         [&] { root.transform().setLocalPosition(root.transform().localPosition() + glm::vec3(0, 2, 0)); },
         {5, 2, 1}},
        {"middle turned",
         [&] {
             // The leaf's offset (0, 0, 1) turns to (1, 0, 0), so from the root at (5, 2, 0) it
             // lands on (6, 2, 0). Scaling the root by 2 in the next case doubles that offset,
             // giving (7, 2, 0).
             mid.transform().setLocalEuler({0, 90, 0});
         },
         {6, 2, 0}},
        {"root scaled", [&] { root.transform().setLocalScale(glm::vec3(2)); }, {7, 2, 0}},
        {"leaf moved through the world setter",
         [&] {
             // Seen from the root at (5, 2, 0) with scale 2, the origin is (-5, -2, 0) / 2 =
             // (-2.5, -1, 0). That offset is kept in the next case, where the unscaled new root at
             // y = 100 puts the leaf at (-2.5, 99, 0).
             leaf.transform().setPosition({0, 0, 0});
         },
         {0, 0, 0}},
        {"middle reparented, keeping its locals", [&] { mid.setParent(&other, false); }, {-2.5f, 99, 0}},
        {"new root moved",
         [&] {
             // Only the height of the new root changes, so the leaf follows from 99 to 50 - 1 =
             // 49.
             other.transform().setLocalPosition({0, 50, 0});
         },
         {-2.5f, 49, 0}},
    };
    for (const Case& c : cases) {
        (void)leaf.transform().position(); // cached before the change
        // The read just before matters: without it there might be no cached value to go stale, and
        // the case would pass without testing anything.
        c.change();
        SCOPED_TRACE(c.what);
        expectVec(leaf.transform().position(), c.leafAt, 1e-4f);
        // The last column of the matrix is its translation. It is checked beside position() so
        // that neither way of reading can lag behind the other.
        expectVec(glm::vec3(leaf.transform().localToWorld()[3]), c.leafAt, 1e-4f);
    }
    // The middle kept its own yaw of 90 through the reparenting, and neither the new root nor the
    // leaf adds a turn.
    EXPECT_NEAR(engine::eulerFromQuat(leaf.transform().rotation()).y, 90.0f, 1e-3f);
}

// The version lets a reader notice a write without comparing values. It must therefore rise for
// world setters, for a new parent and even for a write that leaves the value as it was.
TEST(Transform, EveryWriteBumpsTheVersion) {
    engine::World world;
    engine::Entity& parent = world.createEntity("Parent");
    engine::Entity& e = world.createEntity("E", &parent);
    engine::Entity& other = world.createEntity("Other");
    engine::Transform& t = e.transform();
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"local position",
         [&] {
             t.setLocalPosition({1, 2, 3});
         }},
        {"local rotation",
         [&] {
             t.setLocalRotation(engine::quatFromEuler({0, 30, 0}));
         }},
        {"local scale", [&] { t.setLocalScale(glm::vec3(2)); }},
        {"local angles",
         [&] {
             t.setLocalEuler({10, 0, 0});
         }},
        {"local yaw", [&] { t.setLocalYaw(45); }},
        {"world position",
         [&] {
             t.setPosition({4, 5, 6});
         }},
        {"world rotation",
         [&] {
             t.setRotation(engine::quatFromEuler({0, 90, 0}));
         }},
        {"new parent", [&] { e.setParent(&other); }},
        {"the same position again", [&] { t.setLocalPosition(t.localPosition()); }},
    };
    for (const auto& [what, write] : writes) {
        const std::uint64_t before = t.version();
        write();
        // Only a rise is required, not a rise of exactly one, so a setter may go through another
        // one and bump the version twice.
        EXPECT_GT(t.version(), before) << what;
    }
}

// Setting the yaw has to replace one angle of three: 10 becomes 250, while the pitch of 20 and the
// roll of 30 read back unchanged.
TEST(Transform, SetLocalYawKeepsPitchAndRoll) {
    engine::World world;
    auto& t = world.createEntity("E").transform();
    t.setLocalEuler({20, 10, 30});
    t.setLocalYaw(250);
    expectVec(t.localEuler(), {20, 250, 30}, 1e-3f);
}

// Euler angles back from a rotation: each in [0, 360) and the same rotation again, including
// the angles around straight up and down where yaw and roll meet.
class EulerRoundTrip : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(EulerRoundTrip, GivesTheSameRotation) {
    glm::quat q = engine::quatFromEuler(GetParam());
    glm::vec3 e = engine::eulerFromQuat(q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f);
        // The upper bound is exclusive, which a plain wrap can miss: in float, a tiny negative
        // angle plus 360 rounds to exactly 360.
        EXPECT_LT(e[i], 360.0f);
    }
    glm::quat back = engine::quatFromEuler(e);
    // The rotations are compared by where they send the three axes. Different angles can name the
    // same rotation, and so can a quaternion and its negative, so comparing either directly could
    // fail on a correct result.
    for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
        EXPECT_LT(glm::length(q * axis - back * axis), 1e-5f) << e.x << " " << e.y << " " << e.z;
}

// The pitches crowd around 90 and -90 from both near and exact values, and 120 goes past straight
// down. The rest cover negative angles, a yaw just under a full turn, negative zero and a half
// roll.
INSTANTIATE_TEST_SUITE_P(Engine, EulerRoundTrip,
                         ::testing::Values(glm::vec3(0, 0, 0), glm::vec3(10, 20, 30), glm::vec3(-45, 270, -10),
                                           glm::vec3(0, 359.99f, 0), glm::vec3(0, -0.0f, 0), glm::vec3(89, 30, 45),
                                           glm::vec3(89.9f, 30, 45), glm::vec3(90, 30, 45), glm::vec3(-90, 30, 45),
                                           glm::vec3(-89.95f, 200, 80), glm::vec3(120, 0, 0), glm::vec3(0, 0, 180)),
                         [](const auto& info) {
                             // The angles as written: "-89.95, 200, 80" is m89p95_200_80.
                             std::string n;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and wants each one unique. The sign must survive for that: 90
                             // and -90 differ by the m, and negative zero prints as "-0", so
                             // 0_m0_0 stays apart from 0_0_0.
                             for (int i = 0; i < 3; ++i) {
                                 std::ostringstream s;
                                 s << info.param[i];
                                 if (i) n += '_';
                                 for (char c : s.str()) n += c == '-' ? 'm' : c == '.' ? 'p' : c;
                             }
                             return n;
                         });

// The result lies between 0 and 180 whatever turn the inputs are on: 10 and 350 are 20 apart, -90
// and 270 are the same direction, and 720 counts as 0.
TEST(Transform, AngleDistanceIsTheShortWayRoundTheCircle) {
    EXPECT_NEAR(engine::angleDistance(359.95f, 0), 0.05f, 1e-3f);
    EXPECT_NEAR(engine::angleDistance(10, 350), 20, 1e-4f);
    EXPECT_NEAR(engine::angleDistance(0, 180), 180, 1e-4f);
    EXPECT_NEAR(engine::angleDistance(-90, 270), 0, 1e-4f);
    EXPECT_NEAR(engine::angleDistance(720, 45), 45, 1e-4f);
}

} // namespace enginetest_transform

namespace enginetest_transform {

TEST(Transform, LookRotationLooksAlongTheDirectionWithItsUpAsCloseToUpAsItCan) {
    const glm::vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-3, 0, 4}, {1, 2, 1}, {0, 1, 0}, {0, -5, 0}};
    for (const glm::vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        const glm::quat q = engine::lookRotation(d);
        // The directions are not all of unit length, such as (-3, 0, 4) with length 5, so the
        // expected forward is normalized first.
        expectVec(q * glm::vec3(0, 0, 1), glm::normalize(d));
        const glm::vec3 right = q * glm::vec3(1, 0, 0);
        // A vertical direction is left out because right is perpendicular to it and so is level
        // whatever the roll; the check would show nothing.
        if (d.x != 0 || d.z != 0) {
            EXPECT_NEAR(right.y, 0.0f, 1e-5f); // no roll
        }
    }
    expectVec(engine::lookRotation({0, 0, 0}) * glm::vec3(0, 0, 1), {0, 0, 1}); // nothing to look along

    // The blend goes part of the way, and a blend of 1 or more lands on the target.
    const glm::quat from = engine::lookRotation({0, 0, 1}), to = engine::lookRotation({1, 0, 0});
    // The two rotations are 90 degrees apart, so half the way is a yaw of 45, which looks along
    // (1, 0, 1).
    expectVec(engine::slerpRotation(from, to, 0.5f) * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, 0, 1)));
    // Blends outside 0 to 1 are held at the ends: 7 gives the target and -1 the start, so a long
    // frame cannot overshoot the turn.
    expectVec(engine::slerpRotation(from, to, 7.0f) * glm::vec3(0, 0, 1), {1, 0, 0});
    expectVec(engine::slerpRotation(from, to, -1.0f) * glm::vec3(0, 0, 1), {0, 0, 1});
}

} // namespace enginetest_transform
