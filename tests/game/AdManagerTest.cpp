/*
 * Drives the ad manager through whole game worlds and judges it by what reaches the simulated SDK
 * and the log. A case sets the SDK's behaviour first, then boots, because the start-up sequence
 * runs during the boot and the frames after it. The SDK's record of calls shows order and number,
 * while its views show where a banner was put and whether it is visible. The remaining cases cover
 * number parsing, a scene entered with no manager, and the analytics check, whose result must not
 * stop events from being sent.
 */
#include "ads/AdManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ads/AnalyticsDependencyCheck.h"
#include "ads/Ids.h"
#include "menus/levels/SubwayLevelSelection.h"
#include "platform/sdk/Sdks.h"
#include "progress/PlayerProgress.h"
#include "tests/game/GameFixture.h"

namespace {

// Analytics calls land in the same record as the mediation ones, so they are dropped here;
// otherwise the exact order compared below would depend on events that have nothing to do with
// ads.
std::vector<std::string> mediationCalls(engine::World& w) {
    std::vector<std::string> out;
    for (const auto& c : sdk::of(w).calls().calls())
        if (c.name != "logEvent" && c.name != "checkDependencies") out.push_back(c.name);
    return out;
}

TEST(AdManager, StartsTheSdkThenSetsUpEachKindInOrder) {
    gametest::GameWorld g;
    g.boot();
    g.frames(1);
    EXPECT_EQ(
        mediationCalls(g.world()),
        (std::vector<std::string>{"setSdkKey", "setUserId", "setDoNotSell", "setIsAgeRestrictedUser", "initialize",
                                  "loadInterstitial", "createBanner", "loadRewarded", "createMrec"}));
    const auto& ads = sdk::of(g.world()).ads();
    const auto* banner = ads.view(sdk::AdFormat::Banner, "fps-banner-b2");
    const auto* mrec = ads.view(sdk::AdFormat::Mrec, "fps-mrec-d4");
    ASSERT_TRUE(banner && mrec);
    EXPECT_EQ(banner->position, sdk::BannerPosition::TopCenter);
    EXPECT_EQ(mrec->position, sdk::BannerPosition::BottomLeft);
    // Both views exist after the set-up but stay hidden until something asks to show them.
    EXPECT_FALSE(banner->visible);
    EXPECT_FALSE(mrec->visible);
}

TEST(AdManager, RequestsBeforeTheSdkIsReadyDoNothingAndFailNothing) {
    gametest::GameWorld g;
    sdk::of(g.world()).behaviour().latency = 1.0; // the SDK answers its start-up a second later
    g.boot();
    game::AdManager& m = *game::AdManager::Instance;
    m.ShowIntertitialAd();
    m.ShowRewardedAd();
    m.ShowBannerAd();
    m.HideBannerAd();
    m.ShowMRECAd();
    m.HideMRECAd();
    // At 60 frames a second, 10 frames are about 0.17 s, well short of the 1 s answer. The 60 more
    // further down bring the total to 70, past it, and only then may the loads appear.
    g.frames(10);
    auto& s = sdk::of(g.world());
    for (const char* call : {"showInterstitial", "showRewarded", "loadInterstitial", "loadRewarded", "createBanner"})
        EXPECT_EQ(s.calls().count(call), 0u) << call;
    EXPECT_EQ(s.ads().view(sdk::AdFormat::Mrec, "fps-mrec-d4"), nullptr);
    for (const auto& l : g->log().lines()) EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
    g.frames(60);
    EXPECT_EQ(s.calls().count("loadInterstitial"), 1u);
    EXPECT_NE(s.ads().view(sdk::AdFormat::Mrec, "fps-mrec-d4"), nullptr);
}

TEST(AdManager, StoredValuesAreReadAsDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The whole text must be one finite decimal number, with blanks allowed around it but not
    // inside: "  1.5\t" gives 1.5, while "1 2" and "1.5x" give nothing. Forms that C's strtod
    // would take, such as "inf", "nan" and "0x10", are refused, and so is "1e999", which does not
    // fit a double.
    const Case cases[] = {
        {"0", 0.0},
        {"0.25", 0.25},
        {"  1.5\t", 1.5},
        {"+2", 2.0},
        {"-0.5", -0.5},
        {"1e-3", 0.001},
        {"2.5E+2", 250.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5x", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {"1e999", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> got = game::AdManager::parseAdValue(c.text);
        // An assertion rather than an expectation, so a missing value ends the test before c.value
        // is dereferenced.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
    }
}

// A scene entered without the start-up scene has no manager: its ad requests are logged and
// the rest of each operation still runs.
TEST(AdManager, WithoutAManagerTheScreensStillWork) {
    gametest::GameWorld g;
    g.load("LevelSelection");
    ASSERT_EQ(game::AdManager::Instance.get(), nullptr);
    EXPECT_TRUE(g.logged("No AdManager in this run: HideMRECAd does nothing"));
    auto* levels = g->findComponent<game::SubwayLevelSelection>();
    ASSERT_NE(levels, nullptr);
    levels->PlayLevelSubway(3);
    EXPECT_TRUE(g.logged("No AdManager in this run: ShowMRECAd does nothing"));
    EXPECT_EQ(game::PlayerProgress::instance->Selectedlevel(), 3);
    g.frames(60); // the overlay asks too
    EXPECT_TRUE(g.logged("No AdManager in this run: ShowIntertitialAd does nothing"));
    g.frames(180);
    EXPECT_TRUE(g.logged("Scene \"Subway\""));
    // A skipped ad request must not leave a broken reference behind in any of the screens passed
    // through.
    for (const auto& l : g->log().lines()) EXPECT_EQ(l.text.find("Missing reference"), std::string::npos) << l.text;
}

TEST(Analyticstest, KeepsTheAppOnlyWhenTheCheckSucceedsAndEventsGoEitherWay) {
    {
        gametest::GameWorld g;
        g.boot();
        g.frames(1);
        auto* check = g->findComponent<game::AnalyticsDependencyCheck>();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->app, sdk::of(g.world()).analytics().defaultApp());
        EXPECT_TRUE(g.logged("Analytics dependency status: Available"));
    }
    gametest::GameWorld g;
    sdk::of(g.world()).behaviour().dependencyFailure = "UnavailableOther";
    g.boot();
    g.frames(1);
    auto* check = g->findComponent<game::AnalyticsDependencyCheck>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->app, nullptr);
    // Set when a single line has both the Error level and the exact text; the two found on
    // different lines would not count.
    bool reported = false;
    for (const auto& l : g->log().lines())
        reported |= l.level == engine::LogLevel::Error &&
            l.text == "Could not resolve all analytics dependencies: UnavailableOther";
    EXPECT_TRUE(reported);
    g.load("LevelSelection");
    g->findComponent<game::SubwayLevelSelection>()->PlayLevelSubway(1);
    // The event is recorded although the check failed and left app null.
    EXPECT_EQ(sdk::of(g.world()).analytics().count("subway"), 1u);
}

} // namespace
