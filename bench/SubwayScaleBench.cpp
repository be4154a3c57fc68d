// A Subway fight as it grows: level index 6 in the middle of its fight, the level's own soldiers
// and, for the larger fights, more rifle soldiers spawned in ranks in front of the player until
// the count of soldiers alive is reached. The player's hit points do not run out, so the fight
// lasts as long as the benchmark. Also the frame that switches from Subway to Subway.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/AllocationCounter.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace {

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::World> subwayLevel(int level) {
    engine::WorldOptions o;
    o.scenesDir = FPS_SOURCE_DIR "/scenes";
    auto w = std::make_unique<engine::World>(o);
    w->settings().setInt("Selectedlevel", level);
    w->loadScene(w->scenes().startupScene()); // the ad manager lives there
    w->frame(kFrame);
    w->loadScene("Subway");
    w->frame(kFrame);
    return w;
}

std::size_t soldiersAlive(engine::World& w) {
    std::size_t n = 0;
    for (auto* ai : w.findComponents<framework::AI>())
        if (ai->alive()) ++n;
    return n;
}

// Level index 6, the soldiers closing in; `alive` 0 keeps the level's own soldiers.
std::unique_ptr<engine::World> fight(std::size_t alive) {
    auto w = subwayLevel(6);
    framework::FPSPlayer::instance->invulnerable = true;
    for (int i = 0; i < 20 * 60 && soldiersAlive(*w) == 0; ++i) w->frame(kFrame); // the level has started
    const std::size_t have = soldiersAlive(*w);
    for (std::size_t i = have; i < alive; ++i) {
        const std::size_t k = i - have;
        const glm::vec3 at{-9.0f + 1.5f * static_cast<float>(k % 13), 0.0f, -19.0f + 1.5f * static_cast<float>(k / 13)};
        w->spawn("SoldierRifle", at, engine::quatFromEuler({0, 180, 0}));
    }
    for (int i = 0; i < 4 * 60; ++i) w->frame(kFrame); // targets found, shooting
    return w;
}

int shotsFired(engine::World& w) {
    int shots = 0;
    for (auto* gun : w.findComponents<framework::SoldierAttack>()) shots += gun->shotsFired();
    return shots;
}

void BM_SubwayFight(benchmark::State& state) {
    auto w = fight(static_cast<std::size_t>(state.range(0)));
    const int shotsBefore = shotsFired(*w);
    const std::size_t before = bench::allocations();
    for (auto _ : state) w->frame(kFrame);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::allocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["alive"] = static_cast<double>(soldiersAlive(*w));
    state.counters["colliders"] = static_cast<double>(w->physics().colliderCount());
    state.counters["shots"] = shotsFired(*w) - shotsBefore;
}
BENCHMARK(BM_SubwayFight)
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The frame that applies a Subway-to-Subway load: the old level torn down, the new one built.
void BM_SubwaySceneSwitchFrame(benchmark::State& state) {
    auto w = subwayLevel(6);
    for (int i = 0; i < 60; ++i) w->frame(kFrame);
    for (auto _ : state) {
        state.PauseTiming();
        w->loadScene("Subway");
        state.ResumeTiming();
        w->frame(kFrame);
        state.PauseTiming();
        if (w->sceneName() != "Subway") state.SkipWithError("the scene did not load");
        for (int i = 0; i < 10; ++i) w->frame(kFrame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SubwaySceneSwitchFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
