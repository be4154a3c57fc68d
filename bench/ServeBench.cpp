// serve's cost per frame in a Subway level-10 fight: the game's frame and the page's message
// for it (FrameEncoder), and the bytes a page is sent each second. The player cannot die, so
// the fight lasts as long as the benchmark.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/serve/FrameEncoder.h"
#include "bench/SubwayFight.h"

namespace {

using bench::kFrame;

std::unique_ptr<engine::World> levelTenFight() { return bench::subwayFight(9); }

// Arg 0: the frame only; 1: the frame and its message.
void BM_ServeFightFrame(benchmark::State& state) {
    auto w = levelTenFight();
    app::FrameEncoder encoder(*w);
    std::size_t sceneBytes = 0;
    for (const auto& m : encoder.afterFrame()) sceneBytes += m.size();
    const bool encode = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        w->frame(kFrame);
        if (encode)
            for (const auto& m : encoder.afterFrame()) bytes += m.size();
    }
    if (encode) {
        state.counters["stream_bytes_per_s"] =
            benchmark::Counter(static_cast<double>(bytes) * 60 / static_cast<double>(state.iterations()));
        state.counters["scene_bytes"] = static_cast<double>(sceneBytes);
    }
}
BENCHMARK(BM_ServeFightFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A page that joins mid-fight: the scene and everything on screen.
void BM_ServeWelcome(benchmark::State& state) {
    auto w = levelTenFight();
    app::FrameEncoder encoder(*w);
    encoder.afterFrame();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const auto& m : encoder.welcome()) bytes += m.size();
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServeWelcome)->Unit(benchmark::kMicrosecond);

} // namespace
