/*
 * Measures how fast the settings store reads a key and commits to disk. The two lookup benchmarks
 * load the same 30 keys and read one of them, so the gap between their times is what getInt costs
 * beyond a bare hash map find. The two commit benchmarks start from a real file already holding
 * those keys: one changes a value before each commit, the other sets the value already there.
 */
#include "platform/engine/store/Settings.h"

#include "platform/engine/Log.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// About the number of keys a game keeps: options plus a few progress counters.
std::vector<std::string> benchKeys() {
    std::vector<std::string> keys = {"Audio.Master",  "Audio.Music",      "Audio.Effects",  "Video.Width",
                                     "Video.Height",  "Video.Fov",        "Video.VSync",    "Input.Sensitivity",
                                     "Input.InvertY", "Progress.Mission", "Progress.Kills", "Progress.Deaths",
                                     "Progress.Coins"};
    // Continues from the 13 names above, adding Progress.Level13.Stars to Progress.Level29.Stars,
    // 30 keys in all.
    for (int i = static_cast<int>(keys.size()); i < 30; ++i)
        keys.push_back("Progress.Level" + std::to_string(i) + ".Stars");
    return keys;
}
constexpr std::string_view kLookedUp = "Progress.Kills";

// With is_transparent here and equal_to<> in the map, find takes a string_view without building a
// std::string.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

void BM_UnorderedMapHeterogeneousLookup(benchmark::State& state) {
    std::unordered_map<std::string, int, Hash, std::equal_to<>> map;
    int n = 0;
    for (const auto& k : benchKeys()) map.emplace(k, n++);
    std::string_view key = kLookedUp;
    for (auto _ : state) {
        // Makes the compiler assume key may have changed, so the lookup cannot be moved out of the
        // loop.
        benchmark::DoNotOptimize(key);
        const auto it = map.find(key);
        int v = it == map.end() ? -1 : it->second;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_UnorderedMapHeterogeneousLookup);

void BM_SettingsGetInt(benchmark::State& state) {
    engine::Log log;
    engine::Settings settings(log);
    int n = 0;
    for (const auto& k : benchKeys()) settings.setInt(k, n++);
    std::string_view key = kLookedUp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        int v = settings.getInt(key, -1);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SettingsGetInt);

// A real store file in its own temporary folder, removed afterwards.
class BenchStore {
public:
    BenchStore() : dir_(fs::temp_directory_path() / ("settings-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        settings_.open(dir_ / "progress.db");
        int n = 0;
        for (const auto& k : benchKeys()) settings_.setInt(k, n++);
        // Writes the initial keys now, so the first timed commit does not carry them.
        settings_.commitDurable();
    }
    ~BenchStore() {
        settings_.commitDurable();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    engine::Settings& settings() { return settings_; }

private:
    fs::path dir_;
    engine::Log log_;
    // Declared after log_, which it is built with and must not outlive.
    engine::Settings settings_{log_};
};

void BM_CommitOneChangedKey(benchmark::State& state) {
    BenchStore store;
    auto& s = store.settings();
    int frame = 0;
    for (auto _ : state) {
        // Kills starts at 10, its index in benchKeys, then takes 1, 2, 3, so each set is a real
        // change.
        s.setInt("Progress.Kills", ++frame);
        s.commit();
    }
    if (s.dirtyCount() != 0 || s.transactionsWritten() < static_cast<std::size_t>(frame))
        state.SkipWithError("commit did not write");
}
BENCHMARK(BM_CommitOneChangedKey);

void BM_CommitNothingChanged(benchmark::State& state) {
    BenchStore store;
    auto& s = store.settings();
    s.setInt("Progress.Kills", 10);
    s.commit();
    for (auto _ : state) {
        s.setInt("Progress.Kills", 10);
        s.commit();
    }
}
BENCHMARK(BM_CommitNothingChanged);

} // namespace
