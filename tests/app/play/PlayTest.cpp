/*
 * Runs the game's play command end to end against the shipped scenes and checks what it leaves
 * behind: the return code, the printed timeline, the error text, the JSON trace and the progress
 * store. A test prepares options and perhaps a store, calls run(), which captures the output and
 * parses the trace, and then searches those captures with helpers such as printed() and traced().
 * The table-driven tests that play the game share one fixture across their cases, so they wipe the
 * data folder before each case, and those that alter more options rebuild them too. A few tests
 * leave the game aside and exercise the ad-fill parser, the store lock and the program's command
 * line directly.
 */
#include "app/play/Play.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Program.h"
#include "app/game/StoreLock.h"
#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for every TEST_F, so folders and options never pass from one
// test to another. Within one test they do persist from run to run, which is why loops over cases
// have to reset what the previous case changed.
class PlayTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpOptions(); }
    // Kept apart from SetUp so that a test can assign a fresh PlayOptions{} between cases and then
    // restore the paths. Without the second step the reset options would lack these scene,
    // settings and data paths.
    void SetUpOptions() {
        options_.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        options_.game.buildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
        options_.game.dataDir = dir_ / "data";
    }

    // Writes progress into the data folder's store, as an earlier run would have left it.
    void store(const std::map<std::string, int>& values) {
        // The folder may not exist yet, since tests call this before the first run or just after
        // deleting it.
        fs::create_directories(options_.game.dataDir);
        engine::Log log;
        engine::Settings s(log);
        ASSERT_TRUE(s.open(options_.game.dataDir / "progress.db"));
        for (const auto& [k, v] : values) s.setInt(k, v);
        s.commit();
    }
    // Opens the store anew instead of asking the game, so the answer is what reached the disk. The
    // check on opening is an EXPECT because GoogleTest's ASSERT macros can only be used in
    // functions that return void.
    int stored(const std::string& key, int def) {
        engine::Log log;
        engine::Settings s(log);
        EXPECT_TRUE(s.open(options_.game.dataDir / "progress.db"));
        return s.getInt(key, def);
    }
    // Plays once with the current options and replaces out_, err_ and trace_ with the results. The
    // return code goes back to the caller unchecked, because some tests expect a failure.
    int run() {
        std::ostringstream out, err;
        const fs::path trace = dir_ / "trace.jsonl";
        // Removes the default trace first, so a run that stops before writing one cannot leave the
        // previous run's events to be read as its own.
        fs::remove(trace);
        // A trace path set by the test wins. The default, once filled in, stays in options_ for
        // later runs until the options are rebuilt.
        if (tracing_ && options_.trace.empty()) options_.trace = trace;
        const int rc = play(options_, out, err);
        out_ = out.str();
        err_ = err.str();
        trace_.clear();
        // If the trace path is empty or the file was never made, the stream fails to open, the
        // loop reads nothing and trace_ stays empty. Checks that an event is absent then pass
        // trivially, so they need a positive check beside them.
        std::ifstream in(options_.trace);
        for (std::string l; std::getline(in, l);) trace_.push_back(nlohmann::json::parse(l));
        return rc;
    }
    bool printed(const std::string& s) const { return out_.find(s) != std::string::npos; }
    // Whether the trace holds an event with every field of `want` ("event" is its kind); a null
    // field must be absent, an object field holds at least the fields given.
    static bool holds(const nlohmann::json& e, const nlohmann::json& want) {
        // Only the fields of `want` are visited, so extra fields in the event never matter. For
        // example, {"event": "bought"} matches a purchase of whatever gun at whatever price.
        for (const auto& [k, v] : want.items()) {
            // For a null the field's presence is the failure, for other values its absence is.
            // This test must come before e[k] below, because indexing a const JSON object with a
            // missing key is undefined.
            if (v.is_null() ? e.contains(k) : !e.contains(k)) return false;
            if (v.is_null()) continue;
            // Objects recurse and so match as subsets, while arrays and plain values must be equal
            // in full. Wanting {"params": {"value": 0.001}} accepts an event whose params also
            // carry a currency.
            if (v.is_object() ? !holds(e[k], v) : e[k] != v) return false;
        }
        return true;
    }
    bool traced(const nlohmann::json& want) const {
        return std::any_of(trace_.begin(), trace_.end(), [&](const nlohmann::json& e) { return holds(e, want); });
    }
    // Counts events of exactly this kind; an event without the field reads as an empty kind
    // instead of throwing.
    std::size_t tracedCount(const std::string& kind) const {
        return static_cast<std::size_t>(std::count_if(
            trace_.begin(), trace_.end(), [&](const nlohmann::json& e) { return e.value("event", "") == kind; }));
    }
    // The run's closing summary (an empty object when there is none).
    nlohmann::json summary() const {
        for (const auto& e : trace_)
            if (e.value("event", "") == "summary") return e;
        return nlohmann::json::object();
    }

    // Must stay declared before dir_, which is initialised from it: members are initialised in the
    // order of declaration.
    testsupport::TempDir tmp_{"fps-play"};
    fs::path dir_ = tmp_.path();
    PlayOptions options_;
    std::string out_, err_;
    std::vector<nlohmann::json> trace_;
    bool tracing_ = true; // off where the trace file itself could not be written
};

