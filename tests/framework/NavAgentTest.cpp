// Soldiers walking on the navigation mesh: round a wall through its doorway, and past each other
// in a corridor.
#include "platform/framework/soldier/NavAgent.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "tests/engine/navigation/NavTestLevel.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace {

using framework::NavAgent;
using navtest::box;

// The body box is 1.8 high and centred 0.9 up, so the entity's own position is at its feet. As a
// child it moves along with the agent.
NavAgent& walker(engine::World& w, const std::string& name, glm::vec3 at, float speed = 3.5f) {
    engine::Entity& e = w.createEntity(name);
    e.transform().setLocalPosition(at);
    NavAgent& a = e.add<NavAgent>();
    a.speed = speed;
    box(w, "Body", {0, 0.9f, 0}, {0.6f, 1.8f, 0.6f}, &e);
    return a;
}

TEST(NavAgent, ReachesAPointBehindAWallThroughTheDoorway) {
    navtest::WalledRoom room;
    NavAgent& a = walker(room.w, "Soldier", {-8, 0, -6});
    engine::Navigation::of(room.w).rebuild();
    a.setDestination({-8, 0, 6});
    // Starts far outside the doorway, so a soldier that never crosses the wall fails the last
    // check.
    float crossedAt = 1e9f;
    // Bounded to 1200 frames, so a soldier that gets stuck ends in a failed check and not in an
    // endless loop.
    for (int i = 0; i < 60 * 20 && !a.arrived(); ++i) {
        const glm::vec3 before = a.transform().position();
        room.w.frame(fwtest::kFrame);
        const glm::vec3 after = a.transform().position();
        // The wall runs along z = 0 and the walk goes from -6 to 6, so the sign change marks the
        // one frame in which the soldier passes it.
        if (before.z < 0 && after.z >= 0) crossedAt = after.x;
        ASSERT_FALSE(std::abs(after.z) < 0.2f && std::abs(after.x - navtest::WalledRoom::kDoorX) > 1.25f)
            << "walked into the wall at x " << after.x;
    }
    EXPECT_TRUE(a.onMesh());
    EXPECT_TRUE(a.arrived());
    EXPECT_NEAR(crossedAt, navtest::WalledRoom::kDoorX, 1.25f) << "through the doorway";
}

TEST(NavAgent, ADestinationInsideAWallIsTheNearestPointBesideIt) {
    navtest::WalledRoom room;
    NavAgent& a = walker(room.w, "Soldier", {-8, 0, -6});
    engine::Navigation::of(room.w).rebuild();
    // The point lies within the wall. The soldier starts at z = -6, so it should end on that side,
    // between -1.5 and -0.2, and not at the opposite face.
    a.setDestination({-8, 1, 0});
    fwtest::run(room.w, 5);
    const glm::vec3 at = a.transform().position();
    EXPECT_NEAR(at.x, -8.0f, 0.3f);
    EXPECT_GT(at.z, -1.5f) << "walked up to the wall";
    EXPECT_LT(at.z, -0.2f) << "and stopped at its face";
}

TEST(NavAgent, ShutDoorKeepsASoldierOnItsSide) {
    navtest::WalledRoom room;
    // An active door is a shut one, and the mesh is built with it in place. Opening it later comes
    // with no explicit rebuild and no new destination, so the waiting agent has to pick up the
    // change and finish its old order.
    room.door->setActive(true);
    NavAgent& a = walker(room.w, "Soldier", {-8, 0, -6});
    engine::Navigation::of(room.w).rebuild();
    a.setDestination({-8, 0, 6});
    fwtest::run(room.w, 15);
    EXPECT_LT(a.transform().position().z, 0.0f);
    EXPECT_FALSE(a.arrived());
    room.door->setActive(false);
    fwtest::run(room.w, 15);
    EXPECT_TRUE(a.arrived()) << "the open door lets it through";
}

TEST(NavAgent, TwoSoldiersPassEachOtherInACorridor) {
    engine::World w;
    box(w, "Ground", {0, -0.5f, 0}, {20, 1, 30});
    constexpr float kWidth = 2.6f;
    // Each wall is 0.4 thick and centred 0.2 beyond half the width, which puts the inner faces at
    // x = -1.3 and x = 1.3.
    box(w, "WallWest", {-kWidth / 2 - 0.2f, 1.5f, 0}, {0.4f, 3, 24});
    box(w, "WallEast", {kWidth / 2 + 0.2f, 1.5f, 0}, {0.4f, 3, 24});
    NavAgent& a = walker(w, "North", {0, 0, -10});
    NavAgent& b = walker(w, "South", {0, 0, 10});
    engine::Navigation::of(w).rebuild();
    // Each soldier is sent to the other's starting point along x = 0, so without stepping aside
    // they would meet head on in the middle.
    a.setDestination({0, 0, 10});
    b.setDestination({0, 0, -10});
    float closest = 1e9f;
    for (int i = 0; i < 60 * 20 && !(a.arrived() && b.arrived()); ++i) {
        w.frame(fwtest::kFrame);
        glm::vec3 d = a.transform().position() - b.transform().position();
        // The height is dropped, so a difference in y cannot make a collision look like a clear
        // pass.
        closest = std::min(closest, glm::length(glm::vec3(d.x, 0, d.z)));
        for (NavAgent* s : {&a, &b}) ASSERT_LT(std::abs(s->transform().position().x), kWidth / 2) << "inside the walls";
    }
    EXPECT_TRUE(a.arrived());
    EXPECT_TRUE(b.arrived());
    EXPECT_GT(closest, engine::NavMesh::kAgentRadius) << "they stepped aside instead of walking through each other";
}

} // namespace
