#pragma once
// How the simulated services behave: set by the program's options and by scenario commands.
// Read on the main thread when a request is made; workers only see copies.
//
// Two profiles. `instant` (scripts' default) answers on the next frame, fills every load, pays
// with the impression and raises every callback on the main thread. `phone` (play's default)
// behaves as the services do on a phone:
//   loads take 1-4 s for full-screen ads and the second network, 0.3-1.5 s for banners and
//   MRECs, and fill 9 times in 10; a request times out after 10 s, and one in flight when the
//   network drops fails then, not at once; a shown banner or MREC refreshes every 30 s; one
//   impression in 20 reports revenue 0 and one in 20 reports -1 ("unknown"); a quarter of the
//   full-screen impressions report their revenue after the ad was hidden, and three rewarded
//   ads in ten report their reward after it; with consent unknown the SDK's own consent dialog
//   is answered after 3 s; at most 2 interstitials are shown in 60 s; the second network's ads
//   expire after an hour; and callbacks are raised on the SDK's thread.
// Chances are drawn from the SDKs' own random source, seeded with the run's seed.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner, Mrec };
inline constexpr std::size_t kAdFormats = 5;
inline constexpr std::size_t kTiers = 3;
// Load kinds: the five formats, then the second network's tiers 1 to 3.
inline constexpr std::size_t kLoadKinds = kAdFormats + kTiers;
inline constexpr std::size_t tierKind(int tier) { return kAdFormats + static_cast<std::size_t>(tier - 1); }

// "interstitial" "rewarded" "appopen" "banner" "mrec", as scenario scripts write them.
std::string_view formatName(AdFormat f);
std::optional<AdFormat> formatFromName(std::string_view name);
// A format's kind, or "tier1" to "tier3".
std::optional<std::size_t> loadKindFromName(std::string_view name);

enum class Profile { Instant, Phone };
// "instant", "phone".
std::string_view profileName(Profile p);
std::optional<Profile> profileFromName(std::string_view name);

enum class Consent { Unknown, Granted, Denied };
// "unknown", "granted", "denied".
std::string_view consentName(Consent c);
std::optional<Consent> consentFromName(std::string_view name);

struct Behaviour {
    Profile profile = Profile::Instant;
    // The chance, 0 to 1, that a load of that format / tier fills.
    std::array<double, kAdFormats> fill{1, 1, 1, 1, 1};
    std::array<double, kTiers> tierFill{1, 1, 1}; // the second network, tiers 1 to 3
    bool reward = true;                           // a shown rewarded ad grants its reward
    bool autoclose = true;                        // full-screen ads close by themselves the frame after they open
    // What paid impressions report; a negative revenue is reported as -1, "unknown".
    double revenue = 1000.0;
    double zeroRevenueChance = 0.0, unknownRevenueChance = 0.0; // instead of `revenue`
    double lateRevenueChance = 0.0;                             // a full-screen ad's revenue comes after it was hidden
    double rewardAfterChance = 0.0;                             // a rewarded ad's reward comes after it was hidden
    std::string country = "US";
    std::string network = "SimulatedNetwork";
    std::string precision = "exact";
    std::string rewardLabel = "coins";
    int rewardAmount = 1;
    // Unscaled seconds from a request (start-up, load, dependency check) to its answer, which
    // lands on the first frame at or after that time; 0 answers on the next frame. A load kind
    // with a range of its own draws its time from it instead.
    double latency = 0.0;
    struct Range {
        double min = 0, max = 0;
    };
    std::array<std::optional<Range>, kLoadKinds> loadLatency{};
    // Unscaled seconds after which a load that has not answered fails as timed out; with a
    // timeout, a load whose answer finds the network gone fails then. 0: never.
    double timeout = 0.0;
    // Wall-clock seconds after which a loaded full-screen ad of the mediation SDK expires: it
    // reports itself not ready and its load-failed callback says "AdExpired". 0: never.
    double adExpiry = 3600.0;
    // The same for the second network's ads; by default they keep no age of their own.
    double tierAdExpiry = 0.0;
    // Unscaled seconds after a failed banner or MREC load before the SDK tries again; 0: never.
    double viewRetry = 10.0;
    // Unscaled seconds between the refreshes of a banner or MREC on screen; 0: never.
    double refresh = 0.0;
    // The consent the SDK finds at start-up whatever the game passed; none: the game's.
    std::optional<Consent> consent;
    // Unscaled seconds until the SDK's own consent dialog is answered (granted).
    double consentDelay = 0.0;
    // At most `shows` full-screen ads of a format in `seconds` of unscaled time; 0: no cap.
    struct Cap {
        int shows = 0;
        double seconds = 0;
    };
    std::array<Cap, kAdFormats> caps{};
    // Empty: the analytics dependency check finds everything available; otherwise its reason.
    std::string dependencyFailure;

    double fillChance(AdFormat f) const { return fill[static_cast<std::size_t>(f)]; }
    void setFill(AdFormat f, double chance) { fill[static_cast<std::size_t>(f)] = chance; }
    double tierFillChance(int tier) const {
        return tier >= 1 && tier <= 3 ? tierFill[static_cast<std::size_t>(tier - 1)] : 0.0;
    }
    void setKindFill(std::size_t kind, double chance) {
        if (kind < kAdFormats) fill[kind] = chance;
        else tierFill[kind - kAdFormats] = chance;
    }
    double answerDelay() const { return latency > 0.0 ? latency : 0.0; }
    bool phone() const { return profile == Profile::Phone; }

    // The defaults of a profile.
    static Behaviour of(Profile p);
};

// What the stand-ins did that the game met as trouble or as late news; play's summary counts it.
struct SdkCounters {
    int refreshes = 0;    // banner and MREC refreshes that paid an impression
    int refusedShows = 0; // shows of a ready ad refused by a cap
    int timeouts = 0;     // loads failed as timed out
    int lateRevenue = 0;  // revenue reported after the ad was hidden
};

} // namespace sdk
