// The replay page and the balance runs: a whole `play` run with its replay page written (the
// page's size as a counter), and single balance runs of Subway levels, the unit a
// `fpsgame balance` worker repeats.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/balance/BalanceRun.h"
#include "app/play/Play.h"

namespace {

namespace fs = std::filesystem;

void BM_PlayWithReplayPage(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("fps-replay-bench-" + std::to_string(::getpid()));
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        app::PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir / "data";
        o.replay = dir / "replay.html";
        std::ostringstream out, err;
        state.ResumeTiming();
        if (app::play(o, out, err) != 0) state.SkipWithError(err.str().c_str());
        state.PauseTiming();
        bytes = static_cast<double>(fs::file_size(o.replay));
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    state.counters["page_bytes"] = bytes;
}
BENCHMARK(BM_PlayWithReplayPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BalanceRun(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const app::BalanceResult r =
            app::runBalanceCase({"subway", level, "UMP", seed++, {}}, FPS_SOURCE_DIR "/scenes");
        benchmark::DoNotOptimize(r.seconds);
    }
}
BENCHMARK(BM_BalanceRun)->Arg(1)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
