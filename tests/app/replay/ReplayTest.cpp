/*
 * Follows a played game on its way to a replay page: play writes a trace of JSON lines, sceneMap
 * reduces a scene's colliders to flat footprints, and ReplayPage or replayFromTrace turns events
 * into one HTML page. The tests check each stage by itself, then that a page fed live events
 * equals a page fed the trace of the same events. Most of them read the game's real scenes under
 * FPS_SOURCE_DIR, so editing those scenes can change the results here. The fixture's playTrace
 * returns the trace and leaves the printed output in lastOut_, which the next call overwrites.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play/Play.h"
#include "app/replay/ReplayPage.h"
#include "app/replay/SceneMap.h"
#include "app/timeline/Timeline.h"
#include "app/timeline/TraceWriter.h"
#include "platform/engine/Log.h"
#include "platform/engine/navigation/Navigation.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the counter
        // keeps the tests within one process apart, so no test finds another's traces or data.
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() / ("fps-replay-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // With `traced` false, no trace and so no sampling.
    std::vector<json> playTrace(const std::string& name, double seconds, bool traced = true) {
        PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir_ / (name + "-data");
        fs::create_directories(o.game.dataDir); // a new one would be named on the timeline
        o.seconds = seconds;
        if (traced) o.trace = dir_ / (name + ".jsonl");
        std::ostringstream out, err;
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(play(o, out, err), 0) << err.str();
        lastOut_ = out.str();
        // An untraced run has no events to return; its only result is the text in lastOut_.
        if (!traced) return {};
        std::vector<json> lines;
        std::ifstream in(o.trace);
        // A malformed line makes parse throw, which fails the test, so the callers can take every
        // returned entry as valid JSON.
        for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
        return lines;
    }
    static std::string slurp(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::string lastOut_;
};

TEST_F(ReplayTest, PositionSamplesComeAtTheirRateListOnlyWhatMovedAndRepeatForEqualSeeds) {
    // Long enough to fight after the shop trip that the first won level pays for.
    playTrace("unsampled", 90, false);
    // Copied now, because the traced run below replaces lastOut_. The two outputs must be equal:
    // taking samples may not disturb the game, for example by drawing random numbers.
    const std::string unsampled = lastOut_;
    const auto trace = playTrace("a", 90);
    EXPECT_EQ(lastOut_, unsampled) << "sampling changed the game";
    // The names differ so that each run gets its own empty data folder; progress saved by run "a"
    // would otherwise change run "b".
    EXPECT_EQ(trace, playTrace("b", 90));

    std::map<int, json> actors; // id -> its "actor" event
    std::map<int, json> last;   // id -> its last sampled [x, z, yaw]
    std::set<long long> yaws;   // the player's headings
    // A negative value means no sample yet in this scene. It is reset at every scene event, so the
    // gap across a scene change is not measured.
    double previous = -1;
    std::string scene;
    int samples = 0, shots = 0;
    for (const auto& e : trace) {
        if (e["event"] == "scene") previous = -1, scene = e["name"];
        if (e["event"] == "actor") {
            // An id is announced once in the whole trace, across scene changes too, which is why
            // the maps are not cleared when the scene changes.
            EXPECT_FALSE(actors.count(e["id"])) << e;
            actors[e["id"]] = e;
        }
        if (e["event"] != "pos") continue;
        ++samples;
        EXPECT_EQ(e["scene"], scene);
        // One sample per tenth of a second at most, on the frame that reaches it.
        if (previous >= 0) {
            // A sample can come up to one frame after its tenth is reached and the next one on
            // time, so the shortest gap is 0.1 - 1/60, about 0.0833 s. The extra 1e-6 absorbs
            // rounding in the times.
            EXPECT_GE(e["t"].get<double>() - previous, 0.1 - 1.0 / 60 - 1e-6) << e;
        }
        previous = e["t"];
        for (const auto& m : e["moved"]) {
            const int id = m[0];
            ASSERT_TRUE(actors.count(id)) << "sampled before it was named: " << e;
            const json now = {m[1], m[2], m[3]};
            // For an id not sampled before, last[id] is created as null, which differs from any
            // array, so an actor's first listing passes.
            EXPECT_NE(last[id], now) << "listed without moving: " << e;
            last[id] = now;
            if (actors[id]["kind"] == "player") yaws.insert(m[3].get<long long>());
        }
        // The "shots" key may be absent from a sample, hence the empty default. The first element
        // of a shot is the id of an actor that must already be announced.
        for (const auto& s : e.value("shots", json::array())) {
            ++shots;
            ASSERT_TRUE(actors.count(s[0].get<int>())) << e;
        }
    }
    EXPECT_GT(samples, 100);
    EXPECT_GT(shots, 0);
    EXPECT_GT(yaws.size(), 5u) << "the player's arrow never turned";
    std::set<std::string> kinds;
    // An actor without a faction gets an empty one, so the player appears as "player/" and an
    // enemy soldier as "soldier/enemy".
    for (const auto& [id, a] : actors) kinds.insert(a["kind"].get<std::string>() + "/" + a.value("faction", ""));
    EXPECT_TRUE(kinds.count("player/") && kinds.count("soldier/enemy"));
}

TEST(SceneMap, StaticCollidersAsFootprintsInWorldPlace) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    ASSERT_TRUE(lib.loadManifest(FPS_SOURCE_DIR "/scenes"));
    const engine::SceneRead r = lib.parse(R"({ "entities": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [50, 1, 50] } }] },
      { "name": "Base", "position": [10, 0, 0], "rotation": [0, 90, 0], "children": [
          { "name": "Wall", "position": [0, 0, 2], "components": [
              { "type": "BoxCollider", "fields": { "size": [4, 3, 1], "center": [0, 1.5, 0] } }] } ] },
      { "name": "Crate", "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider" }] },
      { "name": "Lift", "components": [{ "type": "Rigidbody", "fields": { "isKinematic": true } }, { "type": "BoxCollider" }] },
      { "name": "Zone", "active": false, "position": [3, 0, 4], "components": [
          { "type": "SphereCollider", "fields": { "radius": 2, "isTrigger": true } }] },
      { "name": "Sentry", "active": false, "template": "SoldierRifle" } ] })",
                                          "test.json", "Test");
    ASSERT_TRUE(r.def) << (r.errors.empty() ? "" : r.errors[0].text());
    const auto map = sceneMap(*r.def);
    std::map<std::string, nlohmann::ordered_json> byName;
    // Keyed by name, so the scene above must keep its names unique: a second collider with the
    // same name would replace the first.
    for (const auto& s : map) byName[s["n"]] = s;
    EXPECT_FALSE(byName.count("Crate")) << "a body moves it";
    // A kinematic body is not moved by the physics, so Lift stays on the map while Crate, with an
    // ordinary body, is left off.
    EXPECT_TRUE(byName.count("Lift"));
    EXPECT_EQ(byName["Floor"].value("f", 0), 1);
    // Turned a quarter about y, its 4 m side runs along z; its parent's turn moved it to +x.
    std::set<std::pair<double, double>> corners;
    // A set makes the order of the corners irrelevant. The base at x = 10 turns the wall's local z
    // offset of 2 into x = 12; the 1 m thickness then spans x from 11.5 to 12.5 and the 4 m side z
    // from -2 to 2. Values are compared exactly, so leftovers of the rotation's sine and cosine
    // must not reach the map.
    for (const auto& p : byName["Wall"]["p"]) corners.emplace(p[0].get<double>(), p[1].get<double>());
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{11.5, -2}, {12.5, -2}, {11.5, 2}, {12.5, 2}}));
    EXPECT_FALSE(byName["Wall"].contains("f"));
    // A sphere becomes a circle given as x, z and radius. Zone is a trigger and inactive, and it
    // is still mapped, with "t" and "i" set to tell it apart.
    EXPECT_EQ(byName["Zone"]["c"], nlohmann::ordered_json::array({3, 4, 2}));
    EXPECT_EQ(byName["Zone"].value("t", 0), 1);
    EXPECT_EQ(byName["Zone"].value("i", 0), 1);
    for (const char* part : {"Hips", "Chest", "Head", "Legs"})
        EXPECT_FALSE(byName.count(part)) << "a soldier's " << part;
}

// A level's map is its geometry: every collider the navigation mesh is baked from, and no
// soldier's hit boxes.
TEST(SceneMap, ALevelsMapHoldsItsStaticGeometry) {
    for (const char* scene : {"Urban City", "Subway", "ENV"}) {
        SCOPED_TRACE(scene);
        engine::WorldOptions o;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        engine::World w(o);
        w.loadScene(scene);
        w.frame(1.0 / 60);
        ASSERT_EQ(w.sceneName(), scene);
        std::size_t solid = 0;
        for (const auto& s : sceneMap(*w.sceneDefinition())) {
            // Triggers carry "t" and do not count as solid, so they cannot make up for a missing
            // wall in the comparison below.
            if (!s.contains("t")) ++solid;
            for (const char* part : {"Hips", "Chest", "Head", "Legs"}) EXPECT_NE(s["n"], part);
        }
        const std::size_t statics = engine::Navigation::of(w).staticColliders();
        // Without this floor the next check would also pass for a scene where nothing was loaded,
        // as 0 >= 0.
        EXPECT_GE(statics, 40u);
        EXPECT_GE(solid, statics);
    }
}

// Each case gives the trace text, the expected return code and the message expected after the
// trace's path. Broken JSON is forgiven only in the last line with no newline after it, as when a
// run is killed while writing: the page is still made, with a warning. A bad line in the middle,
// or a whole line whose "t" is a text, fails with its line number.
TEST_F(ReplayTest, AReplayFromATraceNamesTheBadLineAndToleratesACutOffLastOne) {
    const std::string good = R"({"t":1,"frame":60,"scene":"MainMenu","event":"scene","name":"MainMenu"})";
    struct Case {
        std::string text;
        int rc;
        std::string message;
    } cases[] = {
        {good + "\n" + R"({"t":1.5,"frame":90,"scene":"MainMenu","event":"press","label":"Campaign"})" + "\n", 0, ""},
        {good + "\n{\"t\":2,\"fra", 0, ":2: the last line is cut off"},
        {good + "\nnot json\n" + good + "\n", 1, ":2: not a JSON line"},
        {good + "\n{\"t\":\"x\",\"scene\":\"A\",\"event\":\"scene\"}\n", 1, ":2: an event needs \"t\""},
        {"", 1, ": no events to replay"},
    };
    for (const auto& c : cases) {
        const fs::path trace = dir_ / "t.jsonl", out = dir_ / "r.html";
        // Removes the page of the previous case, so that the existence check below speaks for this
        // case alone.
        fs::remove(out);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before replayFromTrace opens it.
        std::ofstream(trace, std::ios::binary) << c.text;
        std::ostringstream err;
        EXPECT_EQ(replayFromTrace(trace, FPS_SOURCE_DIR "/scenes", out, err), c.rc) << c.text;
        if (!c.message.empty()) {
            EXPECT_NE(err.str().find(trace.string() + c.message), std::string::npos) << err.str();
        }
        EXPECT_EQ(fs::exists(out), c.rc == 0) << c.text;
        if (c.rc == 0) {
            EXPECT_NE(slurp(out).find("\"MainMenu\""), std::string::npos);
        }
    }
    std::ostringstream err;
    EXPECT_EQ(replayFromTrace(dir_ / "missing.jsonl", FPS_SOURCE_DIR "/scenes", dir_ / "r.html", err), 1);
    EXPECT_NE(err.str().find("missing.jsonl"), std::string::npos);
}

TEST_F(ReplayTest, TheDataCannotEndThePageScript) {
    engine::Log log;
    engine::SceneLibrary lib(log);
    ASSERT_TRUE(lib.loadManifest(FPS_SOURCE_DIR "/scenes"));
    ReplayPage page(lib);
    std::string why;
    ASSERT_TRUE(page.add(
        json{{"t", 1}, {"scene", "MainMenu"}, {"event", "text"}, {"path", "A"}, {"text", "</script><b>"}}, why));
    const std::string html = page.html();
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    EXPECT_NE(html.find("\\u003c/script>\\u003cb>"), std::string::npos);
}

// The page made as play runs holds what the page made from the run's trace holds: each event's
// data with its keys in order, however the timeline ordered them, nested ones too.
TEST_F(ReplayTest, APageFromTheEventsIsThePageFromTheirTrace) {
    using OJson = nlohmann::ordered_json;
    struct Row {
        double t;
        const char* scene;
        const char* kind;
        OJson data;
    };
    // The rows hold values that two ways of writing could render differently: keys out of
    // alphabetical order at several depths, a whole number stored as a float, a byte that is not
    // valid UTF-8, the largest unsigned 64-bit number, a float widened to double and an empty
    // object.
    const std::vector<Row> rows = {
        {0.5, "MainMenu", "shown", {{"path", "Canvas/Panel"}, {"name", "Panel"}, {"texts", {"b", "a"}}}},
        {1.25, "Subway", "pos", {{"moved", {{1, 2.5, -3.0, 90}}}, {"down", {1}}}},
        {2,
         "Subway",
         "text",
         {{"z", {{"y", 1}, {"x", {{{"q", true}, {"p", nullptr}}}}}}, {"a", "caf\xc3\xa9 \xff \"<"}}},
        {3, "Subway", "progress", {{"key", "TotalEarning"}, {"value", 5}}}, // left out
        {4, "Urban City", "cash", {{"cash", 18446744073709551615ULL}, {"was", -1}, {"rate", 0.1f}}},
        {5, "Urban City", "stop", OJson::object()},
    };
    engine::Log log;
    engine::SceneLibrary lib(log);
    ASSERT_TRUE(lib.loadManifest(FPS_SOURCE_DIR "/scenes"));
    ReplayPage direct(lib), fromTrace(lib);
    TraceWriter trace;
    const fs::path traceFile = dir_ / "t.jsonl";
    std::string why;
    ASSERT_TRUE(trace.open(traceFile, why)) << why;
    for (const Row& r : rows) {
        PlayEvent e;
        e.time = r.t;
        e.scene = r.scene;
        e.kind = r.kind;
        e.data = r.data;
        direct.add(e);
        trace.write(e);
    }
    // The trace has to be closed before it is read back, or its last lines could still be in a
    // buffer; the result also reports a failed write.
    ASSERT_TRUE(trace.close());
    std::ifstream in(traceFile);
    for (std::string l; std::getline(in, l);) ASSERT_TRUE(fromTrace.add(json::parse(l), why)) << why;
    // One less than the rows, because the "progress" event is accepted but not kept.
    EXPECT_EQ(direct.events(), rows.size() - 1);
    EXPECT_EQ(direct.html(), fromTrace.html());
}

} // namespace
} // namespace app
