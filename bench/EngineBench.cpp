// The engine core: an empty frame, update calls, delayed calls, and a progress read through
// PlayerProgress against a plain map lookup.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/World.h"
#include "progress/PlayerProgress.h"

namespace enginebench {

// A world whose frames run at most `steps` fixed steps (0: any number).
engine::WorldOptions boundedTo(int steps) {
    engine::WorldOptions o;
    o.maxFixedSteps = steps;
    return o;
}

// Does next to nothing per update, so the measured time is mostly the engine's cost of making the
// call.
class BenchUpdater : public engine::Component {
public:
    int updates = 0;
    void onUpdate() override { ++updates; }
};
ENGINE_COMPONENT(BenchUpdater) {}

class BenchDelayed : public engine::Component {
public:
    int ticks = 0;
    void Tick() { ++ticks; }
};
ENGINE_COMPONENT(BenchDelayed) { t.op("Tick", &BenchDelayed::Tick); }

constexpr double kFrame = 1.0 / 60;

void BM_EmptyFrame(benchmark::State& state) {
    // No scene and no entities: what remains is the fixed cost of a frame.
    engine::World world;
    for (auto _ : state) world.frame(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// Per update call: a frame of 1,000 entities with one updating component each, over 1,000.
void BM_UpdateCalls(benchmark::State& state) {
    constexpr int kEntities = 1000;
    engine::World world;
    for (int i = 0; i < kEntities; ++i) world.createEntity(fmt::format("E{}", i)).add<BenchUpdater>();
    // Run before the timed loop so that the one-off start work is not measured.
    world.frame(kFrame); // onStart
    for (auto _ : state) world.frame(kFrame);
    state.SetItemsProcessed(state.iterations() * kEntities);
    // The flags multiply by the iterations, divide by the time and invert, which leaves seconds
    // per call: a frame of 20 microseconds over 1,000 calls shows as 20 nanoseconds.
    state.counters["per_call"] =
        benchmark::Counter(kEntities, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateCalls);

// 100,000 pending calls on 1,000 components, due at spread times within a second, scheduled
// and then fired by one frame.
void BM_DelayedCalls(benchmark::State& state) {
    constexpr int kCalls = 100000, kTargets = 1000;
    engine::World world{boundedTo(0)}; // the one frame keeps its whole second
    std::vector<BenchDelayed*> targets;
    targets.reserve(kTargets);
    for (int i = 0; i < kTargets; ++i)
        targets.push_back(&world.createEntity(fmt::format("D{}", i)).add<BenchDelayed>());
    world.frame(kFrame);
    using Clock = std::chrono::steady_clock;
    Clock::duration scheduling{}, firing{};
    std::uint32_t lcg = 12345;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            lcg = lcg * 1664525u + 1013904223u;
            targets[static_cast<std::size_t>(i % kTargets)]->callLater(&BenchDelayed::Tick,
                                                                       static_cast<float>(lcg >> 8) / 16777216.0f);
        }
        auto t1 = Clock::now();
        world.frame(1.0);
        auto t2 = Clock::now();
        scheduling += t1 - t0;
        firing += t2 - t1;
        if (world.scheduler().size() != 0) state.SkipWithError("calls left pending");
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["schedule_ns"] = std::chrono::duration<double, std::nano>(scheduling).count() / calls;
    state.counters["fire_ns"] = std::chrono::duration<double, std::nano>(firing).count() / calls;
}
BENCHMARK(BM_DelayedCalls)->Unit(benchmark::kMillisecond);

// Both read benchmarks fill their store with these keys, so the two lookups are compared over the
// same contents.
const char* const kProgressKeys[] = {"TotalEarning",
                                     "UnlockedLevel",
                                     "Selectedlevel",
                                     "CityUnlockedlevel",
                                     "CitySelectedlevel",
                                     "tutorial",
                                     "Health",
                                     "TDMSelectedlevel",
                                     "Score",
                                     "MiniUzi",
                                     "M16",
                                     "UMP",
                                     "Sniper1",
                                     "Sniper2",
                                     "M416",
                                     "Carbine",
                                     "ScarL",
                                     "SelectedGun"};

// A progress property read through the class-wide instance, from the in-memory store.
void BM_GamemanagerRead(benchmark::State& state) {
    engine::World world;
    int n = 0;
    for (const char* key : kProgressKeys) world.settings().setInt(key, ++n);
    world.createEntity("GameManager").add<game::PlayerProgress>();
    const std::size_t before = bench::allocations();
    for (auto _ : state) benchmark::DoNotOptimize(game::PlayerProgress::instance->TotalEarning());
    state.counters["allocations"] = static_cast<double>(bench::allocations() - before);
}
BENCHMARK(BM_GamemanagerRead);

// The is_transparent mark, together with std::equal_to<>, lets find take a string_view without
// building a std::string. This works because the standard guarantees equal hashes for a string and
// a view of the same text.
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

void BM_PlainHeterogeneousMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, int, TransparentHash, std::equal_to<>> map;
    int n = 0;
    for (const char* key : kProgressKeys) map.emplace(key, ++n);
    std::string_view key = "TotalEarning";
    const std::size_t before = bench::allocations();
    for (auto _ : state) {
        // Makes the compiler treat the key as possibly changed, so it cannot do the lookup once
        // and reuse the result.
        benchmark::DoNotOptimize(key);
        auto it = map.find(key);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    }
    state.counters["allocations"] = static_cast<double>(bench::allocations() - before);
}
BENCHMARK(BM_PlainHeterogeneousMapLookup);

// A frame of the main menu left alone and of the Subway's first level before anyone fights: what
// the engine itself costs a frame, and what it allocates (nothing, once the scene has settled).
void BM_SteadySceneFrame(benchmark::State& state) {
    const char* scene = state.range(0) ? "Subway" : "MainMenu";
    state.SetLabel(scene);
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    engine::World world(o);
    world.settings().setInt("Selectedlevel", 0);
    world.loadScene(world.scenes().startupScene());
    world.frame(kFrame);
    world.loadScene(scene);
    for (int i = 0; i < 120; ++i) world.frame(kFrame);
    if (world.sceneName() != scene) state.SkipWithError("the scene did not load");
    const std::size_t before = bench::allocations();
    for (auto _ : state) world.frame(kFrame);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadySceneFrame)->DenseRange(0, 1);

} // namespace enginebench
