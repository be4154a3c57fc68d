// The kill-streak tables of the mission flow: which kill of a streak shows which badge, caption
// and sound, in the campaigns and in the arena.
#include <gtest/gtest.h>

#include <string>

#include "missions/MissionFlow.h"

namespace {

// One row of a streak table: kill number n and the step expected for it. Where shown is false,
// badge, sound and caption are fillers that the test does not compare.
struct StreakCase {
    game::StreakTable table;
    int n;
    bool shown;
    int badge, sound;
    std::string caption;
};

class Streaks : public ::testing::TestWithParam<StreakCase> {};

// Looks up a single step per row; streakStep gets the table and the kill number and nothing else,
// so rows do not depend on each other or on their order.
TEST_P(Streaks, AnnounceTheKillOfTheStreak) {
    const StreakCase& c = GetParam();
    const game::StreakStep s = game::streakStep(c.table, c.n);
    // A fatal check, since comparing the details of a step that is wrongly shown or hidden would
    // only add noise.
    ASSERT_EQ(s.shown, c.shown) << "kill " << c.n;
    if (!c.shown) return;
    EXPECT_EQ(s.badge, c.badge);
    EXPECT_EQ(s.sound, c.sound);
    EXPECT_EQ(s.caption, c.caption);
}

using game::StreakTable;
// The tables agree up to the fourth kill and part at the fifth: the campaign skips it and has
// badge 3 with sound 2 at the sixth, while the arena stays on badge 2 and sound 2. Kills 40 and 10
// check that the last step holds for long streaks.
INSTANTIATE_TEST_SUITE_P(Tables, Streaks,
                         ::testing::Values(StreakCase{StreakTable::Campaign, 1, false, 0, 0, ""},
                                           StreakCase{StreakTable::Campaign, 2, true, 0, 0, "Double Kill"},
                                           StreakCase{StreakTable::Campaign, 3, true, 1, 1, "Triple Kill"},
                                           StreakCase{StreakTable::Campaign, 4, true, 2, 2, "Counter Kill"},
                                           StreakCase{StreakTable::Campaign, 5, false, 0, 0, ""},
                                           StreakCase{StreakTable::Campaign, 6, true, 3, 2, "Counter Kill"},
                                           StreakCase{StreakTable::Campaign, 40, true, 3, 2, "Counter Kill"},
                                           StreakCase{StreakTable::Arena, 1, false, 0, 0, ""},
                                           StreakCase{StreakTable::Arena, 2, true, 0, 0, "Double Kill"},
                                           StreakCase{StreakTable::Arena, 3, true, 1, 1, "Triple Kill"},
                                           StreakCase{StreakTable::Arena, 4, true, 2, 2, "Counter Kill"},
                                           StreakCase{StreakTable::Arena, 5, true, 2, 2, "Counter Kill"},
                                           StreakCase{StreakTable::Arena, 10, true, 2, 2, "Counter Kill"}),
                         [](const auto& info) {
                             // Both tables use the same kill numbers, so the table goes into the
                             // name to keep it unique, as in CampaignKill5 and ArenaKill5.
                             return std::string(info.param.table == StreakTable::Arena ? "Arena" : "Campaign") +
                                 "Kill" + std::to_string(info.param.n);
                         });

} // namespace
