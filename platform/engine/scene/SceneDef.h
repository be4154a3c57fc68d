#pragma once
// Plain definitions read from scene files; scenes and templates are instantiated from them.
// Field values are converted to their field's type while the file is read, so nothing here
// holds JSON: what needs the whole scene (an entity path, a template name) stays text, checked
// against the scene's definitions when it is read and resolved when it is entered.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/animation/AnimationCurve.h"

namespace engine {

struct TypeInfo;
struct FieldInfo;
struct OpInfo;
struct SceneRecordEntry;
struct SceneBinding;

struct SceneValue {
    enum class Kind { Null, Int, Float, Bool, Text, Vec, Path, Template, Event, Curve, List, Record, Invalid };

    SceneValue() = default;
    SceneValue(int n);
    SceneValue(float x);
    SceneValue(bool x);
    // A value that did not fit its field: the reason, and where below the field it went wrong
    // ("/2" for a list entry); reported when the scene is checked, in the order written.
    static SceneValue invalid(std::string reason, std::string at = "");
    static SceneValue of(Kind k, std::string text);

    Kind kind = Kind::Null;
    int i = 0;
    float f = 0;
    bool b = false;
    glm::vec4 vec{0, 0, 0, 1};             // Vec: a vector's x, y, z or a colour
    std::string text;                      // Text, Path, Template; Invalid: the reason
    std::string at;                        // Invalid: where below the field's location
    std::vector<SceneValue> items;         // List
    std::vector<SceneRecordEntry> entries; // Record, in key order
    std::vector<SceneBinding> bindings;    // Event
    AnimationCurve curve;                  // Curve
};

struct SceneRecordEntry {
    std::string key;
    const FieldInfo* field = nullptr; // nullptr: the record has no such field (value says why)
    SceneValue value;
};

// One scene-event binding as written. A binding that cannot be made says why in `invalid` and
// is skipped; its unknown keys are reported first.
struct SceneBinding {
    std::vector<SceneValue> keyErrors;
    SceneValue invalid; // Kind::Invalid when the binding is unusable
    const TypeInfo* type = nullptr;
    const OpInfo* op = nullptr;
    SceneValue target; // Path, Null or Invalid
    bool hasArg = false;
    SceneValue arg; // converted to the operation's argument kind (an entity as a Path)
    bool passArgument = false;
};

// Defined here, where the types a value holds are complete.
inline SceneValue::SceneValue(int n) : kind(Kind::Int), i(n) {}
inline SceneValue::SceneValue(float x) : kind(Kind::Float), f(x) {}
inline SceneValue::SceneValue(bool x) : kind(Kind::Bool), b(x) {}
inline SceneValue SceneValue::invalid(std::string reason, std::string at) {
    SceneValue v;
    v.kind = Kind::Invalid;
    v.text = std::move(reason);
    v.at = std::move(at);
    return v;
}
inline SceneValue SceneValue::of(Kind k, std::string text) {
    SceneValue v;
    v.kind = k;
    v.text = std::move(text);
    return v;
}

std::size_t bytesOf(const SceneValue& v); // about what it takes in memory

struct FieldDef {
    std::string name;
    SceneValue value;
    std::string file, location; // where it was written (a template instance may override)
    // The component type's field of that name, found when the file was read, so that writing a
    // copy looks nothing up by name; nullptr (a definition made in code) looks it up then.
    const FieldInfo* info = nullptr;
};

struct ComponentDef {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldDef> fields;
    std::string file, location; // JSON pointer in its file
};

struct EntityDef {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    bool survives = false;
    glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f}; // rotation as Euler degrees
    std::vector<ComponentDef> components;
    std::vector<EntityDef> children;
    bool templateRoot = false; // references written "./A/B" resolve from the nearest such root
    std::string file, location;
};

struct SceneDef {
    std::string name, file;
    std::vector<EntityDef> roots;
    std::map<std::string, std::shared_ptr<const EntityDef>, std::less<>> templates;
};

// A template field: an entity definition that can be spawned any number of times.
class Template {
public:
    std::string name;
    std::shared_ptr<const EntityDef> def;
    explicit operator bool() const { return def != nullptr; }
};

} // namespace engine
