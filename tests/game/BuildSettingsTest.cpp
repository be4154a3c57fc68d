/*
 * Writes small settings files, boots the game with them, and checks where their values end up. The
 * ids component shows what was taken from the file and what stayed a placeholder, and the log
 * shows how each fault was reported. One longer run follows the SDK key through ads, analytics and
 * the data folder, to see that it reaches the SDK and turns up nowhere else that is searched. The
 * last case checks the links the menu opens. The file has to be in place before the start-up scene
 * loads, because the ids are already filled in when the boot returns.
 */
#include "ads/BuildSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/Ids.h"
#include "menus/start/MainMenu.h"
#include "platform/engine/Device.h"
#include "platform/sdk/Sdks.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A build-settings file of the test's own, removed afterwards.
class SettingsFile {
public:
    // The stream is a temporary, closed at the end of the statement, so the text is completely
    // written before a world reads it.
    explicit SettingsFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    const fs::path& path() const { return path_; }

private:
    // Must stay declared before path_, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    testsupport::TempDir dir_{"build-settings-test"};
    fs::path path_ = dir_.path() / "build-settings.json";
};

// Distinctive enough that finding it in a log line, a call or a file can only mean that the key
// got there.
constexpr const char* kSecret = "SECRET-KEY-5d1e";

struct IdValues {
    std::string appOpen, banner, interstitial, mrec, rewarded, sdkKey, userId;
};

// What the ids hold when the file gives nothing for them. The texts are compared exactly, so the
// spelling has to stay as it is.
const IdValues kPlaceholders{"YOUR_AppOpen_AD_UNIT_ID",
                             "YOUR_BANNER_AD_UNIT_ID",
                             "YOUR_INT_AD_UNIT_ID",
                             "YOUR_MREC_AD_UNIT_ID",
                             "YOUR_REWADED_AD_UNIT_ID",
                             "",
                             ""};

IdValues idsAfterBoot(gametest::GameWorld& g) {
    g.boot();
    const game::Ids* ids = g->findComponent<game::Ids>();
    if (!ids) return {};
    // The values are matched to the fields of IdValues by position, and all are strings, so a
    // changed order there would still compile and mix up the ids. Without an ids component the
    // result is empty, which then fails the comparison.
    return {ids->AppOpen_adUnitId,  ids->Banner_adUnitId,  ids->Intertial_adUnitId, ids->Mrec_adUnitId,
            ids->Rewarded_adUnitId, ids->Mediation_SDKKey, ids->Mediation_UserId};
}

void expectIds(const IdValues& got, const IdValues& want) {
    EXPECT_EQ(got.appOpen, want.appOpen);
    EXPECT_EQ(got.banner, want.banner);
    EXPECT_EQ(got.interstitial, want.interstitial);
    EXPECT_EQ(got.mrec, want.mrec);
    EXPECT_EQ(got.rewarded, want.rewarded);
    EXPECT_EQ(got.sdkKey, want.sdkKey);
    EXPECT_EQ(got.userId, want.userId);
}

// Lines of the log that contain `needle`.
std::vector<std::string> linesWith(engine::World& w, std::string_view needle) {
    std::vector<std::string> out;
    for (const auto& l : w.log().lines())
        if (l.text.find(needle) != std::string::npos) out.push_back(l.text);
    return out;
}