using Events = std::vector<nlohmann::json>;

// Each case seeds the store, plays as far as the level selection and compares the shop's decision
// with the cash and gun stored afterwards. With 2600 in cash and ScarL owned, M416 costs 2500, so
// 100 is left and the selected gun is 5.
TEST_F(PlayTest, TheShopBuysTheBestGunTheCashCoversAndTakesFreeCashWithNone) {
    // `progress` is written to the store before the run. Each entry of `traced` must match at
    // least one event and each of `notTraced` must match none; `cash` and `selectedGun` are read
    // back from the store.
    struct Case {
        const char* name;
        std::map<std::string, int> progress;
        Events traced, notTraced;
        int cash, selectedGun;
    };
    const nlohmann::json freeCash = {{"event", "press"}, {"label", "Free Cash"}};
    // Names the kind alone, so it matches a purchase of any gun and, among the absent events,
    // rules out all of them.
    const nlohmann::json anyPurchase = {{"event", "bought"}};
    const Case cases[] = {
        {"fresh: free cash, and nothing better than the first gun at that price",
         {},
         {freeCash,
          {{"event", "cash"}, {"from", 0}, {"to", 500}},
          {{"event", "ad requested"}, {"format", "rewarded"}},
          {{"event", "shop"}, {"cash", 500}, {"plan", "play with UMP"}}},
         {anyPurchase},
         500,
         0},
        {"enough for ScarL",
         {{"TotalEarning", 1000}},
         {{{"event", "shop"}, {"cash", 1000}, {"plan", "buy ScarL for 1000"}},
          {{"event", "bought"}, {"gun", "ScarL"}, {"price", 1000}},
          {{"event", "cash"}, {"from", 1000}, {"to", 0}}},
         {freeCash},
         0,
         2},
        {"ScarL owned, enough for M416",
         {{"TotalEarning", 2600}, {"ScarL", 1}},
         {{{"event", "bought"}, {"gun", "M416"}, {"price", 2500}}},
         {},
         100,
         5},
        {"ScarL owned, cash for nothing better: plays ScarL",
         {{"TotalEarning", 900}, {"ScarL", 1}},
         {{{"event", "shop"}, {"cash", 900}, {"plan", "play with ScarL"}}},
         {anyPurchase},
         900,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cash and guns from the case before would otherwise change what the shop can afford.
        fs::remove_all(options_.game.dataDir);
        store(c.progress);
        options_.until = "LevelSelection";
        ASSERT_EQ(run(), 0) << err_;
        for (const auto& e : c.traced) EXPECT_TRUE(traced(e)) << e.dump() << "\n" << out_;
        for (const auto& e : c.notTraced) EXPECT_FALSE(traced(e)) << e.dump() << "\n" << out_;
        // Proves that the run ended at the wanted scene and not for another reason, such as the
        // time limit.
        EXPECT_TRUE(traced({{"event", "stop"}, {"reason", "reached scene \"LevelSelection\""}})) << out_;
        EXPECT_EQ(stored("TotalEarning", 0), c.cash);
        EXPECT_EQ(stored("SelectedGun", 0), c.selectedGun) << "the gun on show when Play was pressed";
    }
}

// Checks the options by their effects in the game. With interstitials off they are still requested
// but not shown, and rewarded ads go on as before. With no network, Free Cash is still pressed,
// but the cash never goes from 0 to 500 and no ad of any kind is shown.
TEST_F(PlayTest, NetworkAndAdFillOptionsReachTheGame) {
    struct Case {
        const char* name;
        bool network;
        std::vector<std::string> fill;
        Events traced, notTraced;
    };
    // The mediation's own ads, not the second network's.
    auto mediation = [](const char* kind, const char* format) {
        // The null makes holds() demand that the event has no "network" field, so events that name
        // a network do not count here.
        return nlohmann::json{{"event", kind}, {"format", format}, {"network", nullptr}};
    };
    const Case cases[] = {
        {"all filling",
         true,
         {},
         {mediation("ad requested", "interstitial"), mediation("ad shown", "interstitial"),
          mediation("ad shown", "rewarded")},
         {}},
        {"no interstitials",
         true,
         {"interstitial=off"},
         {mediation("ad requested", "interstitial"), mediation("ad shown", "rewarded")},
         {mediation("ad shown", "interstitial")}},
        {"no network",
         false,
         {},
         {{{"event", "press"}, {"label", "Free Cash"}}},
         {{{"event", "cash"}, {"from", 0}, {"to", 500}}, {{"event", "ad shown"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(options_.game.dataDir);
        // Fill settings accumulate in options_.sdk, so "interstitial=off" would leak into the next
        // case without a fresh start.
        options_ = PlayOptions{};
        SetUpOptions();
        options_.until = "LevelSelection";
        options_.network = c.network;
        std::string why;
        for (const auto& f : c.fill) ASSERT_TRUE(parseAdFill(f, options_.sdk, why)) << why;
        ASSERT_EQ(run(), 0) << err_;
        for (const auto& e : c.traced) EXPECT_TRUE(traced(e)) << e.dump() << "\n" << out_;
        for (const auto& e : c.notTraced) EXPECT_FALSE(traced(e)) << e.dump() << "\n" << out_;
    }
}

// Level ends carry the tiered overlay: the second network's requests and shows are counted by
// tier, apart from the mediation's interstitials.
TEST_F(PlayTest, TheSecondNetworksAdsAreCountedByTierApart) {
    options_.seconds = 60;
    std::string why;
    ASSERT_TRUE(parseAdFill("tier1=off", options_.sdk, why)) << why;
    ASSERT_EQ(run(), 0) << err_;
    const nlohmann::json end = summary();
    // Stops the test here when there was no summary, for which summary() returns an empty object,
    // before the key is used to index a const object.
    ASSERT_TRUE(end.contains("secondNetworkRequested")) << out_;
    const nlohmann::json& requested = end["secondNetworkRequested"];
    const nlohmann::json& shown = end["secondNetworkShown"];
    // Every tier-1 request fails over to tier 2, and only tier 2 is ever shown.
    EXPECT_GE(requested.value("tier 1", 0), 1) << end.dump();
    // The defaults differ on purpose: with both tiers missing, 0 is compared with -1 and the check
    // fails, where equal defaults would let it pass.
    EXPECT_EQ(requested.value("tier 1", 0), requested.value("tier 2", -1)) << end.dump();
    // Exactly two tiers were asked: tier 2 fills, so no request falls through to a third.
    EXPECT_EQ(requested.size(), 2u) << end.dump();
    EXPECT_GE(shown.value("tier 2", 0), 1) << end.dump();
    EXPECT_EQ(shown.size(), 1u) << "tier 1 is never shown\n" << end.dump();
    // Both counts must match exactly, but other ad formats in the summary are ignored, since
    // nested objects are matched as subsets.
    EXPECT_TRUE(holds(end, {{"adsRequested", {{"banner", 1}, {"interstitial", 5}}}})) << end.dump();
}

// Play's ad SDKs behave as on a phone unless the instant profile is asked for; the summary says
// which and counts what the phone made the game meet.
TEST_F(PlayTest, TheSummaryNamesTheSdkProfileAndCountsWhatItDid) {
    struct Case {
        sdk::Profile profile;
        const char* line;
    };
    // The phone line stops before its first number, as those counts depend on how the run goes.
    // The instant line is given in full with its newline, so all four counts must be zero.
    const Case cases[] = {
        {sdk::Profile::Phone, "ad SDKs    profile phone; refreshes "},
        {sdk::Profile::Instant,
         "ad SDKs    profile instant; refreshes 0, refused shows 0, timeouts 0, late revenue 0\n"},
    };
    // Pins the default separately, because the cases below set the profile themselves and would
    // not notice if it changed.
    EXPECT_EQ(PlayOptions{}.sdk.profile, sdk::Profile::Phone);
    for (const Case& c : cases) {
        SCOPED_TRACE(sdk::profileName(c.profile));
        fs::remove_all(options_.game.dataDir);
        options_ = PlayOptions{};
        SetUpOptions();
        options_.sdk = sdk::Behaviour::of(c.profile);
        options_.seconds = 60;
        ASSERT_EQ(run(), 0) << err_;
        EXPECT_TRUE(printed(c.line)) << out_;
    }
}

// Compares two records of the same run: the lines of the game's own analytics file and the
// analytics events of the trace.
TEST_F(PlayTest, EveryAnalyticsEventSentIsOnTheTimelineWithItsParameters) {
    options_.until = "Subway";
    ASSERT_EQ(run(), 0) << err_;
    std::ifstream sent(options_.game.dataDir / "analytics.jsonl");
    std::size_t lines = 0;
    for (std::string l; std::getline(sent, l);) ++lines;
    // Without a lower bound, an empty file and an empty trace would agree at 0 and the comparison
    // below would prove nothing.
    EXPECT_GT(lines, 2u);
    EXPECT_EQ(tracedCount("analytics"), lines) << out_;
    EXPECT_TRUE(traced({{"event", "analytics"}, {"name", "subway"}, {"params", {{"subway_Start", "0"}}}})) << out_;
    EXPECT_TRUE(traced(
        {{"event", "analytics"}, {"name", "Paid_ad_Impression"}, {"params", {{"value", 0.001}, {"currency", "US"}}}}))
        << out_;
}

// A fresh data folder: the first team-deathmatch road leads through the tutorial, each of its
// prompts on the timeline as it comes and goes, and only then to the arena.
TEST_F(PlayTest, AFreshFolderPlaysTheTutorialBeforeTheArenaWithEachPromptOnTheTimeline) {
    ASSERT_EQ(run(), 0) << err_;
    // Fragments of the printed timeline in the order they must appear. Other lines may come
    // between them, and several stop partway through the prompt's text, so the rest of its wording
    // is free to change.
    const std::vector<std::string> inOrder = {
        "pressed [Team Deathmatch]",
        "scene \"StartCutscene\"",
        "shown LookPad: \"Swipe across the screen to look around.\"",
        "hidden LookPrompt",
        "shown WalkPrompt: \"Well done.",
        "hidden WalkPrompt",
        "shown GunPrompt: \"Tap the gun button",
        "hidden GunPrompt",
        "shown ZoomPrompt: \"Hold the aim button",
        "hidden ZoomPrompt",
        "shown FinishPrompt",
        "hidden FinishPrompt",
        "StartCutscene  shown LevelCompletePatti: \"Training complete!\"",
        "MainMenu       scene \"MainMenu\"",
    };
    // Position of the last match. Each search starts from there, so a fragment that occurs only
    // earlier in the output counts as missing.
    std::size_t at = 0;
    for (const auto& line : inOrder) {
        const std::size_t found = out_.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out_;
        at = found;
    }
    EXPECT_EQ(stored("tutorial", 0), 1);
    // Searched from the beginning and not from `at`, so that an arena entered before the tutorial
    // ended is found and fails the check. The run may also stop before the arena is reached, which
    // is allowed.
    const std::size_t arena = out_.find("scene \"ENV\"");
    if (arena != std::string::npos) {
        EXPECT_GT(arena, at) << "the arena comes after the tutorial";
    }
}

using testsupport::FileSizeLimit;

// Plays the same 90 seconds with and without room on the disk. The game must behave alike on
// screen in both, and differ only in the return code, the messages and what the store holds at the
// end.
TEST_F(PlayTest, ProgressThatCannotBeWrittenIsSaidAndTheGameEndsWithAnError) {
    struct Case {
        const char* name;
        rlim_t limit; // 0: none
        int rc;
    };
    // Room for the store as it is and the first lines of the logs, none for a commit.
    const Case cases[] = {{"room for everything", 0, 0}, {"a disk with no room left", 4096, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(options_.game.dataDir);
        // Written before the size limit is set, so the store exists with 300 in cash whichever
        // case runs.
        store({{"TotalEarning", 300}});
        options_.seconds = 90;
        // A full disk would cut the trace short too: this test reads the printed timeline.
        tracing_ = false;
        int rc = 0;
        {
            // Another reader keeps the store's shared-memory index (32 kB) made before the disk fills.
            sqlite3* reader = nullptr;
            ASSERT_EQ(sqlite3_open((options_.game.dataDir / "progress.db").c_str(), &reader), SQLITE_OK);
            // SQLite opens a database file lazily, so it takes a real query, not just
            // sqlite3_open, to make this connection touch the store.
            ASSERT_EQ(sqlite3_exec(reader, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr), SQLITE_OK);
            std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeReader(reader, sqlite3_close);
            // Set last, after the store and the reader are ready, and left empty when the case has
            // no limit. Being declared after the reader it is destroyed before it, and both are
            // gone before the checks below open the store again.
            std::optional<FileSizeLimit> limit;
            if (c.limit) {
                limit.emplace(c.limit);
                ASSERT_TRUE(limit->ok());
            }
            rc = run();
        }
        EXPECT_EQ(rc, c.rc) << err_;
        const bool full = c.limit != 0;
        // Comparing with `full` tests both directions: the message must appear when the disk is
        // full and must not appear when there is room.
        EXPECT_EQ(printed("progress not saved: "), full) << out_;
        EXPECT_EQ(err_.find("could not be saved to") != std::string::npos, full) << err_;
        EXPECT_EQ(err_.find("is incomplete: ") != std::string::npos, full) << "the game log, said once\n" << err_;
        EXPECT_TRUE(printed("stopped: the time limit of 90 s")) << "the game went on in memory\n" << out_;
        EXPECT_TRUE(printed("won Subway level 1")) << out_;
        EXPECT_TRUE(printed("cash 300 → 800 (+500)")) << out_;
        // A store that could not be written still holds what it held before.
        if (full) {
            EXPECT_EQ(stored("TotalEarning", 0), 300);
        } else {
            // A lower bound, because the run may win more after the first 500: 300 + 500 = 800 is
            // the least that must be stored.
            EXPECT_GE(stored("TotalEarning", 0), 800);
        }
    }
}

TEST_F(PlayTest, WhatGoesWrongWithTheStoreOrAScenesIsOnScreen) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int rc;
        Events traced;
        std::vector<std::string> errors;
    };
    // Taken once, before the loop rebuilds the options; it stays right because SetUpOptions()
    // always derives the same folder from dir_.
    const fs::path db = options_.game.dataDir / "progress.db";
    const fs::path scenes = dir_ / "scenes";
    const Case cases[] = {
        {"a store that cannot be read is replaced",
         [&] {
             fs::create_directories(options_.game.dataDir);
             // Enough bytes for a whole page, but without the header that marks an SQLite file.
             // The temporary stream is closed at the end of the statement, so the bytes are on
             // file before the game opens it.
             std::ofstream(db) << std::string(4096, 'x');
             options_.until = "MainMenu";
         },
         0,
         {{{"event", "store replaced"},
           {"from", db.string()},
           {"to", db.string() + ".corrupt-1"},
           {"reason", "it is not an SQLite database"}},
          {{"event", "summary"}, {"logErrors", 0}, {"logWarnings", 1}}},
         {}},
        {"a broken copy of a scene stops the game when it is asked for",
         [&] {
             // Works on a copy, so the shipped scenes that other tests read are left alone.
             fs::copy(FPS_SOURCE_DIR "/scenes", scenes, fs::copy_options::recursive);
             std::ifstream in(scenes / "subway.json");
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             const auto at = text.find("\"KillSound\"");
             ASSERT_NE(at, std::string::npos);
             // 11 is the length of "KillSound" with its two quotes (9 + 2). The quotes in the
             // search keep longer names that merely contain the word from matching.
             text.replace(at, 11, "\"KillSounds\"");
             std::ofstream(scenes / "subway.json", std::ios::trunc) << text;
             options_.game.scenesDir = scenes;
         },
         1,
         {{{"event", "stop"}, {"reason", "scene \"Subway\" could not be entered"}}},
         {"the game asked for scene \"Subway\", which cannot be entered:\n  subway.json: /entities/",
          "SUBWAYController has no field \"KillSounds\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_ = PlayOptions{};
        SetUpOptions();
        fs::remove_all(options_.game.dataDir);
        fs::remove_all(scenes);
        // An ASSERT that fails inside the lambda returns only from the lambda. This wrapper passes
        // the failure on and ends the test, instead of playing with a half-prepared folder.
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        EXPECT_EQ(run(), c.rc) << err_;
        for (const auto& e : c.traced) EXPECT_TRUE(traced(e)) << e.dump() << "\n" << out_;
        for (const auto& s : c.errors) EXPECT_NE(err_.find(s), std::string::npos) << s << "\n" << err_;
        // Running into the time limit would mean that the expected ending never came, even if the
        // other checks happened to pass.
        EXPECT_FALSE(std::any_of(trace_.begin(), trace_.end(), [](const nlohmann::json& e) {
            return e.value("event", "") == "stop" && e.value("reason", "").starts_with("the time limit");
        })) << out_;
    }
}

// Accepted settings have a known format or tier, an equals sign and on or off. The refused ones
// break one of these each: tier 4, no equals sign, "maybe", an unknown format and an empty name.
TEST(PlayOptions, AdFillSettings) {
    struct Case {
        const char* setting;
        bool ok;
    };
    const Case cases[] = {{"interstitial=off", true}, {"mrec=on", true},       {"tier3=off", true},
                          {"tier4=off", false},       {"interstitial", false}, {"banner=maybe", false},
                          {"video=off", false},       {"=off", false}};
    for (const Case& c : cases) {
        sdk::Behaviour b;
        std::string why;
        EXPECT_EQ(parseAdFill(c.setting, b, why), c.ok) << c.setting;
        if (!c.ok) {
            // The reason must quote the setting as given, so that the user can tell which one was
            // refused.
            EXPECT_NE(why.find(c.setting), std::string::npos) << why;
        }
    }
    sdk::Behaviour b;
    std::string why;
    ASSERT_TRUE(parseAdFill("rewarded=off", b, why));
    // Applied to the same object as the line before: the two settings must add up, and the formats
    // and tiers not named must keep their full chance of 1.0.
    ASSERT_TRUE(parseAdFill("tier2=off", b, why));
    EXPECT_EQ(b.fillChance(sdk::AdFormat::Rewarded), 0.0);
    EXPECT_EQ(b.fillChance(sdk::AdFormat::Interstitial), 1.0);
    EXPECT_EQ(b.tierFillChance(2), 0.0);
    EXPECT_EQ(b.tierFillChance(1), 1.0);
}

TEST_F(PlayTest, WhatCannotBeUsedStopsBeforeTheGameStarts) {
    // Declared outside the lambda that fills it, so that the lock is still held when run() tries
    // to take it.
    std::optional<StoreLock> held;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    // The lambdas capture by reference and run after the options are rebuilt, so each changes the
    // options that its own run will use.
    const Case cases[] = {
        {"a data folder that cannot be made", [&] { options_.game.dataDir = "/proc/self/fpsgame-data"; },
         "cannot create the data folder"},
        {"a data folder that cannot be written (as root, every folder can)",
         [&] {
             fs::create_directories(options_.game.dataDir);
             fs::permissions(options_.game.dataDir, fs::perms::owner_read | fs::perms::owner_exec);
         },
         ::geteuid() == 0 ? nullptr : "cannot write in the data folder"},
        {"a data folder another game holds",
         [&] {
             std::string why;
             fs::create_directories(options_.game.dataDir);
             held = StoreLock::acquire(options_.game.dataDir, why);
             ASSERT_TRUE(held) << why;
         },
         "is in use by another fpsgame"},
        {"a trace that cannot be written", [&] { options_.trace = dir_ / "no" / "such" / "trace.jsonl"; },
         "cannot write the trace"},
        {"a replay page that cannot be written", [&] { options_.replay = dir_ / "no" / "such" / "replay.html"; },
         "cannot write the replay"},
        {"a scene that does not exist", [&] { options_.until = "Moon"; }, "no scene \"Moon\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.message) continue;
        options_ = PlayOptions{};
        SetUpOptions();
        fs::remove_all(options_.game.dataDir);
        // Lets go of the lock an earlier case may have taken, so that it cannot be what stops this
        // one.
        held.reset();
        c.prepare();
        EXPECT_EQ(run(), 1);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_EQ(out_, "") << "nothing was played";
        fs::permissions(dir_, fs::perms::owner_all);
        // Gives back the write permission that one case takes away, which deleting anything inside
        // the folder would need. The check for existence comes first because fs::permissions
        // throws on a missing path, and some cases never create the folder.
        if (fs::exists(options_.game.dataDir)) fs::permissions(options_.game.dataDir, fs::perms::owner_all);
    }
}

TEST_F(PlayTest, TheLockKeepsASecondGameOffUntilTheFirstLetsGo) {
    std::string why;
    {
        auto first = StoreLock::acquire(dir_, why);
        ASSERT_TRUE(first) << why;
        // Both attempts come from this same process, so the lock must exclude a second holder even
        // there, and its message must name the folder and the process that holds it.
        EXPECT_FALSE(StoreLock::acquire(dir_, why));
        EXPECT_NE(why.find(dir_.string()), std::string::npos) << why;
        EXPECT_NE(why.find(fmt::format("(process {})", getpid())), std::string::npos) << why;
    }
    // The returned lock is a temporary, released again at the end of this statement.
    EXPECT_TRUE(StoreLock::acquire(dir_, why)) << "released with the first";
    // The folder must exist beforehand: acquire() reports an error instead of creating it.
    EXPECT_FALSE(StoreLock::acquire(dir_ / "missing", why));
    EXPECT_NE(why.find("cannot make the lock file"), std::string::npos) << why;

    // A lock file that points elsewhere is refused, and what it points at keeps its bytes.
    const fs::path linked = dir_ / "linked";
    fs::create_directories(linked);
    std::ofstream(dir_ / "precious.txt") << "keep me";
    // Puts a link where the lock file belongs. If acquire() followed it and wrote its own
    // contents, the text in precious.txt would be lost.
    fs::create_symlink(dir_ / "precious.txt", linked / StoreLock::kFileName);
    EXPECT_FALSE(StoreLock::acquire(linked, why));
    EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;
    std::ifstream in(dir_ / "precious.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(PlayTest, TheProgramExplainsItselfAndRefusesBadOptions) {
    auto program = [](std::vector<std::string> args) {
        // Inserted before any pointers are taken, since an insertion moves the strings and would
        // leave them dangling. `args` is the lambda's own copy, so the pointers in argv stay valid
        // throughout the call.
        args.insert(args.begin(), "fpsgame");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int rc = runProgram(static_cast<int>(argv.size()), argv.data());
        const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        return std::pair{rc, out};
    };
    auto [rc, out] = program({"play", "--help"});
    EXPECT_EQ(rc, 0);
    for (const char* option :
         {"--data-dir", "--seed", "--seconds", "--until", "--no-network", "--ad-fill", "--fps", "--trace"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    std::tie(rc, out) = program({"play", "--data-dir", (dir_ / "d").string(), "--ad-fill", "popup=on"});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("unknown ad format \"popup\""), std::string::npos) << out;
    // Shows that the bad setting was caught before a store was created, not merely reported along
    // the way.
    EXPECT_FALSE(fs::exists(dir_ / "d" / "progress.db")) << "refused before the game started";
}

TEST_F(PlayTest, TheProvingGroundIsWalkedAndItsRobotsAndIndicatorsAreOnTheTimeline) {
    options_.scene = "Range";
    options_.seconds = 60;
    ASSERT_EQ(run(), 0) << err_;
    // Only presence is checked, not order: the robots and the walker act independently of each
    // other, so their lines may interleave.
    for (const char* s :
         {"scene \"Range\"", "the walker reached \"RobotYard\"", "Robot: TRAVEL_NODE -> TRAVEL_NODE_SHOOT",
          "Robot turns blue: ram armed", "Robot: PAUSE -> ATTACK", "Robot fires a burst", "RobotSniper fires",
          "PortalTurret fires an orb", "indicator \"Shot\" x", "indicator \"BluntForce\" at",
          "indicator \"SniperShot\" at", "indicator \"Radiation\" at", "walker     1 lap of the loop"})
        EXPECT_TRUE(printed(s)) << s << "\n" << out_;
    EXPECT_FALSE(printed("autopilot")) << out_;

    // The other options stay as they were, so the scene name is the only thing that can make this
    // second run fail. run() replaces err_, so the message comes from this run.
    options_.scene = "Nowhere";
    EXPECT_EQ(run(), 1);
    EXPECT_NE(err_.find("--scene: no scene \"Nowhere\" in the manifest"), std::string::npos) << err_;
}

} // namespace
} // namespace app
