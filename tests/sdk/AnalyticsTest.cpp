/*
 * Checks the analytics log, in memory and as a file of JSON lines, and the recorder that notes
 * calls to the SDKs. An event reaches memory and file as it is sent, so the tests can read both
 * while the world still runs. The dependency check instead answers through a callback on a later
 * frame, so the world must be stepped before its result is read. A TempDir is declared before the
 * world, so the folder outlasts the world that writes to it.
 */
#include "platform/sdk/Sdks.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(1.0 / 60);
}

// Each test's folder is named after its suite.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("sdk-test") {}
};

using testsupport::readBytes;

// A newline ends a line and does not start another, so a file ending in one gives no empty last
// entry. A last line without a newline is still returned, which the test of the cut line relies
// on.
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

engine::WorldOptions withData(const fs::path& dir) {
    engine::WorldOptions o;
    o.dataDir = dir;
    return o;
}

TEST(Analytics, EachEventIsOneJsonLineThatReadsBackAsSent) {
    TempDir dir;
    engine::World world(withData(dir.path()));
    auto& analytics = sdk::of(world).analytics();
    // One text with much of what JSON escaping has to handle: a quote, a backslash, UTF-8 of two,
    // three and four bytes, and control characters. It must come back byte for byte.
    const std::string awkward = "Ne\"t \\ w\xc3\xb6rk \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xaf\n\ttab \x01";
    // The largest 64-bit integer has no exact double, so it reads back equal only if it is written
    // as an integer and never passes through floating point.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();

    analytics.logEvent("subway", {{"subway_Start", "3"}});
    frames(world, 30);
    analytics.logEvent("Paid_ad_Impression", {{"value", 0.0025}, {"currency", ""}, {"network", awkward}});
    analytics.logEvent("numbers", {{"big", big}, {"negative", -5}, {"whole", 2.0}});
    // Neither text is valid UTF-8: the name has two stray bytes and the value ends in the middle
    // of a two-byte character. Each spot becomes U+FFFD, so the name gains two of them and the
    // value one.
    analytics.logEvent("bad \xff\xfe bytes", {{"t", std::string("a\xc3")}});

    // Read while the game still runs: every line is on disk as soon as it is sent.
    const std::string bytes = readBytes(analytics.file());
    // The loop variable must be unsigned: where plain char is signed, a byte such as 0xC3 would be
    // negative and pass the test.
    for (unsigned char ch : bytes) ASSERT_LT(ch, 0x80) << "texts are escaped to ASCII";
    const auto got = lines(bytes);
    ASSERT_EQ(got.size(), 4u);
    std::vector<json> parsed;
    for (const auto& l : got) parsed.push_back(json::parse(l));

    EXPECT_EQ(parsed[0]["event"], "subway");
    EXPECT_EQ(parsed[0]["utc"], "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(parsed[0]["params"], json::parse(R"([{"name":"subway_Start","value":"3"}])"));

    const json& paid = parsed[1]["params"];
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[0]["name"], "value"); // order kept
    EXPECT_TRUE(paid[0]["value"].is_number_float());
    EXPECT_EQ(paid[0]["value"].get<double>(), 0.0025);
    EXPECT_EQ(paid[1]["value"], "");
    EXPECT_EQ(paid[2]["value"].get<std::string>(), awkward);

    const json& numbers = parsed[2]["params"];
    EXPECT_TRUE(numbers[0]["value"].is_number_integer());
    EXPECT_EQ(numbers[0]["value"].get<std::int64_t>(), big);
    EXPECT_EQ(numbers[1]["value"].get<std::int64_t>(), -5);
    // 2.0 must stay a float in the file; written as a bare 2 it would be parsed as an integer.
    EXPECT_TRUE(numbers[2]["value"].is_number_float());

    // Bytes that are not UTF-8 cannot stop an event from being written.
    EXPECT_EQ(parsed[3]["event"], "bad \xef\xbf\xbd\xef\xbf\xbd bytes");
    EXPECT_EQ(parsed[3]["params"][0]["value"], "a\xef\xbf\xbd");

    // The same events in memory, as sent.
    EXPECT_EQ(analytics.events().size(), 4u);
    EXPECT_EQ(analytics.count("subway"), 1u);
    const auto* last = analytics.last("Paid_ad_Impression");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last->parameter("network")->text(), awkward);
    EXPECT_EQ(last->parameter("value")->number(), 0.0025);
    // number() answers in floating point, so the expected value is rounded the same way, to
    // 9223372036854775808.
    EXPECT_EQ(analytics.last("numbers")->parameter("big")->number(), static_cast<double>(big));
    EXPECT_EQ(last->parameter("absent"), nullptr);
}

TEST(Analytics, ANewRunAppendsAndALineCutShortStaysApart) {
    TempDir dir;
    const fs::path file = dir.path() / "analytics.jsonl";
    {
        // Leaves one whole line and one cut short with no newline, as when a run ends in
        // mid-write. The block closes the stream, so all of it is written out before the world
        // opens the file.
        std::ofstream out(file, std::ios::binary);
        out << R"({"event":"old","utc":"x","params":[]})" << '\n' << R"({"event":"cut","ut)";
    }
    {
        engine::World world(withData(dir.path()));
        sdk::of(world).analytics().logEvent("multiplayer", {{"multiplayer", "levelSelection"}});
        sdk::of(world).analytics().logEvent("subway", {{"subway_Start", "0"}});
    }
    const auto got = lines(readBytes(file));
    // Four lines and not three: the new run has to end the cut line before it writes, or its first
    // event would be glued to it and could not be parsed.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], R"({"event":"old","utc":"x","params":[]})");
    EXPECT_EQ(got[1], R"({"event":"cut","ut)");
    EXPECT_EQ(json::parse(got[2])["event"], "multiplayer");
    EXPECT_EQ(json::parse(got[3])["event"], "subway");
}

