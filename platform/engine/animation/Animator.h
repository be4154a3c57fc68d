#pragma once
// A state-machine animator. The scene declares its states, its bool parameters and its
// triggers by name; using a name it does not declare logs a warning naming the animator's
// entity and the name, and changes nothing (a misspelt name shows up instead of passing).
// Play(state) makes that state the current one and counts it; SetTrigger sets the trigger and
// counts it, and it stays set until ResetTrigger; bools start false. Parameters take effect
// whether or not the entity is active (a hidden badge can still be reset). There are no
// transitions: the game drives every state change itself.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

class Animator : public Component {
public:
    std::vector<std::string> states;
    std::vector<std::string> bools;
    std::vector<std::string> triggers;
    float speed = 1;

    void Play(const std::string& state);
    void SetBool(const std::string& name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);

    // The last state played; empty before any.
    const std::string& state() const { return state_; }
    int timesPlayed(std::string_view state) const { return countOf(playCounts_, state); }
    // Times the trigger was set, and whether it is set now.
    int triggerCount(std::string_view name) const { return countOf(triggerCounts_, name); }
    bool triggerSet(std::string_view name) const;

private:
    bool declared(const std::vector<std::string>& names, std::string_view name, const char* what) const;
    static int countOf(const std::map<std::string, int, std::less<>>& m, std::string_view key);

    std::string state_;
    std::map<std::string, int, std::less<>> playCounts_;
    std::map<std::string, bool, std::less<>> boolValues_;
    std::map<std::string, int, std::less<>> triggerCounts_;
    std::map<std::string, bool, std::less<>> triggerSet_;
};

} // namespace engine
