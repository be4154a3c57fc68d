#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace engine {

// A button. A press invokes `onClick` (its listeners in binding order) only while the button
// can be pressed: its entity active in hierarchy, the component enabled and `interactable` set.
// Otherwise a press does nothing, as on a real screen.
class Button : public Component {
public:
    bool interactable = true;
    SceneEvent onClick;

    bool pressable() const { return interactable && isActiveAndEnabled(); }
    void press();
    void setInteractable(bool on) { interactable = on; }
};

} // namespace engine
