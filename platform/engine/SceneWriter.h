#pragma once
// Writing a checked component definition's field values into a new component: paths resolve
// against the world (a template's "./" paths from the copy being made), templates by name.
// What cannot be resolved is logged with the file and location and the field keeps its default.
#include <string>

#include "platform/engine/SceneDef.h"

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
    bool fail(const std::string& loc, const std::string& why);
    bool value(const TypeDesc& d, const SceneValue& v, void* addr, const std::string& loc);
    bool event(const SceneValue& v, void* addr, const std::string& loc);
    Entity* resolve(const std::string& path, const std::string& loc);

    World& world_;
    Entity* templateRoot_ = nullptr;
    std::string file_;
};

} // namespace engine
