#pragma once
// The check of a read scene or template against itself: every field's type (the errors its
// conversion left), entity paths against the definitions, component references against the
// components there, template names against the library. Errors name the file, the JSON
// location and the reason, in the order written. Used by the scene library only.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace engine {

struct TypeDesc;

class SceneChecker {
public:
    using PathIndex = std::map<std::string, const EntityDef*, std::less<>>;

    // A scene's roots and own templates, against the scene's entities by path. `sources`, when
    // given, collects the files of the shared templates the check finds.
    SceneChecker(std::vector<SceneError>& errors, SceneLibrary& lib, const SceneDef& scene, const PathIndex& index,
                 SceneSources* sources = nullptr);
    // A shared template: it can refer only to its own entities.
    SceneChecker(std::vector<SceneError>& errors, SceneLibrary& lib, SceneSources* sources = nullptr);

    // `root` is where "./" paths start (nullptr outside a template).
    bool checkTree(const EntityDef& d, const EntityDef* root);

private:
    bool fail(const std::string& loc, std::string why);
    bool component(const ComponentDef& c);
    // List fields the type cannot work without must be given at least one entry.
    bool requiredEntries(const ComponentDef& c);
    // What the type needs beside its fields' types: companions on the entity `d`, reference
    // fields given, its value rules.
    bool needs(const ComponentDef& c, const EntityDef& d);
    bool value(const TypeDesc& d, const SceneValue& v, const std::string& loc);
    bool event(const SceneValue& v, const std::string& loc);
    // The definition at an entity path; false (with the error) when there is none. A scene's
    // path that the index cannot check leaves `def` empty.
    bool resolve(const std::string& path, const std::string& loc, const EntityDef*& def);
    // Whether a handler of one class (TypeInfo::catchesFn, TypeDesc::accepts) takes a pointer
    // of another (TypeInfo::throwSelf), remembered for the checker's life.
    bool catches(bool (*handler)(void (*)()), void (*thrower)());

    std::vector<SceneError>& errors_;
    SceneLibrary& lib_;
    SceneSources* sources_ = nullptr;
    const SceneDef* scene_ = nullptr;
    const PathIndex* index_ = nullptr;
    bool sharedTemplate_ = false;
    const EntityDef* defRoot_ = nullptr;
    std::string file_;
    std::map<std::pair<bool (*)(void (*)()), void (*)()>, bool> relations_;
    std::string path_; // of the entity being checked, by names from its root
};

// "." or "./A/B": a path from the root of the template it is written in; `rest` is "A/B".
bool isTemplatePath(std::string_view path, std::string_view& rest);

} // namespace engine
