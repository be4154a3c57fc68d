/*
 * Converts ad formats to and from their script names through one shared table.
 */
#include "platform/sdk/Behaviour.h"

namespace sdk {

namespace {
// The order must follow AdFormat, since both lookups treat the position as the enum value.
constexpr std::array<std::string_view, kAdFormats> kNames{"interstitial", "rewarded", "appopen", "banner", "mrec"};
}

std::string_view formatName(AdFormat f) { return kNames[static_cast<std::size_t>(f)]; }

std::optional<AdFormat> formatFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<AdFormat>(i);
    return std::nullopt;
}

} // namespace sdk
