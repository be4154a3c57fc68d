#include "progress/StoredProgress.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"

namespace game {

namespace {
constexpr int kTop = std::numeric_limits<int>::max();
constexpr int kLevels = 10; // per campaign
constexpr int kGunCount = 8;

int clampTo(const StoredRange& r, double v) {
    if (v <= r.low) return r.low;
    if (v >= r.high) return r.high;
    return static_cast<int>(std::lround(v));
}

// The number a text holds as a whole, if any.
std::optional<double> numberIn(const std::string& text) {
    double v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
} // namespace

const std::vector<StoredRange>& storedRanges() {
    // Unlocked counts run one past the last level: all ten won.
    static const std::vector<StoredRange> ranges = {
        {"TotalEarning", 0, kTop, 0},
        {"UnlockedLevel", 1, kLevels + 1, 1},
        {"Selectedlevel", 0, kLevels - 1, 0},
        {"CityUnlockedlevel", 1, kLevels + 1, 1},
        {"CitySelectedlevel", 0, kLevels - 1, 0},
        {"tutorial", 0, 1, 0},
        {"Health", 0, kTop, 5},
        {"TDMSelectedlevel", 0, kTop, 0},
        {"Score", 0, kTop, 0},
        {"MiniUzi", 0, 1, 0},
        {"M16", 0, 1, 0},
        {"UMP", 0, 1, 1},
        {"Sniper1", 0, 1, 0},
        {"Sniper2", 0, 1, 0},
        {"M416", 0, 1, 0},
        {"Carbine", 0, 1, 0},
        {"ScarL", 0, 1, 0},
        {"SelectedGun", 0, kGunCount - 1, 0},
    };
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
            used = std::isfinite(v) ? clampTo(r, v) : r.def;
            break;
        }
        case engine::Settings::Kind::Text: {
            const std::string v = settings.getText(r.key, "");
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