TEST(BuildSettings, IdsTakeWhatTheFileGivesAndKeepPlaceholdersForTheRest) {
    IdValues full{"ao", "ba", "in", "mr", "re", kSecret, "player-9"};
    IdValues partial = kPlaceholders;
    partial.interstitial = "only-interstitial";
    partial.sdkKey = kSecret;
    // One bad entry costs only itself: the banner falls back to its placeholder while its
    // neighbours still come from the file.
    IdValues badBanner = full;
    badBanner.banner = kPlaceholders.banner;

    struct Case {
        const char* name;
        std::string text;
        IdValues want;
        std::vector<std::string> logged; // each must be in one log line that names the file
    };
    const std::string fullText = std::string(R"({"mediation": {"sdkKey": ")") + kSecret +
        R"(", "userId": "player-9", "adUnits": {"appOpen": "ao", "banner": "ba",
                                 "interstitial": "in", "mrec": "mr", "rewarded": "re"}},
                                 "links": {"storePage": "https://store.example/app"}})";
    // Faults differ in how far they reach. A wrong type loses that entry or that group, whereas
    // text that cannot be parsed leaves every id at its placeholder. The broken case puts a real
    // line break inside a JSON string, which JSON forbids, right after the key. The number 1e999
    // is beyond a double's range of about 1.8e308, so it counts as a parsing failure and not as a
    // wrong type.
    const Case cases[] = {
        {"every entry", fullText, full, {}},
        {"some entries left out",
         std::string(R"({"mediation": {"sdkKey": ")") + kSecret +
             R"(", "adUnits": {"interstitial": "only-interstitial"}}})",
         partial,
         {}},
        {"an entry of the wrong type",
         std::string(R"({"mediation": {"sdkKey": ")") + kSecret +
             R"(", "userId": "player-9", "adUnits": {"appOpen": "ao",
           "banner": 5, "interstitial": "in", "mrec": "mr", "rewarded": "re"}}})",
         badBanner,
         {"/mediation/adUnits/banner: expected a text, got a number"}},
        {"a group of the wrong type",
         R"({"mediation": ["in"]})",
         kPlaceholders,
         {"/mediation: expected an object, got an array"}},
        {"a misspelt entry",
         R"({"mediation": {"adUnit": {"interstitial": "x"}}})",
         kPlaceholders,
         {"/mediation/adUnit: unknown entry"}},
        // The parser's own message would quote the key up to the fault.
        {"broken JSON inside the key",
         std::string(R"({"mediation": {"sdkKey": ")") + kSecret + "\n\"}}",
         kPlaceholders,
         {"not valid JSON (at byte"}},
        {"not an object", R"(["in"])", kPlaceholders, {"expected an object, got an array"}},
        {"a number beyond a double", R"({"mediation": {"userId": 1e999}})", kPlaceholders, {"not valid JSON"}},
        {"nested far too deep",
         std::string(R"({"mediation": )") + std::string(100, '[') + std::string(100, ']') + "}",
         kPlaceholders,
         {"nested deeper than"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file(c.text);
        gametest::GameWorld g(file.path());
        expectIds(idsAfterBoot(g), c.want);
        for (const auto& text : c.logged) {
            auto lines = linesWith(g.world(), text);
            // Exactly one line per fault, so it is neither lost nor repeated; the assertion also
            // protects lines[0] below.
            ASSERT_EQ(lines.size(), 1u) << text;
            EXPECT_NE(lines[0].find(file.path().string()), std::string::npos) << lines[0];
        }
        // Checked for the faulty files too, where an error message could easily quote the text
        // around the fault.
        EXPECT_TRUE(linesWith(g.world(), kSecret).empty());
    }
}

