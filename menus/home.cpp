/*
 * Registers the slider and the menu operation by name, so the scene can bind both.
 */
#include "menus/home.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(home) {
    t.field("slider", &home::slider);
    t.op("homemaenu", &home::homemaenu);
}

void home::onStart() { slider->setValue(slider->value + 15); }

void home::homemaenu() { world().loadScene("MainMenu"); }

} // namespace game
