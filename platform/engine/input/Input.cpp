/*
 * Keeps what the driver writes apart from what the game reads. setAxis and setKey may run at any
 * moment and touch only the pending fields; onReadInput copies those into the frame's fields, the
 * only ones the readers look at, and onFrameEnd clears the edges.
 */
#include "platform/engine/input/Input.h"

namespace engine {

Input& inputOf(World& world) { return world.ownedService<Input>(); }

void Input::setAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), AxisState{}).first;
    // Setting an unchanged value does not reach the listener; that includes setting a new axis to
    // 0.
    if (it->second.set == value) return;
    it->second.set = value;
    if (driverListener_) driverListener_(name, false, value);
}

void Input::setKey(std::string_view name, bool down) {
    auto it = keys_.find(name);
    if (it == keys_.end()) it = keys_.emplace(std::string(name), KeyState{}).first;
    KeyState& k = it->second;
    if (k.set == down) return;
    k.set = down;
    (down ? k.wentDown : k.wentUp) = true;
    if (driverListener_) driverListener_(name, true, down ? 1.0f : 0.0f);
}

void Input::onReadInput() {
    for (auto& [name, a] : axes_) a.frame = a.set;
    for (auto& [name, k] : keys_) {
        k.held = k.set;
        k.down = k.wentDown;
        k.up = k.wentUp;
        // Consumes the edges, so the next step does not report them again.
        k.wentDown = k.wentUp = false;
    }
}

void Input::onFrameEnd() {
    for (auto& [name, k] : keys_) k.down = k.up = false;
}

const Input::KeyState* Input::find(std::string_view name) const {
    auto it = keys_.find(name);
    return it == keys_.end() ? nullptr : &it->second;
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.frame;
}

bool Input::key(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->held;
}

bool Input::keyDown(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->down;
}

bool Input::keyUp(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->up;
}

} // namespace engine
