/*
 * Makes an entity's active flag reachable from scene events through four bindable operations.
 */
#include "platform/engine/ActiveSwitch.h"

#include "platform/engine/Entity.h"

namespace engine {

ENGINE_COMPONENT(ActiveSwitch) {
    t.op("Show", &ActiveSwitch::Show);
    t.op("Hide", &ActiveSwitch::Hide);
    t.op("Toggle", &ActiveSwitch::Toggle);
    t.op("SetActive", &ActiveSwitch::SetActive);
}

void ActiveSwitch::Show() { entity().setActive(true); }
void ActiveSwitch::Hide() { entity().setActive(false); }
// Flips the flag returned by activeSelf(), so two calls in a row restore the first state.
void ActiveSwitch::Toggle() { entity().setActive(!entity().activeSelf()); }
void ActiveSwitch::SetActive(bool active) { entity().setActive(active); }

} // namespace engine
