// Scene changes and spawns: the frame that tears one level down and builds the next, the copies
// of soldier and corpse templates a fight spawns and destroys, reading a scene file, and what a
// balance case builds before its first frame.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/balance/BalanceGame.h"
#include "bench/AllocationCounter.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneLibrary.h"
#include "platform/sdk/Sdks.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr std::array<const char*, 4> kScenes = {"Subway", "Urban City", "ENV", "MainMenu"};
constexpr std::array<const char*, 3> kTemplates = {"SoldierRifle", "SoldierRagdoll", "SoldierDeadBody"};

std::unique_ptr<engine::World> world(const char* scene) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->settings().setInt("Selectedlevel", 6);
    w->settings().setInt("CitySelectedlevel", 6);
    w->loadScene(w->scenes().startupScene()); // the ad manager lives there
    w->frame(kFrame);
    w->loadScene(scene);
    w->frame(kFrame);
    return w;
}

// The frame that applies a reload of the scene it is in (a level's Restart or next level).
void BM_SceneReloadFrame(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    auto w = world(scene);
    for (int i = 0; i < 60; ++i) w->frame(kFrame);
    const std::size_t before = bench::allocations();
    for (auto _ : state) {
        state.PauseTiming();
        w->loadScene(scene);
        state.ResumeTiming();
        w->frame(kFrame);
        state.PauseTiming();
        if (w->sceneName() != scene) state.SkipWithError("the scene did not load");
        for (int i = 0; i < 10; ++i) w->frame(kFrame);
        state.ResumeTiming();
    }
    state.counters["allocs_per_switch"] =
        benchmark::Counter(static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneReloadFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Ten copies of a template spawned in a Subway level, out of everyone's way, and destroyed again
// in the frame that follows.
void BM_SpawnTenAndDestroy(benchmark::State& state) {
    const char* name = kTemplates[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(name);
    auto w = world("Subway");
    const engine::Template t = w->findTemplate(name);
    if (!t) state.SkipWithError("no such template");
    std::array<engine::Entity*, 10> made{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = w->spawn(t, {200.0f + 3.0f * static_cast<float>(i), 50.0f, 200.0f});
        for (engine::Entity* e : made) e->destroy();
        w->frame(kFrame);
    }
}
BENCHMARK(BM_SpawnTenAndDestroy)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Reading and checking a scene file as a first load does (later loads reuse the definitions).
void BM_ParseSceneFile(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    engine::Log log;
    engine::SceneLibrary lib(log);
    if (!lib.loadManifest(FPS_SOURCE_DIR "/scenes")) state.SkipWithError("no manifest");
    const std::string file = std::string(scene) == "Urban City" ? "urban_city.json"
        : std::string(scene) == "Subway"                        ? "subway.json"
        : std::string(scene) == "ENV"                           ? "env.json"
                                                                : "main_menu.json";
    std::ifstream in(std::string(FPS_SOURCE_DIR "/scenes/") + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (auto _ : state) {
        engine::SceneRead r = lib.parse(s, file, scene);
        if (!r.def) state.SkipWithError("the scene has errors");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ParseSceneFile)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// What a load of a scene read before costs: its files and its templates' files looked at.
void BM_ReadKeptScene(benchmark::State& state) {
    const char* scene = kScenes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(scene);
    engine::Log log;
    engine::SceneLibrary lib(log);
    if (!lib.loadManifest(FPS_SOURCE_DIR "/scenes") || !lib.readScene(scene).def) state.SkipWithError("no scene");
    for (auto _ : state) benchmark::DoNotOptimize(lib.readScene(scene));
}
BENCHMARK(BM_ReadKeptScene)->DenseRange(0, 3);

// A balance case's set-up and teardown: the game on its prepared store, the screen, the timeline,
// the built-in player who reads the shop, and the definitions the boot and the level's load
// take, made and dropped. Argument 1: as a worker has it, with the scenes it keeps; 0: every
// case reading its scenes anew.
void BM_BalanceCaseSetUp(benchmark::State& state) {
    const bool kept = state.range(1) != 0;
    const app::BalanceCase c{state.range(0) ? "city" : "subway", 4, "M416", 1, {}};
    const std::filesystem::path scenes = FPS_SOURCE_DIR "/scenes";
    const std::string_view level = app::balanceScene(c.campaign);
    state.SetLabel(fmt::format("{}, {}", level, kept ? "kept scenes" : "read anew"));
    auto setUp = [&] {
        if (kept) {
            app::BalanceGame g(c, scenes, {}, app::BalanceEntry::Direct, sdk::Profile::Phone);
            engine::SceneLibrary& lib = g.game.world().scenes();
            benchmark::DoNotOptimize(lib.readScene(lib.startupScene()));
            benchmark::DoNotOptimize(lib.readScene(level));
            return;
        }
        app::GameOptions o;
        o.scenesDir = scenes;
        app::Game game(o);
        engine::World& w = game.world();
        sdk::of(w).useProfile(sdk::Profile::Phone);
        app::prepareBalanceStore(w.settings(), c);
        app::PlayScreen screen(w);
        app::Timeline timeline(w, screen);
        app::Autopilot pilot(w, screen, [](const std::string&, const std::string&, nlohmann::ordered_json) {});
        benchmark::DoNotOptimize(w.scenes().read("gunselection"));
        benchmark::DoNotOptimize(w.scenes().readScene(w.scenes().startupScene()));
        benchmark::DoNotOptimize(w.scenes().readScene(level));
    };
    setUp(); // the worker's first case reads them
    const std::size_t before = bench::allocations();
    for (auto _ : state) setUp();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BalanceCaseSetUp)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
