#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/timeline/Timeline.h"
#include "app/timeline/TraceWriter.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// One event of each shape the timeline and the samplers send, with the values that are hard to
// write: whole and fractional times, texts to escape, broken UTF-8, nested arrays and objects.
std::vector<PlayEvent> eventTable() {
    auto ev = [](double t, std::uint64_t frame, std::string scene, std::string kind, Json data) {
        PlayEvent e;
        e.time = t;
        e.frame = frame;
        e.scene = std::move(scene);
        e.kind = std::move(kind);
        e.line = "not in the trace";
        e.data = std::move(data);
        return e;
    };
    return {
        ev(0, 0, "", "progress", {{"cash", 0}, {"subwayUnlocked", 1}, {"cityUnlocked", 1}, {"guns", {"UMP"}}}),
        ev(0.016667, 1, "Splash", "scene", {{"from", ""}}),
        ev(2, 120, "MainMenu", "shown", {{"name", "Panel"}, {"path", "Canvas/Panel"}, {"texts", Json::array()}}),
        ev(12.5, 750, "MainMenu", "press", {{"label", "Campaign"}, {"path", "Canvas/Campaign"}}),
        ev(13.25, 795, "MainMenu", "text", {{"path", "A\"B\\C"}, {"text", "tab\there\nnew line \x01 </script>"}}),
        ev(14, 840, "MainMenu", "warning", {{"text", "caf\xc3\xa9 and a broken \xff byte"}}),
        ev(15.000001, 900, "Urban City", "cash", {{"cash", -25}, {"was", 4294967296LL}}),
        ev(16, 960, "Subway", "pos",
           {{"moved", {{1, 2.5, -3.0, 90}, {2, 0.01, 100.0, 359}}}, {"down", {2}}, {"fired", {{1, 3}}}}),
        ev(16.1, 966, "Subway", "actor", {{"id", 4}, {"kind", "soldier"}, {"name", "Soldier1"}, {"faction", "enemy"}}),
        ev(17, 1020, "Subway", "options",
           {{"seed", 18446744073709551615ULL},
            {"network", false},
            {"fill", {{"interstitial", 0.9}, {"tier1", 1e-7}}},
            {"startScene", nullptr}}),
        ev(18, 1080, "Subway", "input", {{"axis", "Mouse X"}, {"value", 0.1f}}),
        ev(19, 1140, "Subway", "store saved", Json::object()),
        ev(1e6 + 0.5, 60000030, "Arena", "summary", {{"ratio", 1.0 / 3}, {"big", 1.5e300}, {"tiny", -2.5e-300}}),
        // Data that names an event field takes its place.
        ev(20, 1200, "Subway", "odd", {{"n", 1}, {"scene", "Other"}}),
    };
}

std::string slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The trace of the table, in two frames, is the lines the writer has always written.
TEST(TraceWriter, WritesEachKindOfEventAsBefore) {
    const fs::path file = fs::temp_directory_path() / ("fps-trace-writer-" + std::to_string(getpid()) + ".jsonl");
    TraceWriter writer;
    std::string why;
    ASSERT_TRUE(writer.open(file, why)) << why;
    const auto events = eventTable();
    for (std::size_t i = 0; i < events.size(); ++i) {
        writer.write(events[i]);
        if (i == events.size() / 2) writer.endFrame();
    }
    ASSERT_TRUE(writer.close());
    const std::string written = slurp(file);
    fs::remove(file);
    EXPECT_EQ(written, slurp(FPS_SOURCE_DIR "/tests/app/timeline/data/trace_lines.jsonl"));
}

} // namespace
} // namespace app
