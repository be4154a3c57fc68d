// The game as `fpsgame play` plays it from a fresh data folder, with the timeline and the trace
// written: the Subway campaign alone (start-up, menus, shop, its ten levels, up to the Urban City
// scene), and the whole game (both campaigns, the tutorial and an arena match).
// `speedup_wall` is game time over wall time: how many times faster than a person playing it.
// The trace's own cost: a frame's worth of typical lines (a position sample, an input, a press)
// written by the trace writer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/play/Play.h"
#include "app/timeline/TraceWriter.h"

namespace {

namespace fs = std::filesystem;

void playRun(benchmark::State& state, const char* until, const char* mustSay) {
    const fs::path dir = fs::temp_directory_path() / ("fps-play-bench-" + std::to_string(::getpid()));
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        app::PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir / "data";
        o.trace = dir / "trace.jsonl";
        if (until) o.until = until;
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
        if (text.find(mustSay) == std::string::npos) state.SkipWithError(mustSay);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["speedup_wall"] = gameSeconds / wallSeconds;
}

void BM_PlaySubwayCampaign(benchmark::State& state) { playRun(state, "Urban City", "Subway levels won 10"); }
void BM_PlayWholeGame(benchmark::State& state) {
    playRun(state, nullptr, "both campaigns and an arena match are finished");
}

void BM_TraceLines(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() / ("fps-trace-bench-" + std::to_string(::getpid()) + ".jsonl");
    app::TraceWriter trace;
    std::string why;
    if (!trace.open(file, why)) state.SkipWithError(why.c_str());
    std::vector<app::PlayEvent> frame(3);
    frame[0].kind = "pos";
    frame[0].data = {{"moved", {{1, 12.34, -5.67, 270}, {4, 3.5, 8.25, 90}, {5, -20.01, 14.0, 45}}},
                     {"shots", {{1, 12.34, -5.67, 40.1, -2.0}}},
                     {"fired", {{1, 2}}}};
    frame[1].kind = "input";
    frame[1].data = {{"axis", "Mouse X"}, {"value", 0.123456f}};
    frame[2].kind = "press";
    frame[2].data = {{"label", "Campaign"}, {"path", "Canvas/MainMenu/Campaign"}};
    for (auto& e : frame) {
        e.time = 1234.516667;
        e.frame = 74071;
        e.scene = "Urban City";
    }
    for (auto _ : state) {
        for (const auto& e : frame) trace.write(e);
        trace.endFrame();
    }
    trace.close();
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

BENCHMARK(BM_TraceLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySubwayCampaign)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlayWholeGame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
