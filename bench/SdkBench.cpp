// What the simulated SDKs cost a frame: a worker answer handed to the main thread, and an
// analytics event turned into its JSON line and written.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sdk/Sdks.h"

namespace {

// Frames of an interstitial kept going: loaded (a worker answer), shown, opened, closed,
// loaded again: one worker hand-over every three frames.
void BM_FrameWithAdCycle(benchmark::State& state) {
    engine::World world;
    auto& ads = sdk::of(world).ads();
    ads.interstitial.loaded += [&](const std::string&, const sdk::AdInfo&) { ads.showInterstitial("u"); };
    ads.interstitial.hidden += [&](const std::string& u, const sdk::AdInfo&) { ads.loadInterstitial(u); };
    ads.loadInterstitial("u");
    for (auto _ : state) world.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithAdCycle);

void BM_AnalyticsJsonLine(benchmark::State& state) {
    const sdk::AnalyticsEvent e{
        "Paid_ad_Impression",
        {{"value", 0.0025}, {"currency", "US"}, {"precision", "exact"}, {"network", "SimulatedNetwork"}}};
    const auto now = engine::SimulatedWallClock().now();
    for (auto _ : state) benchmark::DoNotOptimize(sdk::SimulatedAnalytics::jsonLine(e, now));
}
BENCHMARK(BM_AnalyticsJsonLine);

// Kept in memory and appended to the file with a flush, per event.
void BM_AnalyticsLogEventToFile(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("sdk-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        engine::WorldOptions o;
        o.dataDir = dir;
        engine::World world(o);
        auto& analytics = sdk::of(world).analytics();
        for (auto _ : state)
            analytics.logEvent(
                "Paid_ad_Impression",
                {{"value", 0.0025}, {"currency", "US"}, {"precision", "exact"}, {"network", "SimulatedNetwork"}});
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsLogEventToFile)->Iterations(20000);

} // namespace
