// A balance run meets its level as a player who picks it on the level selection screen does.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance/BalanceRun.h"
#include "app/timeline/Timeline.h"

namespace app {
namespace {

// Thrown from the sink to end a run at its level's start, for a run whose result nobody reads.
struct LevelStarted {};

// The level as its fight begins (the balance run's "level start" event), and the run's result;
// `stopThere`: the run ends at that event and `r` stays as it was.
std::string levelAtStart(const BalanceCase& c, BalanceEntry entry, BalanceResult& r, bool stopThere = false) {
    std::string state;
    try {
        r = runBalanceCase(
            c, FPS_SOURCE_DIR "/scenes", FPS_SOURCE_DIR "/config/build-settings.json",
            [&](const PlayEvent& e) {
                if (e.kind != "level start") return;
                state = nlohmann::ordered_json(e.data).dump();
                if (stopThere) throw LevelStarted{};
            },
            entry);
    } catch (const LevelStarted&) {}
    return state;
}

TEST(BalanceEntry, EveryLevelIsTheOneAPlayerPicksOnTheLevelSelection) {
    for (const char* campaign : {"subway", "city"})
        for (int level = 1; level <= 10; ++level) {
            // Every gun comes round in each campaign.
            const BalanceCase c{campaign,
                                level,
                                balanceGuns()[static_cast<std::size_t>(level - 1) % 8],
                                static_cast<std::uint64_t>(level),
                                {}};
            BalanceResult direct, picked;
            const std::string a = levelAtStart(c, BalanceEntry::Direct, direct);
            // Only the picked run's start is compared, so it ends there.
            const std::string b = levelAtStart(c, BalanceEntry::LevelSelection, picked, true);
            SCOPED_TRACE(std::string(campaign) + " " + std::to_string(level) + " " + c.gun);
            EXPECT_NE(direct.status, "failed") << direct.why;
            EXPECT_NE(a, "");
            EXPECT_EQ(a, b);
        }
}

// Urban City 7 offers a trial gun; one that the gun in hand beats is left, so the guns differ.
TEST(BalanceEntry, UrbanCitySevenIsFoughtWithTheGunInHand) {
    std::set<std::string> outcomes;
    for (const auto& gun : balanceGuns()) {
        BalanceResult r;
        const std::string state = levelAtStart({"city", 7, gun, 1, {}}, BalanceEntry::Direct, r);
        if (gun == "UMP") {
            EXPECT_NE(state.find("\"gun\":\"UMP\""), std::string::npos) << state;
        }
        outcomes.insert(r.status + " " + std::to_string(r.seconds) + " " + std::to_string(r.damageTaken));
    }
    EXPECT_GT(outcomes.size(), 4u);
}

} // namespace
} // namespace app
