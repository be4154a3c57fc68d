/*
 * Registered as "home": start nudges the slider a single time, and the operation homemaenu swaps
 * the scene.
 */
#include "menus/start/HomeButton.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(HomeButton, "home") {
    t.field("slider", &HomeButton::slider);
    t.op("homemaenu", &HomeButton::homemaenu);
}

void HomeButton::onStart() { slider->setValue(slider->value + 15); }

void HomeButton::homemaenu() { world().loadScene("MainMenu"); }

} // namespace game
