/*
 * Translates formats, load kinds, profiles and consents to and from their script names, and builds
 * each profile's default settings. Enum values index the name tables directly, while the reverse
 * lookup searches them and gives nullopt for an unknown name.
 */
#include "platform/sdk/Behaviour.h"

namespace sdk {

namespace {
// Each table must keep the order of its enum, since position is the only link between name and
// value.
constexpr std::array<std::string_view, kAdFormats> kNames{"interstitial", "rewarded", "appopen", "banner", "mrec"};
constexpr std::array<std::string_view, kTiers> kTierNames{"tier1", "tier2", "tier3"};
constexpr std::array<std::string_view, 2> kProfiles{"instant", "phone"};
constexpr std::array<std::string_view, 3> kConsents{"unknown", "granted", "denied"};

template <class E, std::size_t N>
std::optional<E> byName(const std::array<std::string_view, N>& names, std::string_view name) {
    // The match is exact, so case matters.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}
} // namespace

std::string_view formatName(AdFormat f) { return kNames[static_cast<std::size_t>(f)]; }
std::optional<AdFormat> formatFromName(std::string_view name) { return byName<AdFormat>(kNames, name); }

std::optional<std::size_t> loadKindFromName(std::string_view name) {
    if (auto f = formatFromName(name)) return static_cast<std::size_t>(*f);
    // Tiers follow the formats: "tier2" has index 1 in its table, giving 5 + 1 = 6, the same as
    // tierKind(2).
    if (auto t = byName<std::size_t>(kTierNames, name)) return kAdFormats + *t;
    return std::nullopt;
}

std::string_view profileName(Profile p) { return kProfiles[static_cast<std::size_t>(p)]; }
std::optional<Profile> profileFromName(std::string_view name) { return byName<Profile>(kProfiles, name); }
std::string_view consentName(Consent c) { return kConsents[static_cast<std::size_t>(c)]; }
std::optional<Consent> consentFromName(std::string_view name) { return byName<Consent>(kConsents, name); }

Behaviour Behaviour::of(Profile p) {
    Behaviour b;
    // Instant is exactly the member defaults in the header, so changing one there changes this
    // profile too.
    if (p == Profile::Instant) return b;
    b.profile = p;
    b.fill.fill(0.9);
    b.tierFill.fill(0.9);
    for (std::size_t k = 0; k < kLoadKinds; ++k) {
        const bool view =
            k == static_cast<std::size_t>(AdFormat::Banner) || k == static_cast<std::size_t>(AdFormat::Mrec);
        // The tier kinds, 5 to 7, are not views and so draw the full-screen range.
        b.loadLatency[k] = view ? Range{0.3, 1.5} : Range{1.0, 4.0};
    }
    b.timeout = 10.0;
    b.refresh = 30.0;
    b.zeroRevenueChance = 0.05;
    b.unknownRevenueChance = 0.05;
    b.lateRevenueChance = 0.25;
    b.rewardAfterChance = 0.3;
    b.consentDelay = 3.0;
    // The other formats keep a cap of 0 shows, which means unlimited.
    b.caps[static_cast<std::size_t>(AdFormat::Interstitial)] = Cap{2, 60.0};
    b.tierAdExpiry = 3600.0;
    return b;
}

} // namespace sdk
