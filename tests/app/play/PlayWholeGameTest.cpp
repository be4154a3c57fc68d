// A whole game from a fresh data folder, read from its trace as a player and a tester would.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play/Play.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class PlayWholeGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir tmp{"fps-whole"};
        PlayOptions o;
        playInto(o, tmp);
    }

    static void playInto(PlayOptions& o, const testsupport::TempDir& tmp) {
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.buildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
        o.game.dataDir = tmp.path() / "data";
        o.trace = tmp.path() / "trace.jsonl";
        std::ostringstream out, err;
        rc_ = play(o, out, err);
        out_ = out.str();
        std::ifstream in(o.trace);
        events_.clear();
        for (std::string line; std::getline(in, line);) events_.push_back(Json::parse(line));
    }

    static inline int rc_ = -1;
    static inline std::string out_;
    static inline std::vector<Json> events_;
};

TEST_F(PlayWholeGame, GoesBackToTheShopWithTheCashItWinsAndStillFinishesEverything) {
    ASSERT_EQ(rc_, 0) << out_;
    std::vector<std::string> bought;
    std::set<std::string> wonLevels;
    for (const Json& e : events_) {
        if (e["event"] == "bought") bought.push_back(e["gun"].get<std::string>());
        if (e["event"] == "won")
            wonLevels.insert(e["campaign"].get<std::string>() + " " + std::to_string(e["level"].get<int>()));
    }
    EXPECT_GE(bought.size(), 2u) << out_;
    EXPECT_EQ(wonLevels.size(), 20u) << "ten levels of each campaign";
    EXPECT_EQ(events_.back()["event"], "summary");
    EXPECT_NE(out_.find("stopped: both campaigns and an arena match are finished"), std::string::npos) << out_;
}

// The counters that read the store show what it holds whenever they show anything, the first
// frame of their scene included (the scene file's placeholder "0" never shows). A press's change
// is in the trace before the frame that draws it, so each text is compared with the cash as the
// trace has it up to that text.
TEST_F(PlayWholeGame, NoFrameShowsACashCounterThatDisagreesWithTheStore) {
    long long cash = -1;
    int checked = 0;
    for (const Json& e : events_) {
        const std::string kind = e["event"];
        if (kind == "progress" && e.contains("cash")) cash = e["cash"].get<long long>();
        if (kind == "cash") cash = e["to"].get<long long>();
        if (kind != "text" || (e["path"] != "Menu/Cash" && e["path"] != "Shop/Cash")) continue;
        EXPECT_EQ(e["text"], std::to_string(cash)) << e.dump();
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// The shop's prices change a press apart, quicker than a clock's seconds: each is on the timeline.
TEST_F(PlayWholeGame, TheTimelineShowsEveryPriceTheShopShowed) {
    std::set<std::string> prices;
    for (const Json& e : events_)
        if (e["event"] == "text" && e["path"] == "Shop/Price") prices.insert(e["text"].get<std::string>());
    for (const char* p : {"500", "1000", "1500", "2000", "2500", "3000", "3500"})
        EXPECT_TRUE(prices.count(p)) << "Price " << p << " missing from the trace";
}

// At 30 frames a second with a 100 ms frame now and then, as a busy phone plays: the clock and
// the physics catch up by fixed steps and the built-in player still wins everything.
class PlayWholeGameUnderHitches : public PlayWholeGame {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir tmp{"fps-hitch"};
        PlayOptions o;
        o.game.fps = 30;
        std::string why;
        ASSERT_TRUE(parseHitch("0.02:100", o.game, why)) << why;
        playInto(o, tmp);
    }
};

TEST_F(PlayWholeGameUnderHitches, StillWinsBothCampaignsAndAMatch) {
    ASSERT_EQ(rc_, 0) << out_;
    std::set<std::string> wonLevels;
    for (const Json& e : events_)
        if (e["event"] == "won")
            wonLevels.insert(e["campaign"].get<std::string>() + " " + std::to_string(e["level"].get<int>()));
    EXPECT_EQ(wonLevels.size(), 20u) << out_;
    EXPECT_NE(out_.find("stopped: both campaigns and an arena match are finished"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("matches won 0"), std::string::npos) << out_;
}

TEST(PlayHitch, TakesAProbabilityAndMillisecondsAndRefusesAnythingElse) {
    GameOptions g;
    std::string why;
    EXPECT_TRUE(parseHitch("0.02:100", g, why));
    EXPECT_DOUBLE_EQ(g.hitchProbability, 0.02);
    EXPECT_DOUBLE_EQ(g.hitchMs, 100);
    for (const char* bad : {"", "0.02", "2:100", "0.5:0", "0.5:-3", "x:100", "0.1:100ms", "0.1:"}) {
        GameOptions untouched;
        EXPECT_FALSE(parseHitch(bad, untouched, why)) << bad;
        EXPECT_NE(why.find("P:MS"), std::string::npos) << bad;
        EXPECT_EQ(untouched.hitchMs, 0) << bad;
    }
}

} // namespace
} // namespace app
