/*
 * Sends each event, a name with its parameters, to the analytics service of the given world and
 * keeps nothing between calls.
 */
#include "ads/AnalyticsEvents.h"

#include "platform/sdk/Sdks.h"

namespace game {

void logSubwayStart(engine::World& world, int selectedLevel) {
    // The level goes out as text, so level 3 is sent as "3".
    sdk::of(world).analytics().logEvent("subway", {{"subway_Start", std::to_string(selectedLevel)}});
}

void logMultiplayer(engine::World& world, const std::string& levelSelection) {
    sdk::of(world).analytics().logEvent("multiplayer", {{"multiplayer", levelSelection}});
}

void logPaidAdImpression(engine::World& world, double value, const std::string& currency, const std::string& precision,
                         const std::string& network) {
    sdk::of(world).analytics().logEvent(
        "Paid_ad_Impression",
        {{"value", value}, {"currency", currency}, {"precision", precision}, {"network", network}});
}

} // namespace game
