/*
 * Plays the game automatically with a trace, drafts a scenario script from that trace and runs the
 * script in a second game, which must end with the same stored progress. The link between the
 * halves is text alone: play() writes the trace file, draftFromTrace() turns it into a script, and
 * ScenarioRunner runs it. A second test feeds in broken traces and checks the error and its line.
 */
#include "app/scenario/TraceRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/play/Play.h"
#include "app/scenario/ScenarioRunner.h"
#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Stored {
    int cash, subway, city;
    bool operator==(const Stored&) const = default;
};

// The fallbacks matter: a key that was not written reads as the same starting value in both games,
// so a run that earned or unlocked nothing still compares equal.
Stored stored(engine::Settings& s) {
    return {s.getInt("TotalEarning", 0), s.getInt("UnlockedLevel", 1), s.getInt("CityUnlockedlevel", 1)};
}

// A play run with its trace, drafted and run: the draft passes and ends where the run ended.
TEST(TraceRecorder, ADraftOfAPlayRunPassesAndEndsWhereTheRunEnded) {
    struct Case {
        const char* name;
        double seconds;
        const char* until;
        std::uint64_t seed;
        const char* scene = ""; // to start in
    };
    const Case cases[] = {
        {"menus into the shop", 3600, "gunselection", 1},
        {"into the first levels", 75, "", 3},
        {"the walker on the proving ground", 20, "", 1, "Range"}, // load passes the start-up scene
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir("fps-record");
        PlayOptions o;
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.dataDir = dir.path() / "data";
        o.game.seed = c.seed;
        o.seconds = c.seconds;
        o.until = c.until;
        o.scene = c.scene;
        o.trace = dir.path() / "trace.jsonl";
        std::ostringstream out, err;
        ASSERT_EQ(play(o, out, err), 0) << err.str();
        Stored played{};
        {
            // Reads the progress the finished run saved, in a block of its own so that the
            // database is closed again before the draft runs.
            engine::Log log;
            engine::Settings s(log);
            ASSERT_TRUE(s.open(o.game.dataDir / "progress.db"));
            played = stored(s);
        }

        std::ifstream trace(o.trace);
        std::string script, why;
        ASSERT_TRUE(draftFromTrace(trace, "trace.jsonl", script, why)) << why;
        EXPECT_NE(script.find(fmt::format("expect store TotalEarning == {}\n", played.cash)), std::string::npos);
        if (!*c.scene) {
            EXPECT_NE(script.find("\nclick \""), std::string::npos) << "the presses are in";
        }

        GameOptions g;
        g.scenesDir = o.game.scenesDir;
        // Gets neither the data folder nor the seed of the played run, so its progress at the end
        // comes from the script and not from what was saved before.
        Game game(g);
        std::ostringstream results;
        ScenarioRunner runner(g, results);
        runner.runIn(game, script, "draft.scn");
        runner.printSummary();
        EXPECT_EQ(runner.exitCode(), 0) << results.str();
        EXPECT_GE(runner.passed(), 5u) << results.str(); // the scenes and the final store at least
        EXPECT_EQ(stored(game.world().settings()), played);
        // A run with a goal must end in that scene; the others stop when their time is up, and
        // their drafts must hold input lines.
        if (*c.until) {
            EXPECT_EQ(game.world().sceneName(), c.until);
        } else {
            EXPECT_NE(script.find("\ninput "), std::string::npos) << "the moves are in";
        }
    }
}

TEST(TraceRecorder, ATraceItCannotUseIsNamedWithItsLine) {
    const std::string press =
        R"({"t":1,"frame":60,"scene":"MainMenu","event":"press","label":"Campaign","path":"Menu/Campaign"})";
    struct Case {
        std::string trace;
        const char* error; // nullptr: drafted
    };
    // Broken JSON is an error with its line number, except in a last line that was cut off, which
    // is passed over. The good line before it still makes a draft.
    const Case cases[] = {
        {"", "t.jsonl: the trace is empty"},
        {"{nope\n" + press + "\n", "t.jsonl:1: not a JSON object"},
        {press + "\n[1, 2]\n" + press + "\n", "t.jsonl:2: not a JSON object"},
        {R"({"event":"press"})"
         "\n",
         "t.jsonl:1: not a trace event"},
        {R"({"frame":3,"event":"input","axis":"Horizontal"})"
         "\n",
         "t.jsonl:1: the input event is not as play writes it"},
        {press + "\n" + R"({"t":1,"frame":61,"sce)", nullptr}, // a game killed while writing its last line
        {R"({"frame":5,"event":"text","path":"A/B","text":"two\nlines"})"
         "\n",
         nullptr},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.trace);
        std::string script, why;
        const bool ok = draftFromTrace(in, "t.jsonl", script, why);
        EXPECT_EQ(ok, c.error == nullptr) << c.trace << "\n" << why;
        if (c.error) EXPECT_TRUE(why.starts_with(c.error)) << why;
        else EXPECT_NE(script.find("\nboot\n"), std::string::npos) << script;
    }
}

} // namespace
} // namespace app
