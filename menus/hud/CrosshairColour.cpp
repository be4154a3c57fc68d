#include "menus/hud/CrosshairColour.h"

#include "platform/engine/Log.h"
#include "platform/framework/FPSPlayer.h"

namespace game {

ENGINE_COMPONENT_AS(CrosshairColour, "crosshaircolor") {}

void CrosshairColour::onUpdate() {
    if (!world().physics().raycast(transform().position(), transform().forward(), hit_)) return;
    framework::FPSPlayer& player = *framework::FPSPlayer::instance;
    engine::Entity* e = hit_.entity();
    if (e && e->tag() == "Flesh") {
        player.crosshairColor = {1.0f, 0.0f, 0.0f, 1.0f};
        player.crosshair->transform().setLocalScale(glm::vec3(kBodyScale));
        // Every frame on a body: debug level, so it stays out of a normal game log.
        log().debug("asd");
    } else {
        player.crosshairColor = {1.0f, 1.0f, 1.0f, 1.0f};
        player.crosshair->transform().setLocalScale(glm::vec3(kRestScale));
    }
}

} // namespace game
