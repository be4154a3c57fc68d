// The navigation mesh: baking a map cold, taking the kept one on a scene's next entry, and the
// path a soldier asks for within a level.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "app/check/PlaceCheck.h"
#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"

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
