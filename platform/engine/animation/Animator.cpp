/*
 * Stores the current state, bools and triggers by name, with counts of plays and trigger sets. The
 * methods that change something first pass the name through declared and stop if it is unknown;
 * the readers look straight into the maps, where a missing entry reads as 0 or false.
 */
#include "platform/engine/animation/Animator.h"

#include <algorithm>

#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"

namespace engine {

ENGINE_COMPONENT(Animator) {
    t.field("states", &Animator::states);
    t.field("bools", &Animator::bools);
    t.field("triggers", &Animator::triggers);
    t.field("speed", &Animator::speed);
    t.op("Play", &Animator::Play);
    t.op("SetTrigger", &Animator::SetTrigger);
    t.op("ResetTrigger", &Animator::ResetTrigger);
}

bool Animator::declared(const std::vector<std::string>& names, std::string_view name, const char* what) const {
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    log().warningf("Animator on \"{}\" has no {} \"{}\"", entity().path(), what, name);
    return false;
}

int Animator::countOf(const std::map<std::string, int, std::less<>>& m, std::string_view key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

void Animator::Play(const std::string& state) {
    if (!declared(states, state, "state")) return;
    state_ = state;
    // Playing the state that is already current counts again.
    ++playCounts_[state];
}

void Animator::SetBool(const std::string& name, bool value) {
    if (declared(bools, name, "bool parameter")) boolValues_[name] = value;
}

bool Animator::GetBool(std::string_view name) const {
    auto it = boolValues_.find(name);
    return it != boolValues_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (!declared(triggers, name, "trigger")) return;
    // Counts calls, not changes: two sets without a reset between them count 2, while the trigger
    // is simply set.
    ++triggerCounts_[name];
    triggerSet_[name] = true;
}

void Animator::ResetTrigger(const std::string& name) {
    // Clears only the flag; the count of past sets stays.
    if (declared(triggers, name, "trigger")) triggerSet_[name] = false;
}

bool Animator::triggerSet(std::string_view name) const {
    auto it = triggerSet_.find(name);
    return it != triggerSet_.end() && it->second;
}

} // namespace engine
