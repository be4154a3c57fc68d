// The navigation mesh from a level's colliders: paths round walls through a doorway, a door that
// shuts and opens, what counts as geometry, and the mesh kept with its scene.
#include "platform/engine/navigation/Navigation.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/engine/ActiveSwitch.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Rigidbody.h"
#include "tests/engine/navigation/NavTestLevel.h"

namespace navtest {
// Something that walks on the mesh, as a soldier's mover does.
class TestMover : public engine::NavMover {};
ENGINE_COMPONENT(TestMover) {}
} // namespace navtest

namespace {

using navtest::box;
using navtest::WalledRoom;

TEST(Navigation, PathGoesThroughTheDoorwayAndAClosedDoorBlocksIt) {
    WalledRoom room;
    engine::Navigation& nav = engine::Navigation::of(room.w);
    nav.rebuild();
    ASSERT_TRUE(nav.ready()) << nav.buildError();
    EXPECT_EQ(nav.staticColliders(), 4u) << "ground, two wall pieces and the door";
    EXPECT_GT(nav.mesh()->polygonCount(), 0);

    std::vector<glm::vec3> corners;
    const glm::vec3 from(-8, 0, -6), to(-8, 0, 6);
    struct Case {
        bool doorShut;
        bool reachable;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, true}}) {
        room.door->setActive(c.doorShut);
        engine::NavQuery* q = nav.query();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->reachable(from, to, false), c.reachable) << "door shut: " << c.doorShut;
        EXPECT_TRUE(q->reachable(from, to, true)) << "doors taken as open";
        EXPECT_EQ(q->path(from, to, corners), c.reachable) << "door shut: " << c.doorShut;
        if (!c.reachable) continue;
        // The way round the wall turns at the doorway.
        bool doorway = false;
        for (const glm::vec3& p : corners)
            doorway =
                doorway || (std::abs(p.z) < 1.0f && p.x > WalledRoom::kDoorX - 1.5f && p.x < WalledRoom::kDoorX + 1.5f);
        EXPECT_TRUE(doorway) << "the path turns at the doorway";
        EXPECT_NEAR(corners.back().x, to.x, 0.05f);
        EXPECT_NEAR(corners.back().z, to.z, 0.05f);
    }
}

TEST(Navigation, WalkersAndMovingBodiesAreNotGeometry) {
    WalledRoom room;
    // A crate that falls and a walker standing in the doorway must not close it.
    engine::Entity& crate = box(room.w, "Crate", {WalledRoom::kDoorX, 0.5f, 0}, {1, 1, 1});
    crate.add<engine::Rigidbody>();
    engine::Entity& walker = room.w.createEntity("Walker");
    walker.transform().setLocalPosition({WalledRoom::kDoorX, 0, 0});
    walker.add<navtest::TestMover>();
    box(room.w, "Body", {0, 1, 0}, {0.6f, 1.8f, 0.6f}, &walker);
    engine::Navigation& nav = engine::Navigation::of(room.w);
    nav.rebuild();
    ASSERT_TRUE(nav.ready());
    EXPECT_EQ(nav.staticColliders(), 4u);
    EXPECT_TRUE(nav.query()->reachable({-8, 0, -6}, {-8, 0, 6}, false));
}

TEST(Navigation, OffTheMeshIsNearestOnIt) {
    WalledRoom room;
    engine::Navigation& nav = engine::Navigation::of(room.w);
    nav.rebuild();
    glm::vec3 on;
    // Inside the wall: the nearest walkable point is beside it, clear by the walker's radius.
    ASSERT_TRUE(nav.query()->nearest({-8, 0, 0}, on, {2, 2, 2}));
    EXPECT_GE(std::abs(on.z), 0.2f + engine::NavMesh::kAgentRadius - 0.3f);
    EXPECT_NEAR(on.y, 0.0f, 0.15f) << "on the ground's top";
    EXPECT_FALSE(nav.query()->nearest({-8, 0, 40}, on, {2, 2, 2})) << "far off the area";
}

} // namespace

namespace {

// The mesh goes with the kept scene: a second entry takes it again, a changed file bakes anew.
TEST(Navigation, TheMeshIsKeptWithItsSceneUntilTheFileChanges) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("navkeep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "manifest.json") << R"({ "startup": "Yard", "scenes": { "Yard": "yard.json" } })";
    auto writeYard = [&](float wallX) {
        std::ofstream(dir / "yard.json", std::ios::trunc)
            << R"({ "entities": [
          { "name": "Ground", "position": [0, -0.5, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [20, 1, 20] } }] },
          { "name": "Wall", "position": [)"
            << wallX
            << R"(, 1.5, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [0.4, 3, 12] } }] } ] })";
    };
    writeYard(0);
    engine::WorldOptions o;
    o.scenesDir = dir;
    engine::World w(o);
    engine::Navigation& nav = engine::Navigation::of(w);
    struct Step {
        bool rewrite;
        bool reused;
    };
    for (const Step s : {Step{false, false}, Step{false, true}, Step{true, false}, Step{false, true}}) {
        if (s.rewrite) writeYard(3);
        w.loadScene("Yard");
        w.frame(1.0 / 60);
        ASSERT_TRUE(nav.ready()) << nav.buildError();
        EXPECT_EQ(nav.reusedLastMesh(), s.reused) << "rewritten: " << s.rewrite;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
