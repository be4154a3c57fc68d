#pragma once
// Plain definitions read from scene files; scenes and templates are instantiated from them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace engine {

struct TypeInfo;

struct FieldDef {
    std::string name;
    nlohmann::json value;         // validated against the registry
    std::string file, location;   // where it was written (a template instance may override)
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
