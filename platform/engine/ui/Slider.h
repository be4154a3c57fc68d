#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/SceneEvent.h"

namespace engine {

// A slider over [minValue, maxValue]. A new value is clamped to the range (and rounded when
// `wholeNumbers`); setValue and setValueAsPerson then invoke `onValueChanged` with it when
// the value really changed, so setting the value it already has invokes nothing.
// setValueWithoutNotify never invokes. Values that are not numbers are ignored. The scene
// writes `value` as it is; the slider clamps it when created, without an event.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    SceneEvent onValueChanged; // passes the new value (float)

    // From code, as the game sets it.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // As a person drags it: only while the slider is active, enabled and interactable.
    // False when it could not be touched.
    bool setValueAsPerson(float v);
    // Where the value sits in the range, 0 to 1 (0 for an empty range).
    float normalizedValue() const;

    void onCreate() override;

private:
    float clamped(float v) const;
};

} // namespace engine
