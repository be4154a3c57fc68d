/*
 * Exposes the button by name and turns an allowed press into a world note followed by the click
 * event.
 */
#include "platform/engine/ui/Button.h"

#include "platform/engine/World.h"

namespace engine {

ENGINE_COMPONENT(Button) {
    t.field("interactable", &Button::interactable);
    t.event("onClick", &Button::onClick);
    t.op("press", &Button::press);
    t.op("setInteractable", &Button::setInteractable);
}

void Button::press() {
    if (!pressable()) return;
    // Runs after the guard, so a refused press is never noted.
    world().notePress();
    onClick.invoke();
}

} // namespace engine
