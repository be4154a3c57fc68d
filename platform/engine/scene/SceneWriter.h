#pragma once
// Writing a checked component definition's field values into a new component: paths resolve
// against the world (a template's "./" paths from the copy being made), templates by name.
// What cannot be resolved is logged with the file and location and the field keeps its default.
//
// Every copy of a scene or template goes through here, field by field, so nothing is looked up
// by name that the reader already found, and a location is put into words only for a message.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/scene/SceneDef.h"

namespace engine {

class Component;
class Entity;
class World;
struct TypeDesc;

class SceneWriter {
public:
    explicit SceneWriter(World& world) : world_(world) {}

    // `templateRoot` is where "./" paths start; `file` names the definition in messages.
    void write(const ComponentDef& c, Component& target, Entity* templateRoot, const std::string& file);

private:
    // Where below a field a value sits, spelled out only when a message needs it: the field's
    // own location, then "/index", "/key" or a written suffix per step down.
    struct Where {
        enum class Step { Field, Written, Key, Index };
        static Where field(const std::string& location) { return {&location, nullptr, {}, 0, Step::Field}; }
        Where written(std::string_view suffix) const { return {nullptr, this, suffix, 0, Step::Written}; }
        Where key(std::string_view k) const { return {nullptr, this, k, 0, Step::Key}; }
        Where index(std::size_t i) const { return {nullptr, this, {}, i, Step::Index}; }
        std::string str() const;

        const std::string* location; // the field's own
        const Where* up;
        std::string_view text; // appended as written ("/target", an invalid value's "/2"), or a key
        std::size_t at;
        Step step;
    };

    bool fail(const Where& at, std::string_view why);
    bool value(const TypeDesc& d, const SceneValue& v, void* addr, const Where& at);
    bool event(const SceneValue& v, void* addr, const Where& at);
    Entity* resolve(const std::string& path, const Where& at);

    World& world_;
    Entity* templateRoot_ = nullptr;
    const std::string* file_ = nullptr;
};

} // namespace engine
