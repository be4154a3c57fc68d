// A Subway level in the middle of its fight: the level index 7 soldiers (five of them, two as
// ragdolls) hunting and shooting the player, whose hit points do not run out, so the fight
// lasts as long as the benchmark. Whole frames, engine and physics included.
// The frame benchmark's argument sets the view's two per-frame rays (ViewRays.h).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/SubwayFight.h"
#include "bench/ViewRays.h"
#include "platform/engine/World.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/soldier/SoldierAttack.h"

namespace {

using bench::kFrame;

std::unique_ptr<engine::World> subwayFight() { return bench::subwayFight(7); }

int shotsFired(engine::World& w) {
    int shots = 0;
    for (auto* gun : w.findComponents<framework::SoldierAttack>()) shots += gun->shotsFired();
    return shots;
}

void BM_SubwayFightFrame(benchmark::State& state) {
    auto w = subwayFight();
    bench::setViewRays(*w, static_cast<int>(state.range(0)));
    for (auto _ : state) w->frame(kFrame);
    state.counters["soldier_shots"] = shotsFired(*w);
}
BENCHMARK(BM_SubwayFightFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One minute of game time at 60 frames a second.
void BM_SubwayFightMinute(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = subwayFight();
        state.ResumeTiming();
        for (int i = 0; i < 60 * 60; ++i) w->frame(kFrame);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SubwayFightMinute)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
