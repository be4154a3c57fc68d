/*
 * Funnels every new slider value through one clamp-and-round step, then compares it with the held
 * value to decide whether listeners run. Creation uses the silent path.
 */
#include "platform/engine/ui/Slider.h"

#include <cmath>

namespace engine {

ENGINE_COMPONENT(Slider) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("interactable", &Slider::interactable);
    t.event("onValueChanged", &Slider::onValueChanged);
    t.op("setValue", &Slider::setValue);
}

float Slider::clamped(float v) const {
    // Low bound first, so a range given upside down still yields one of its ends.
    if (v < minValue) v = minValue;
    else if (v > maxValue) v = maxValue;
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    float next = clamped(v);
    // Compares the final value: with whole numbers on and 3 held, 3.2 rounds to 3 and invokes
    // nothing.
    if (next == value) return;
    value = next;
    onValueChanged.invoke(Value(value));
}

void Slider::setValueWithoutNotify(float v) {
    if (!std::isnan(v)) value = clamped(v);
}

bool Slider::setValueAsPerson(float v) {
    if (!interactable || !isActiveAndEnabled()) return false;
    setValue(v);
    // True means the touch was accepted, even if the value stayed the same.
    return true;
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    // In a range of 10 to 20, 15 gives 5 / 10 = 0.5; the test avoids dividing by zero.
    return span == 0 ? 0 : (value - minValue) / span;
}

void Slider::onCreate() { setValueWithoutNotify(value); }

} // namespace engine
