#pragma once
// Reading a scene file's JSON into expanded entity definitions: templates merged in, copies
// made, every field value converted to its field's type. Bounds on nesting, counts and memory
// are checked as it goes; what needs the whole scene (paths, template names) is left to the
// check (SceneChecker). Used by the scene library only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene/SceneJson.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace engine {

struct SceneParser {
    using json = scenejson::json;

    SceneLibrary& lib;
    std::vector<SceneError>& errors;
    std::vector<std::string>& expanding; // templates being expanded, for cycles
    std::string file;
    const json* ownTemplates = nullptr; // the scene's "templates" object
    SceneSources* sources = nullptr;    // collects the shared template files used
    std::map<std::string, std::shared_ptr<const EntityDef>, std::less<>> own;
    std::size_t entities = 0;
    std::size_t bytes = 0;
    int nesting = 0;

    static constexpr std::size_t kMaxErrors = 100;

    SceneParser(SceneLibrary& l, std::vector<SceneError>& e, std::vector<std::string>& x, std::string f)
        : lib(l), errors(e), expanding(x), file(std::move(f)) {}

    void error(const std::string& f, const std::string& loc, std::string reason);
    void error(const std::string& loc, std::string reason);
    // Counts n more entities of about `size` bytes; false (with the error) past the bounds.
    bool made(std::size_t n, std::size_t size, const std::string& loc);
    bool vec3(const json& j, const std::string& loc, glm::vec3& out);
    // A template by name: the scene's own (parsed on first use), then a shared one.
    std::shared_ptr<const EntityDef> findTemplate(std::string_view name, const std::string& loc);
    bool parseComponent(const json& j, const std::string& loc, ComponentDef& out);
    // A template instance's own components and children over the template's, field by field.
    static void merge(EntityDef& base, EntityDef&& over);
    // The steps of an entity, in the order its errors are reported. False: it cannot be read on;
    // `ok` (or the return of the later steps) false: an error was found and reading went on.
    bool entityKeys(const json& j, const std::string& loc, int depth, bool isTemplate, bool& ok);
    bool entityName(const json& j, const std::string& loc, EntityDef& over);
    bool entityAttributes(const json& j, const std::string& loc, EntityDef& over); // tag, layer, flags
    bool entityPlace(const json& j, const std::string& loc, EntityDef& over);      // position, rotation, scale
    bool entityComponents(const json& j, const std::string& loc, EntityDef& over);
    bool entityChildren(const json& j, const std::string& loc, int depth, EntityDef& over);
    // The template's definition with what the instance `over` writes laid over it.
    bool overTemplate(const json& j, const std::string& loc, EntityDef&& over, EntityDef& out);
    // One entity (and its copies when "count" asks for them) into `out`; the caller appends.
    bool parseEntity(const json& j, const std::string& loc, int depth, EntityDef& out, bool isTemplate = false);
    // Parses an entity entry and appends it (with its copies) to `list`.
    bool parseInto(const json& j, const std::string& loc, int depth, std::vector<EntityDef>& list);
};

} // namespace engine
