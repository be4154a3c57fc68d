#include "platform/engine/ui/Button.h"

namespace engine {

ENGINE_COMPONENT(Button) {
    t.field("interactable", &Button::interactable);
    t.event("onClick", &Button::onClick);
    t.op("press", &Button::press);
    t.op("setInteractable", &Button::setInteractable);
}

void Button::press() {
    if (pressable()) onClick.invoke();
}

} // namespace engine
