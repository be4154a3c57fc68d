/*
 * Derives a table of allowed ranges from the progress key list and checks a settings store against
 * it. The table is built once, on first use, and the check walks it in order. Keys never written
 * and integers inside their range are passed over; whatever else is found becomes one integer that
 * is logged, written back and returned to the caller.
 */
#include "progress/StoredProgress.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "progress/PlayerProgress.h"

namespace game {

namespace {
constexpr int kTop = std::numeric_limits<int>::max();
constexpr int kLevels = 10; // per campaign
constexpr int kGunCount = 8;

// Comparing as doubles before rounding keeps the cast within int: for 0..10, 1e300 gives 10 and
// 3.7 gives 4.
int clampTo(const StoredRange& r, double v) {
    if (v <= r.low) return r.low;
    if (v >= r.high) return r.high;
    return static_cast<int>(std::lround(v));
}

// The number a text holds as a whole, if any.
std::optional<double> numberIn(const std::string& text) {
    double v = 0;
    // from_chars stops at the first character it cannot use, so the end pointer must be checked:
    // "12abc" gives nothing, not 12. It also accepts "inf" and "nan", which the last test turns
    // away.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
} // namespace

const std::vector<StoredRange>& storedRanges() {
    struct Bounds {
        const char* key;
        int low, high;
    };
    // Unlocked counts run one past the last level: all ten won. A key not here is cash or a
    // count: 0 or more.
    static const Bounds bounds[] = {
        {"UnlockedLevel", 1, kLevels + 1},
        {"CityUnlockedlevel", 1, kLevels + 1},
        {"Selectedlevel", 0, kLevels - 1},
        {"CitySelectedlevel", 0, kLevels - 1},
        {"tutorial", 0, 1},
        {"SelectedGun", 0, kGunCount - 1},
        {"MiniUzi", 0, 1},
        {"M16", 0, 1},
        {"UMP", 0, 1},
        {"Sniper1", 0, 1},
        {"Sniper2", 0, 1},
        {"M416", 0, 1},
        {"Carbine", 0, 1},
        {"ScarL", 0, 1},
    };
    // In the progress keys' order, with their own defaults.
    static const std::vector<StoredRange> ranges = [] {
        std::vector<StoredRange> out;
        auto add = [&out](const char* key, int fallback) {
            StoredRange r{key, 0, kTop, fallback};
            // The spelling and case must match the key list exactly; an entry that matches no key
            // is passed over silently.
            for (const Bounds& b : bounds)
                if (std::string_view(b.key) == key) r.low = b.low, r.high = b.high;
            out.push_back(r);
        };
#define GAME_STORED_RANGE(name, fallback) add(#name, fallback);
        GAME_PROGRESS_KEYS(GAME_STORED_RANGE)
#undef GAME_STORED_RANGE
        return out;
    }();
    return ranges;
}

std::vector<StoredCorrection> correctStoredProgress(engine::Settings& settings, engine::Log& log) {
    std::vector<StoredCorrection> out;
    for (const StoredRange& r : storedRanges()) {
        std::string stored;
        int used = 0;
        switch (settings.kind(r.key)) {
        case engine::Settings::Kind::None: continue;
        case engine::Settings::Kind::Int: {
            const int v = settings.getInt(r.key, r.def);
            if (v >= r.low && v <= r.high) continue;
            stored = std::to_string(v);
            used = clampTo(r, v);
            break;
        }
        case engine::Settings::Kind::Float: {
            const float v = settings.getFloat(r.key, 0);
            stored = fmt::format("{}", v);
            // NaN would fail both comparisons in clampTo and reach lround, so it takes the
            // default. A float inside the range, such as 3.0, is still rewritten as an integer.
            used = std::isfinite(v) ? clampTo(r, v) : r.def;
            break;
        }
        case engine::Settings::Kind::Text: {
            const std::string v = settings.getText(r.key, "");
            // Only the reported text is cut to 64 characters; the number is read from the whole of
            // v.
            stored = fmt::format("\"{:.64}\"", v);
            const auto n = numberIn(v);
            used = n ? clampTo(r, *n) : r.def;
            break;
        }
        }
        log.warningf("Stored {} was {}, outside {}..{} or not a whole number; using {} and storing it", r.key, stored,
                     r.low, r.high, used);
        settings.setInt(r.key, used);
        out.push_back({r.key, std::move(stored), used});
    }
    return out;
}

} // namespace game
