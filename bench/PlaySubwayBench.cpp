// The whole Subway campaign as `fpsgame play --until "Urban City"` plays it from a fresh data
// folder: start-up, menus, shop and the ten Subway levels, with the timeline and the trace
// written, up to the Urban City scene. `speedup` is game time over wall time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/play/Play.h"

namespace {

namespace fs = std::filesystem;

void BM_PlaySubwayCampaign(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("fps-play-subway-bench-" + std::to_string(::getpid()));
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        app::PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir / "data";
        o.trace = dir / "trace.jsonl";
        o.until = "Urban City";
        fs::create_directories(dir);
        std::ostringstream out, err;
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (app::play(o, out, err) != 0) state.SkipWithError(err.str().c_str());
        state.PauseTiming();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string text = out.str();
        const auto at = text.rfind("summary after ");
        if (at != std::string::npos) gameSeconds += std::stod(text.substr(at + 14));
        if (text.find("Subway levels won 10") == std::string::npos)
            state.SkipWithError("the Subway campaign was not won");
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["speedup_wall"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_PlaySubwayCampaign)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
