// The navigation mesh: baking a map cold, a scene's first entry with and without the mesh baked
// ahead in the build, taking the kept one on a scene's next entry, the path a soldier asks for
// within a level, and the crowd's step with N walkers.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/check/PlaceCheck.h"
#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"
#include "platform/engine/physics/BoxCollider.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr std::array<const char*, 5> kScenes = {"Urban City", "Subway", "ENV", "StartCutscene", "Range"};

std::unique_ptr<engine::World> world(const char* scene) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->loadScene(scene);
    w->frame(kFrame);
    return w;
}

// Gathering the colliders and baking the mesh, as the first entry of a map does.
void BM_NavMeshColdBuild(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    auto w = world(scene);
    engine::Navigation& nav = engine::Navigation::of(*w);
    for (auto _ : state) {
        nav.rebuild();
        if (!nav.ready()) state.SkipWithError("no mesh");
    }
    state.counters["polygons"] = nav.ready() ? nav.mesh()->polygonCount() : 0;
    if (!nav.ready()) return;
    state.counters["cell"] = nav.mesh()->cellSize();
    state.counters["width"] = nav.mesh()->boundsMax().x - nav.mesh()->boundsMin().x;
    state.counters["length"] = nav.mesh()->boundsMax().z - nav.mesh()->boundsMin().z;
}
BENCHMARK(BM_NavMeshColdBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A scene's first entry in a new world (the scene read and started, its mesh baked or loaded):
// arg 1 loads the file the build baked ahead (build/navmesh), arg 0 bakes as without one.
void BM_SceneFirstEntry(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    const bool ahead = state.range(1) != 0;
    state.SetLabel(std::string(scene) + (ahead ? ", baked ahead" : ", baked at entry"));
    const std::filesystem::path folder = engine::Navigation::bakedFolder();
    if (ahead && folder.empty()) return state.SkipWithError("no navmesh folder beside the program");
    if (!ahead) engine::Navigation::setBakedFolder({});
    for (auto _ : state) {
        state.PauseTiming();
        engine::WorldOptions o;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        auto w = std::make_unique<engine::World>(o);
        state.ResumeTiming();
        w->loadScene(scene);
        w->frame(kFrame);
        if (engine::Navigation::of(*w).loadedLastMesh() != ahead) state.SkipWithError("not the mesh asked for");
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    engine::Navigation::setBakedFolder(folder);
}
BENCHMARK(BM_SceneFirstEntry)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The crowd's step alone: N walkers on a 60 × 60 yard of crates, each sent to another random
// point when it gets there, and as many standing among them (as soldiers do that hold a place);
// 64 of each fill the crowd.
void BM_CrowdUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::World w;
    auto box = [&](glm::vec3 at, glm::vec3 size) {
        engine::Entity& e = w.createEntity("Box");
        e.transform().setLocalPosition(at);
        e.add<engine::BoxCollider>().size = size;
    };
    box({0, -0.5f, 0}, {60, 1, 60});
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) box({i * 11.0f, 1, j * 11.0f}, {3, 2, 3});
    engine::Navigation& nav = engine::Navigation::of(w);
    nav.rebuild();
    if (!nav.ready()) return state.SkipWithError("no mesh");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-28, 28);
    auto point = [&] {
        for (;;) {
            glm::vec3 p(coord(rng), 0, coord(rng));
            glm::vec3 on;
            if (nav.query()->nearest(p, on, {0.5f, 1, 0.5f})) return on;
        }
    };
    std::vector<int> ids;
    std::vector<glm::vec3> targets;
    while (static_cast<int>(ids.size()) < n) {
        const int id = nav.addAgent(point(), {});
        if (id < 0) return state.SkipWithError("the crowd is full");
        ids.push_back(id);
        targets.push_back(point());
        nav.moveAgent(id, targets.back());
    }
    std::vector<int> standing;
    while (static_cast<int>(standing.size()) < n) {
        const glm::vec3 near = targets[standing.size()] + glm::vec3(1.5f, 0, 0);
        glm::vec3 on;
        const int id = nav.query()->nearest(near, on, {1, 1, 1}) ? nav.addAgent(on, {}) : nav.addAgent(point(), {});
        if (id < 0) return state.SkipWithError("the crowd is full");
        standing.push_back(id);
    }
    for (auto _ : state) {
        w.frame(kFrame);
        for (int id : standing) nav.touch(id);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            nav.touch(ids[i]);
            const glm::vec3 d = nav.agentPosition(ids[i]) - targets[i];
            if (d.x * d.x + d.z * d.z < 1.0f) nav.moveAgent(ids[i], targets[i] = point());
        }
        nav.update();
    }
    state.counters["walking"] = n;
    state.counters["standing"] = n;
}
BENCHMARK(BM_CrowdUpdate)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// A later entry of the same scene: the kept mesh taken up with a new crowd and the scene's doors.
void BM_NavMeshKept(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    auto w = world(scene);
    engine::Navigation& nav = engine::Navigation::of(*w);
    for (auto _ : state) {
        nav.onSceneUnloading();
        nav.onSceneLoaded();
        if (!nav.reusedLastMesh()) state.SkipWithError("the mesh was baked again");
    }
}
BENCHMARK(BM_NavMeshKept)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Paths from each level's start to the places of that level, one per iteration in turn.
void BM_PathQuery(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    auto w = world(scene);
    engine::NavQuery* q = engine::Navigation::of(*w).query();
    const std::vector<app::Place> places = app::placesOf(*w);
    std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
    for (const app::Place& start : places)
        if (start.kind == "spawn point")
            for (const app::Place& p : places)
                if (&p != &start && p.level == start.level) pairs.emplace_back(start.position, p.position);
    if (!q || pairs.empty()) return state.SkipWithError("no mesh or no places");
    std::vector<glm::vec3> corners;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(q->path(a, b, corners));
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_PathQuery)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
