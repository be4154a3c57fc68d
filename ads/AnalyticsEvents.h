#pragma once
// The game's analytics events, the complete list. Their names and parameter names are the
// contract with whoever reads the collected data: they are sent exactly as written here, built
// when they are sent and handed to the service at once, whether or not its dependency check has
// completed.
#include <string>

namespace engine {
class World;
}

namespace game {

// A Subway level is started: "subway" with the text "subway_Start", the stored selected level
// before the press.
void logSubwayStart(engine::World& world, int selectedLevel);
// The arena is chosen: "multiplayer" with the text "multiplayer", naming the level selection.
void logMultiplayer(engine::World& world, const std::string& levelSelection);
// A paid impression: "Paid_ad_Impression" with the number "value" and the texts "currency",
// "precision" and "network", in this order.
void logPaidAdImpression(engine::World& world, double value, const std::string& currency, const std::string& precision,
                         const std::string& network);

} // namespace game
