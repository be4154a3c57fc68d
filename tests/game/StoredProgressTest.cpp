/*
 * Checks that the progress keys have ranges that hold their defaults, and that
 * correctStoredProgress repairs bad saved values. The first test compares storedRanges() with the
 * key list that the game itself expands. The second puts one value at a time into fresh Settings,
 * runs the correction, then looks at its three results: the returned list, the rewritten setting
 * and the log.
 */
#include "progress/StoredProgress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "progress/PlayerProgress.h"

namespace game {
namespace {

TEST(StoredProgress, EveryProgressKeyHasARangeHoldingItsDefault) {
    std::set<std::string> ranged;
    for (const StoredRange& r : storedRanges()) {
        ranged.insert(r.key);
        EXPECT_LE(r.low, r.def) << r.key;
        EXPECT_LE(r.def, r.high) << r.key;
    }
// Expands once for each entry of GAME_PROGRESS_KEYS, so a key added there without a range fails
// here with no change to this test. The equality check keeps the default in the range table and
// the fallback in the key list from drifting apart.
#define GAME_PROGRESS_RANGE_CHECK(name, fallback)                                                                      \
    EXPECT_TRUE(ranged.count(#name)) << #name " has no range";                                                         \
    for (const StoredRange& r : storedRanges()) {                                                                      \
        if (std::string(r.key) == #name) {                                                                             \
            EXPECT_EQ(r.def, fallback) << #name;                                                                       \
        }                                                                                                              \
    }
    GAME_PROGRESS_KEYS(GAME_PROGRESS_RANGE_CHECK)
#undef GAME_PROGRESS_RANGE_CHECK
}

TEST(StoredProgress, AValueOutOfRangeOrOfTheWrongTypeBecomesTheNearestSoundOneAndIsSaid) {
    struct Case {
        const char* key;
        engine::Settings::Kind kind;
        double number;
        const char* text;
        int used; // -1: left alone
    };
    using K = engine::Settings::Kind;
    // A number outside its range goes to the nearer end: UnlockedLevel -3 becomes 1 and 1000000
    // becomes 11, while 11 itself is left alone. A float is rounded, 3.7 to 4, and text that reads
    // as a number is converted.
    const Case cases[] = {
        {"TotalEarning", K::Int, -500, "", 0},
        {"TotalEarning", K::Int, 11000, "", -1},
        {"TotalEarning", K::Float, 3.7, "", 4},
        {"TotalEarning", K::Text, 0, "1200", 1200},
        {"TotalEarning", K::Text, 0, "lots", 0},
        {"UnlockedLevel", K::Int, -3, "", 1},
        {"UnlockedLevel", K::Int, 1000000, "", 11},
        {"UnlockedLevel", K::Int, 11, "", -1},
        {"CityUnlockedlevel", K::Int, 0, "", 1},
        {"Selectedlevel", K::Int, 10, "", 9},
        {"CitySelectedlevel", K::Int, -1, "", 0},
        {"SelectedGun", K::Int, 8, "", 7},
        {"ScarL", K::Int, 2, "", 1},
        {"Health", K::Int, -2, "", 0},
        {"Health", K::Text, 0, "", 5},
        {"tutorial", K::Float, 0.2f, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.number) + " " + c.text);
        engine::Log log;
        engine::Settings s(log);
        if (c.kind == K::Int) s.setInt(c.key, static_cast<int>(c.number));
        if (c.kind == K::Float) s.setFloat(c.key, static_cast<float>(c.number));
        if (c.kind == K::Text) s.setText(c.key, c.text);
        const auto corrected = correctStoredProgress(s, log);
        if (c.used < 0) {
            EXPECT_TRUE(corrected.empty());
            continue;
        }
        // Exactly one entry, so keys that were never stored must not be reported as corrected.
        ASSERT_EQ(corrected.size(), 1u);
        EXPECT_EQ(corrected[0].key, c.key);
        EXPECT_EQ(corrected[0].used, c.used);
        EXPECT_EQ(s.kind(c.key), K::Int) << "written back as a whole number";
        // No case expects -99, so a missing setting cannot pass.
        EXPECT_EQ(s.getInt(c.key, -99), c.used);
        bool warned = false;
        for (const auto& l : log.lines()) warned |= l.level == engine::LogLevel::Warning;
        EXPECT_TRUE(warned);
    }
}

} // namespace
} // namespace game