TEST(BuildSettings, MissingFileIsOneLineAndThePlaceholdersStay) {
    const fs::path missing = fs::temp_directory_path() / "no-such-build-settings.json";
    gametest::GameWorld g(missing);
    expectIds(idsAfterBoot(g), kPlaceholders);
    auto lines = linesWith(g.world(), missing.string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot be read"), std::string::npos);
    // The SDK still starts, with the placeholders.
    EXPECT_EQ(sdk::of(g.world()).calls().count("initialize"), 1u);
    g.frames(1); // the start-up answers on the next frame, and the loads are asked for then
    // The detail of a load call is the ad unit it asks for, so the list shows both that there was
    // one load and which id it used.
    std::vector<std::string> loads;
    for (const auto& c : sdk::of(g.world()).calls().calls())
        if (c.name == "loadInterstitial") loads.push_back(c.detail);
    EXPECT_EQ(loads, std::vector<std::string>{"YOUR_INT_AD_UNIT_ID"});
}

TEST(BuildSettings, TheSdkKeyReachesTheSdkAndNothingThatIsKeptOrShown) {
    SettingsFile file(std::string(R"({"mediation": {"sdkKey": ")") + kSecret + R"(", "userId": "u-1"}})");
    const testsupport::TempDir tmp("build-settings-data");
    const fs::path& data = tmp.path();
    {
        // The world is built by hand here because the test needs a data folder of its own to
        // search afterwards. That folder is declared outside this block, so it outlives the world
        // that writes to it.
        engine::WorldOptions o;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.dataDir = data;
        engine::World w(std::move(o));
        game::BuildSettings::use(w, file.path());
        w.loadScene("Startup");
        // 600 frames are about ten seconds of game time.
        for (int i = 0; i < 600; ++i) w.frame(gametest::kStep); // into the main menu, ads loaded
        game::AdManager::Instance->ShowIntertitialAd();
        for (int i = 0; i < 5; ++i) w.frame(gametest::kStep);
        game::AdManager::Instance->ShowRewardedAd();
        game::AdManager::Instance->ShowMRECAd();
        for (int i = 0; i < 5; ++i) w.frame(gametest::kStep);
        // One paid impression for each of the three ads shown. Without this the searches below
        // could pass simply because no ad had run and nothing had been recorded.
        ASSERT_GE(sdk::of(w).analytics().count("Paid_ad_Impression"), 3u);
        auto& s = sdk::of(w);
        // The SDK reports only that a key is set, which proves its arrival without handing the key
        // back.
        EXPECT_TRUE(s.ads().sdkKeySet());
        EXPECT_EQ(s.ads().userId(), "u-1");
        for (const auto& l : w.log().lines()) EXPECT_EQ(l.text.find(kSecret), std::string::npos) << l.text;
        for (const auto& c : s.calls().calls()) EXPECT_EQ(c.detail.find(kSecret), std::string::npos) << c.name;
        for (const auto& e : s.analytics().events())
            for (const auto& p : e.parameters)
                if (p.text()) {
                    // Only parameters that hold text are searched; for the others there is nothing
                    // to look into.
                    EXPECT_EQ(p.text()->find(kSecret), std::string::npos);
                }
        // Nothing written to the data folder carries it either.
        w.settings().commitDurable();
        // The settings have just been committed, so the search covers what was really written, in
        // subfolders as well.
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as the
            // declaration of a function.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(kSecret), std::string::npos) << entry.path();
        }
    }
}

TEST(BuildSettings, MenuLinksComeFromTheFile) {
    {
        SettingsFile file(
            R"({"links": {"storePage": "https://store.example/app", "privacyPolicy": "https://privacy.example/p"}})");
        gametest::GameWorld g(file.path());
        g.boot();
        g.load("MainMenu");
        auto* menu = g->findComponent<game::MainMenu>();
        ASSERT_NE(menu, nullptr);
        // Both the rating and the more-games entries open the store page, so its address is
        // expected twice, before the privacy policy.
        menu->rateus();
        menu->Moregames();
        menu->privacy();
        EXPECT_EQ(engine::deviceOf(g.world()).openedUrls(),
                  (std::vector<std::string>{"https://store.example/app", "https://store.example/app",
                                            "https://privacy.example/p"}));
    }
    // A valid file with no links: the button must open nothing and say so in the log.
    SettingsFile noLinks(R"({})");
    gametest::GameWorld g(noLinks.path());
    g.boot();
    g.load("MainMenu");
    g->findComponent<game::MainMenu>()->privacy();
    EXPECT_TRUE(engine::deviceOf(g.world()).openedUrls().empty());
    EXPECT_TRUE(g.logged("no privacy-policy link"));
}

} // namespace
