// Both campaigns as `fpsgame play` plays them from a fresh data folder: start-up, menus, shop,
// the ten Subway levels and the ten Urban City levels, with the timeline and the trace written. `speedup` is game time over
// wall time (how many times faster than a person playing it).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/play/Play.h"

namespace {

namespace fs = std::filesystem;

void BM_PlayBothCampaigns(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("fps-play-bench-" + std::to_string(::getpid()));
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        app::PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir / "data";
        o.trace = dir / "trace.jsonl";
        fs::create_directories(dir);
        std::ostringstream out, err;
        state.ResumeTiming();
        if (app::play(o, out, err) != 0) state.SkipWithError(err.str().c_str());
        state.PauseTiming();
        const std::string text = out.str();
        const auto at = text.rfind("summary after ");
        if (at != std::string::npos) gameSeconds += std::stod(text.substr(at + 14));
        if (text.find("both campaigns are finished") == std::string::npos)
            state.SkipWithError("the campaigns were not finished");
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["speedup"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayBothCampaigns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
