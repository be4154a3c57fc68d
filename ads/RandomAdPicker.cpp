/*
 * Switches on one randomly drawn object of a scene-filled list at start.
 */
#include "ads/RandomAdPicker.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(RandomAdPicker, "RandomADS") { t.field("ADS", &RandomAdPicker::ADS); }

void RandomAdPicker::onStart() {
    // An empty list has no index to draw.
    if (ADS.empty()) return;
    const int pick = world().random().range(0, static_cast<int>(ADS.size()));
    ADS[static_cast<std::size_t>(pick)]->setActive(true);
}

} // namespace game
