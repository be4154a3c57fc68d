// The build settings' privacy entries reach the ad SDK before it starts, and decide whether the
// SDK asks for consent itself and whether the ads it serves are personalised.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sdk/Sdks.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> startCalls(engine::World& w) {
    std::vector<std::string> out;
    for (const auto& c : sdk::of(w).calls().calls()) {
        if (c.name == "initialize") break;
        if (c.name.rfind("set", 0) == 0 && c.name != "setSdkKey" && c.name != "setUserId")
            out.push_back(c.name + " " + c.detail);
    }
    return out;
}

TEST(AdPrivacy, TheBuildsSignalsArePassedBeforeTheStart) {
    struct Case {
        const char* privacy; // the "privacy" object of the file
        std::vector<std::string> calls;
        bool dialog; // the SDK asks for consent itself
        bool personalised;
        bool error; // the file is wrong at that place, which is logged and ignored
    };
    const Case cases[] = {
        {R"({"consent": "granted"})",
         {"setHasUserConsent true", "setDoNotSell false", "setIsAgeRestrictedUser false"},
         false,
         true,
         false},
        {R"({"consent": "denied"})",
         {"setHasUserConsent false", "setDoNotSell false", "setIsAgeRestrictedUser false"},
         false,
         false,
         false},
        {R"({"consent": "unknown"})", {"setDoNotSell false", "setIsAgeRestrictedUser false"}, true, true, false},
        {R"({"consent": "granted", "doNotSell": true})",
         {"setHasUserConsent true", "setDoNotSell true", "setIsAgeRestrictedUser false"},
         false,
         false,
         false},
        {R"({"consent": "granted", "childDirected": true})",
         {"setHasUserConsent true", "setDoNotSell false", "setIsAgeRestrictedUser true"},
         false,
         false,
         false},
        {R"({"consent": "yes"})", {"setDoNotSell false", "setIsAgeRestrictedUser false"}, true, true, true},
        {R"({"consent": "granted", "doNotSell": "no"})",
         {"setHasUserConsent true", "setDoNotSell false", "setIsAgeRestrictedUser false"},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.privacy);
        testsupport::TempDir dir("ad-privacy-test");
        const auto file = dir.path() / "build-settings.json";
        std::ofstream(file) << R"({"privacy": )" << c.privacy << "}";
        gametest::GameWorld g(file);
        sdk::of(g.world()).behaviour().consentDelay = 1.0;
        g.boot();
        EXPECT_EQ(startCalls(g.world()), c.calls);
        auto& ads = sdk::of(g.world()).ads();
        EXPECT_EQ(ads.consentDialogOpen(), c.dialog);
        EXPECT_EQ(g.logged("build-settings.json: /privacy/"), c.error);
        g.frames(c.dialog ? 61 : 1);
        EXPECT_TRUE(ads.isInitialized());
        EXPECT_EQ(ads.personalised(), c.personalised);
    }
}

} // namespace
