#pragma once
// How the simulated services behave: set by the program's options and by scenario commands.
// Read on the main thread when a request is made; workers only see copies.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner, Mrec };
inline constexpr std::size_t kAdFormats = 5;
inline constexpr std::size_t kTiers = 3;

// "interstitial" "rewarded" "appopen" "banner" "mrec", as scenario scripts write them.
std::string_view formatName(AdFormat f);
std::optional<AdFormat> formatFromName(std::string_view name);

struct Behaviour {
    std::array<bool, kAdFormats> fill{true, true, true, true, true};
    std::array<bool, kTiers> tierFill{true, true, true}; // the second network, tiers 1 to 3
    bool reward = true;                                  // a shown rewarded ad grants its reward before it closes
    bool autoclose = true; // full-screen ads close by themselves the frame after they open
    // What paid impressions report.
    double revenue = 1000.0;
    std::string country = "US";
    std::string network = "SimulatedNetwork";
    std::string precision = "exact";
    std::string rewardLabel = "coins";
    int rewardAmount = 1;
    // Unscaled seconds from a request (start-up, load, dependency check) to its answer, which
    // lands on the first frame at or after that time; 0 answers on the next frame.
    double latency = 0.0;
    // Wall-clock seconds after which a loaded full-screen ad of the mediation SDK expires: it
    // reports itself not ready and its load-failed callback says "AdExpired". 0: never.
    double adExpiry = 3600.0;
    // The same for the second network's ads; by default they keep no age of their own.
    double tierAdExpiry = 0.0;
    // Unscaled seconds after a failed banner or MREC load before the SDK tries again; 0: never.
    double viewRetry = 10.0;
    // Empty: the analytics dependency check finds everything available; otherwise its reason.
    std::string dependencyFailure;

    bool fills(AdFormat f) const { return fill[static_cast<std::size_t>(f)]; }
    void setFill(AdFormat f, bool on) { fill[static_cast<std::size_t>(f)] = on; }
    // tier 1 to 3; any other tier never fills.
    bool tierFills(int tier) const { return tier >= 1 && tier <= 3 && tierFill[static_cast<std::size_t>(tier - 1)]; }
    double answerDelay() const { return latency > 0.0 ? latency : 0.0; }
};

} // namespace sdk
