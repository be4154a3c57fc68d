#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace engine {

// A scroll bar: the handle's `size` and its position `value`, both in [0, 1]. The game also
// uses it as an attribute bar whose handle size shows the attribute. A change of `value`
// invokes `onValueChanged` with the new value; the same value again invokes nothing.
class Scrollbar : public Component {
public:
    float size = 0.2f;
    float value = 0;
    bool interactable = true;
    SceneEvent onValueChanged; // passes the new value (float)

    void setSize(float s);
    void setValue(float v);
    bool setValueAsPerson(float v);

    void onCreate() override;
};

} // namespace engine
