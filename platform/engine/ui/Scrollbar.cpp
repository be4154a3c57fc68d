/*
 * Keeps a scroll bar's size and value between 0 and 1, and invokes the change event only when the
 * clamped value differs from the held one.
 */
#include "platform/engine/ui/Scrollbar.h"

#include <cmath>

namespace engine {

ENGINE_COMPONENT(Scrollbar) {
    t.field("size", &Scrollbar::size);
    t.field("value", &Scrollbar::value);
    t.field("interactable", &Scrollbar::interactable);
    t.event("onValueChanged", &Scrollbar::onValueChanged);
    t.op("setSize", &Scrollbar::setSize);
    t.op("setValue", &Scrollbar::setValue);
}

namespace {
float unit(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
} // namespace

void Scrollbar::setSize(float s) {
    if (!std::isnan(s)) size = unit(s);
}

void Scrollbar::setValue(float v) {
    // Compares after clamping, so 1.5 on a bar already at 1 invokes nothing.
    if (std::isnan(v) || unit(v) == value) return;
    value = unit(v);
    onValueChanged.invoke(Value(value));
}

bool Scrollbar::setValueAsPerson(float v) {
    if (!interactable || !isActiveAndEnabled()) return false;
    setValue(v);
    return true;
}

void Scrollbar::onCreate() {
    setSize(size);
    // Assigned directly instead of through setValue, so correcting the scene's value invokes no
    // listeners.
    value = std::isnan(value) ? 0 : unit(value);
}

} // namespace engine