TEST(Analytics, WithoutAWritableFileEventsAreStillKept) {
    TempDir dir;
    {
        engine::World world; // no data folder: memory only
        auto& a = sdk::of(world).analytics();
        a.logEvent("subway", {{"subway_Start", "1"}});
        EXPECT_TRUE(a.file().empty());
        EXPECT_EQ(a.count("subway"), 1u);
    }
    {
        // The folder is never created, so the file cannot be opened. Two events are sent to show
        // that the failure is logged once and not per event, while both stay in memory.
        engine::World world(withData(dir.path() / "not made"));
        auto& a = sdk::of(world).analytics();
        a.logEvent("subway", {{"subway_Start", "1"}});
        a.logEvent("subway", {{"subway_Start", "2"}});
        EXPECT_EQ(world.log().count("Analytics log"), 1u) << "logged once, naming the file";
        EXPECT_EQ(world.log().count((dir.path() / "not made" / "analytics.jsonl").string()), 1u);
        EXPECT_EQ(a.count("subway"), 2u);
        EXPECT_EQ(*a.last("subway")->parameter("subway_Start")->text(), "2");
    }
}

TEST(Analytics, TheDependencyCheckAnswersOnTheMainThread) {
    struct Case {
        std::string failure;
        bool available;
        std::string text;
    };
    const Case cases[] = {{"", true, "Available"}, {"Missing services", false, "Missing services"}};
    for (const auto& c : cases) {
        engine::World world;
        auto& sdks = sdk::of(world);
        sdks.behaviour().dependencyFailure = c.failure;
        sdks.behaviour().latency = 0.1;
        std::vector<std::string> seen;
        std::thread::id on;
        sdks.analytics().checkAndFixDependencies([&](const sdk::DependencyStatus& s) {
            on = std::this_thread::get_id();
            seen.push_back(std::to_string(world.clock().frameCount()) + " " + s.text() +
                           (s.available ? " yes" : " no"));
        });
        sdks.analytics().logEvent("subway", {{"subway_Start", "0"}}); // not held back by the check
        EXPECT_EQ(sdks.analytics().count("subway"), 1u);
        // A latency of 0.1 s is 6 frames of 1/60 s, so the answer belongs to frame 6. The other 4
        // frames would show up a second answer.
        frames(world, 10);
        EXPECT_EQ(seen, std::vector<std::string>{"6 " + c.text + (c.available ? " yes" : " no")});
        EXPECT_EQ(on, std::this_thread::get_id());
        EXPECT_NE(sdks.analytics().defaultApp(), nullptr);
    }
}

TEST(CallRecorder, EveryCallToTheSdksIsCountedByItsName) {
    engine::World world;
    auto& s = sdk::of(world);
    std::shared_ptr<sdk::InterstitialAd> ad;
    // The rows run in order and share state: "tierCreate" fills `ad`, which the tier rows after it
    // use, so they must not be moved before it.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"setSdkKey", [&] { s.ads().setSdkKey("key"); }},
        {"setUserId", [&] { s.ads().setUserId("user"); }},
        {"initialize", [&] { s.ads().initialize(); }},
        {"loadInterstitial", [&] { s.ads().loadInterstitial("i"); }},
        {"showInterstitial", [&] { s.ads().showInterstitial("i"); }},
        {"loadRewarded", [&] { s.ads().loadRewarded("r"); }},
        {"showRewarded", [&] { s.ads().showRewarded("r"); }},
        {"loadAppOpen", [&] { s.ads().loadAppOpen("a"); }},
        {"showAppOpen", [&] { s.ads().showAppOpen("a"); }},
        {"createBanner", [&] { s.ads().createBanner("b", sdk::BannerPosition::TopCenter); }},
        {"showBanner", [&] { s.ads().showBanner("b"); }},
        {"hideBanner", [&] { s.ads().hideBanner("b"); }},
        {"setBannerWidth", [&] { s.ads().setBannerWidth("b", 320); }},
        {"createMrec", [&] { s.ads().createMrec("m", sdk::BannerPosition::BottomLeft); }},
        {"showMrec", [&] { s.ads().showMrec("m"); }},
        {"hideMrec", [&] { s.ads().hideMrec("m"); }},
        {"tierCreate", [&] { ad = s.network().createInterstitial("t1"); }},
        {"tierLoad", [&] { ad->load(sdk::AdRequest{}); }},
        {"tierShow", [&] { ad->show(); }},
        {"tierDestroy", [&] { ad->destroy(); }},
        {"logEvent", [&] { s.analytics().logEvent("e", {}); }},
        {"checkDependencies", [&] { s.analytics().checkAndFixDependencies({}); }},
    };
    for (const auto& [name, call] : calls) {
        const std::size_t before = s.calls().calls().size();
        call();
        frames(world, 1); // answers and callbacks are not calls
        EXPECT_EQ(s.calls().count(name), 1u) << name;
        // The total must grow by exactly one, which also catches an SDK call that makes another
        // recorded call inside. It is an ASSERT because back() below needs an entry.
        ASSERT_EQ(s.calls().calls().size(), before + 1) << name << " made exactly one call";
        EXPECT_EQ(s.calls().calls().back().name, name);
        // The frame is noted when the call is made; one frame has run since, hence the minus one.
        EXPECT_EQ(s.calls().calls().back().frame, world.clock().frameCount() - 1);
    }
    s.ads().loadInterstitial("i");
    EXPECT_EQ(s.calls().count("loadInterstitial"), 2u);
    EXPECT_EQ(s.calls().count("neverCalled"), 0u);
}

} // namespace
