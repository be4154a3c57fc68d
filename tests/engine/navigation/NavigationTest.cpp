// The navigation mesh from a level's colliders: paths round walls through a doorway, a door that
// shuts and opens, what counts as geometry, and the mesh kept with its scene.
#include "platform/engine/navigation/Navigation.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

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

namespace {

// A yard scene in its own folder: ground, a wall with two gaps and a door that shuts the near one
// (shut when the scene starts, so the file must keep its polygons open).
class BakedAhead : public ::testing::Test {
protected:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("navbaked-" + std::to_string(::getpid()));
    std::filesystem::path kept_ = engine::Navigation::bakedFolder();

    void SetUp() override {
        std::filesystem::create_directories(dir_ / "baked");
        std::ofstream(dir_ / "manifest.json") << R"({ "startup": "Yard", "scenes": { "Yard": "yard.json" } })";
        writeYard(0);
    }
    void TearDown() override {
        engine::Navigation::setBakedFolder(kept_);
        std::filesystem::remove_all(dir_);
    }
    void writeYard(float wallX) {
        std::ofstream(dir_ / "yard.json", std::ios::trunc)
            << R"({ "entities": [
          { "name": "Ground", "position": [0, -0.5, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [30, 1, 30] } }] },
          { "name": "Wall", "position": [)"
            << wallX << R"(, 1.5, -4], "components": [{ "type": "BoxCollider", "fields": { "size": [0.4, 3, 22] } }] },
          { "name": "Door", "position": [)"
            << wallX
            << R"(, 1.5, 9], "components": [{ "type": "ActiveSwitch" }, { "type": "BoxCollider", "fields": { "size": [0.4, 3, 4] } }] } ] })";
    }
    std::filesystem::path file() const { return dir_ / "baked" / engine::Navigation::bakedFileName("Yard"); }
    std::unique_ptr<engine::World> enter() {
        engine::WorldOptions o;
        o.scenesDir = dir_;
        auto w = std::make_unique<engine::World>(o);
        w->loadScene("Yard");
        w->frame(1.0 / 60);
        return w;
    }
    // Bakes the yard as the build does, into the folder the next worlds read.
    std::vector<unsigned char> bakeAhead() {
        engine::Navigation::setBakedFolder({});
        auto w = enter();
        EXPECT_TRUE(engine::Navigation::of(*w).saveBaked(file()));
        engine::Navigation::setBakedFolder(dir_ / "baked");
        std::ifstream f(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static float length(const std::vector<glm::vec3>& corners) {
        float n = 0;
        glm::vec3 at(-6, 0, -8);
        for (const glm::vec3& p : corners) n += glm::distance(at, p), at = p;
        return n;
    }
    // The way from one side of the wall to the other with the door open and then shut.
    static std::vector<std::vector<glm::vec3>> paths(engine::World& w) {
        engine::Navigation& nav = engine::Navigation::of(w);
        engine::Entity* door = w.find("Door");
        std::vector<std::vector<glm::vec3>> out;
        for (bool shut : {false, true}) {
            door->setActive(shut);
            out.emplace_back();
            nav.query()->path({-6, 0, -8}, {6, 0, -8}, out.back());
        }
        door->setActive(false);
        return out;
    }
};

TEST_F(BakedAhead, AMatchingFileIsTheMeshAFreshBakeGives) {
    bakeAhead();
    engine::Navigation::setBakedFolder({});
    auto fresh = enter();
    engine::Navigation::setBakedFolder(dir_ / "baked");
    auto loaded = enter();
    engine::Navigation& a = engine::Navigation::of(*fresh);
    engine::Navigation& b = engine::Navigation::of(*loaded);
    ASSERT_TRUE(b.ready());
    EXPECT_FALSE(a.loadedLastMesh());
    EXPECT_TRUE(b.loadedLastMesh());
    EXPECT_EQ(b.mesh()->polygonCount(), a.mesh()->polygonCount());
    const auto pa = paths(*fresh), pb = paths(*loaded);
    ASSERT_FALSE(pa[0].empty());
    EXPECT_GT(length(pa[1]), length(pa[0]) + 4) << "the shut door sends the way round by the far gap";
    EXPECT_EQ(pb, pa);
    // Saved again, the loaded mesh is the same bytes: nothing of it was lost on the way.
    const std::filesystem::path again = dir_ / "again.navmesh";
    ASSERT_TRUE(b.saveBaked(again));
    std::ifstream f1(file(), std::ios::binary), f2(again, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(f1), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(f2), std::istreambuf_iterator<char>()));
}

TEST_F(BakedAhead, AStaleCutShortOrDamagedFileIsBakedAgainWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> spoil; // null: the scene changes instead
    };
    const Case cases[] = {
        {"stale", nullptr},
        {"cut short", [](auto& b) { b.resize(b.size() * 2 / 3); }},
        {"header only", [](auto& b) { b.resize(20); }},
        {"one byte changed", [](auto& b) { b[b.size() / 2] ^= 0x40; }},
        {"garbage", [](auto& b) { std::fill(b.begin(), b.end(), 0x5a); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        writeYard(0);
        std::vector<unsigned char> bytes = bakeAhead();
        if (c.spoil) {
            c.spoil(bytes);
            std::ofstream(file(), std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        } else {
            writeYard(2); // the wall moved after the bake
        }
        auto w = enter();
        engine::Navigation& nav = engine::Navigation::of(*w);
        ASSERT_TRUE(nav.ready()) << c.what;
        EXPECT_FALSE(nav.loadedLastMesh()) << c.what;
        EXPECT_EQ(w->log().count("baking it again"), 1u) << c.what;
        // The mesh is the scene's as it is now: the door still closes the gap in the wall.
        const auto p = paths(*w);
        EXPECT_FALSE(p[0].empty()) << c.what;
        EXPECT_GT(length(p[1]), length(p[0]) + 4) << c.what;
        if (!c.spoil) {
            EXPECT_TRUE(std::any_of(p[0].begin(), p[0].end(), [](auto& q) { return std::abs(q.x - 2) < 1; }))
                << "the path goes through the moved wall's gap";
        }
    }
}

} // namespace

namespace {

// The saved form holds the mesh as baked: a door shut when it is saved is open when it is loaded,
// as in every new mesh, and it loads only under its own key and obstacles.
TEST(NavMeshSaved, LoadsWithEveryObstacleAbsentAndOnlyUnderItsKey) {
    auto at = [](glm::vec3 p, glm::vec3 size) {
        engine::NavBox b;
        b.placement = glm::translate(glm::mat4(1.0f), p);
        b.half = size * 0.5f;
        return b;
    };
    engine::NavBuildInput in;
    in.solids = {at({0, -0.5f, 0}, {20, 1, 20}), at({0, 1.5f, -2}, {0.4f, 3, 16})};
    in.obstacles = {at({0, 1.5f, 8}, {0.4f, 3, 4})};
    in.boundsMin = {-10, -1, -10};
    in.boundsMax = {10, 4, 10};
    const auto baked = engine::NavMesh::build(in);
    ASSERT_TRUE(baked);
    const std::uint64_t key = engine::NavMesh::bakeKey(in);
    baked->setObstacle(0, true);
    const std::vector<unsigned char> bytes = baked->save(key);
    const glm::vec3 from(-5, 0, 0), to(5, 0, 0);
    EXPECT_FALSE(engine::NavQuery(*baked).reachable(from, to, false));

    const auto loaded = engine::NavMesh::load(bytes, key, 1);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->obstaclePresent(0));
    engine::NavQuery q(*loaded);
    EXPECT_TRUE(q.reachable(from, to, false)) << "the door saved shut loads open";
    loaded->setObstacle(0, true);
    EXPECT_FALSE(q.reachable(from, to, false)) << "and still shuts";

    std::string why;
    EXPECT_FALSE(engine::NavMesh::load(bytes, key + 1, 1, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(engine::NavMesh::load(bytes, key, 2)) << "another count of obstacles";
    in.solids[1].half.z += 0.5f;
    EXPECT_NE(engine::NavMesh::bakeKey(in), key) << "a longer wall is other geometry";
}

} // namespace

namespace {

// The crowd leaves out the steering samples of a walker with no target and a desired velocity of
// exactly zero: Detour's sampling then tries nothing but that zero. This holds Detour to it: a
// standing walker whom others pass close by steps the same with its sampling as without.
TEST(NavigationCrowd, AStandingWalkersSamplingChoosesWhatGoingWithoutItGives) {
    WalledRoom room;
    engine::Navigation& nav = engine::Navigation::of(room.w);
    nav.rebuild();
    ASSERT_TRUE(nav.ready());
    struct Run {
        std::vector<float> state; // every walker's position and velocity, every frame
        int sampledNear = 0;      // frames the standing walker had others near
    };
    auto run = [&](bool sampleStanding) {
        Run r;
        dtCrowd* crowd = dtAllocCrowd();
        EXPECT_TRUE(engine::Navigation::initCrowd(*crowd, 8, *nav.mesh()));
        const dtCrowdAgentParams p = engine::Navigation::crowdParams({});
        const float standing[3] = {-8, 0, -6};
        const int still = crowd->addAgent(standing, &p);
        const dtNavMeshQuery* q = crowd->getNavMeshQuery();
        const float reach[3] = {2, 4, 2};
        for (float z : {-7.0f, -5.5f, -6.5f}) {
            const float from[3] = {-13, 0, z}, to[3] = {-3, 0, -12 - z};
            const int id = crowd->addAgent(from, &p);
            dtPolyRef ref = 0;
            float on[3];
            q->findNearestPoly(to, reach, crowd->getFilter(0), &ref, on);
            crowd->requestMoveTarget(id, ref, on);
        }
        for (int frame = 0; frame < 240; ++frame) {
            dtCrowdAgent* a = crowd->getEditableAgent(still);
            if (sampleStanding) a->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            else a->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
            crowd->update(1.0f / 60, nullptr);
            r.sampledNear += a->nneis > 0;
            for (int i = 0; i < crowd->getAgentCount(); ++i)
                if (const dtCrowdAgent* b = crowd->getAgent(i); b->active)
                    r.state.insert(r.state.end(),
                                   {b->npos[0], b->npos[1], b->npos[2], b->vel[0], b->vel[1], b->vel[2]});
        }
        dtFreeCrowd(crowd);
        return r;
    };
    const Run with = run(true), without = run(false);
    EXPECT_GT(with.sampledNear, 30) << "the others pass close enough to be steered round";
    ASSERT_EQ(with.state.size(), without.state.size());
    EXPECT_EQ(std::memcmp(with.state.data(), without.state.data(), with.state.size() * sizeof(float)), 0);
}

} // namespace

namespace {

// A full crowd turns walkers away; each one that leaves, removed or no longer kept, makes room
// for exactly one more.
TEST(NavigationCrowd, AFullCrowdTakesOneMoreForEachWalkerThatLeaves) {
    WalledRoom room;
    engine::Navigation& nav = engine::Navigation::of(room.w);
    nav.rebuild();
    ASSERT_TRUE(nav.ready());
    auto spot = [](int i) {
        return glm::vec3(-12.0f + 1.5f * static_cast<float>(i % 16), 0, -13.0f + 1.5f * (i / 16));
    };
    std::vector<int> ids;
    for (int i = 0; i < engine::Navigation::kMaxAgents; ++i) {
        ids.push_back(nav.addAgent(spot(i), {}));
        ASSERT_GE(ids.back(), 0) << "at " << i;
    }
    const glm::vec3 extra{0, 0, 8};
    EXPECT_EQ(nav.addAgent(extra, {}), -1);

    nav.removeAgent(ids[3]);
    const int in = nav.addAgent(extra, {});
    ASSERT_GE(in, 0);
    EXPECT_TRUE(nav.agentLive(in, nav.agentToken(in)));
    EXPECT_NEAR(nav.agentPosition(in).z, extra.z, 0.1f);
    EXPECT_EQ(nav.addAgent(extra, {}), -1);

    // All but the first walker kept for two frames: the first leaves the crowd.
    const std::uint64_t first = nav.agentToken(ids[0]);
    for (int f = 0; f < 2; ++f) {
        room.w.frame(1.0f / 60);
        for (int id : ids)
            if (id != ids[0]) nav.touch(id);
        nav.touch(in);
        nav.update();
    }
    EXPECT_FALSE(nav.agentLive(ids[0], first));
    EXPECT_GE(nav.addAgent(extra + glm::vec3(2, 0, 0), {}), 0);
    EXPECT_EQ(nav.addAgent(extra, {}), -1);
}

} // namespace
