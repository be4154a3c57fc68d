#pragma once
// What a scenario target names, looked up through the registry in the current world.
//
// `Type` is the component in the type's instance slot when it holds a live one, else the first
// live one in hierarchy order; `Type#N` the N-th live one. A component is live from its creation
// until it is destroyed, on an active entity or not. `enemy#N`, `ally#N` and `soldier#N` are the
// N-th living soldier of a side (faction 1 is the player's), as its damage receiver; its fields
// are those of the receiver's own registered type. Fields go through the registry (members and
// properties alike); a field referring to an entity or component continues at that object; lists
// take [K] and records .field; /Name is a direct child.
//
// Two kinds of failure: ScriptError when the target can never name anything (an unknown type or
// field, a step that does not apply) - found whatever the state of the world - and TargetMissing
// when it is well formed but nothing is there right now. With no soldier to learn the type
// from, the steps after a soldier target are not checked: the target is only missing.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/scenario/ScriptParser.h"
#include "platform/engine/World.h"

namespace framework {
class DamageReceiver;
}

namespace app {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TargetMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Resolved {
    enum class Kind { Entity, Component, List, Record, Value };
    Kind kind = Kind::Entity;
    std::string text;                       // the target as written
    engine::Entity* entity = nullptr;       // Entity, Component: nullptr when the reference is empty
    engine::Component* component = nullptr; // Component
    const engine::TypeInfo* type = nullptr; // Component: its registered type, when known
    const engine::RecordInfo* record = nullptr;
    const engine::FieldInfo* field = nullptr; // when the target is a field of `owner`
    void* owner = nullptr;
    const engine::TypeDesc* desc = nullptr; // a field's or list entry's type
    void* address = nullptr;                // its storage (nullptr for a property)
    std::string gone;                       // why entity/component is nullptr
    std::string missing;                    // non-empty: nothing is there right now, and why
    bool unchecked = false;                 // missing, and the steps could not be checked either
};

// The names of the registered component types, for suggestions.
std::vector<std::string> typeNames();

class TargetResolver {
public:
    explicit TargetResolver(engine::World& world) : world_(world) {}

    // Throws ScriptError only; the accessors below throw TargetMissing for `missing`.
    Resolved resolve(const Target& t) const;
    // The entity a target means (a component's, a reference field's target).
    engine::Entity& entity(const Target& t) const;
    // The component a target means; its registered type in `type`.
    engine::Component& component(const Target& t, const engine::TypeInfo*& type) const;
    // The current value: a field's value, or an entity or component target's entity.
    engine::Value value(const Resolved& r) const;
    // Writes a field as a scene could have set it.
    void write(const Resolved& r, const engine::Value& v) const;

    std::vector<engine::Component*> live(const engine::TypeInfo& type) const;
    // The soldiers a side names, in hierarchy order: a soldier AI and a damage receiver on one
    // entity, active in hierarchy, with hit points left.
    std::vector<framework::DamageReceiver*> soldiers(Target::Base side) const;
    static bool isLive(const engine::Component& c);

private:
    engine::World& world_;
};

} // namespace app
