/*
 * Turns scene names into validated definitions. The manifest fills maps from names to files; a
 * read then goes from JSON text through SceneParser, which builds the entities, to SceneChecker,
 * and a result without errors is kept with stamps of the files it came from. Templates take the
 * same route and hand their files up to the scene that asked, so a change in one also makes that
 * scene stale. The kept store may be shared by several libraries, so its mutex is taken to look up
 * or store, and let go while a file is parsed. loadManifest has to run first, since scene and
 * shared template lookups go through its maps.
 */
#include "platform/engine/scene/SceneLibrary.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/engine/scene/SceneChecker.h"
#include "platform/engine/scene/SceneJson.h"
#include "platform/engine/scene/SceneParser.h"

namespace engine {

using scenejson::json;
using scenejson::jsonType;
using scenejson::parseJson;
using scenejson::readFile;
using scenejson::unchanged;

namespace {

// Only what a lookup by path can reach: below a root it takes the first child of each name, so
// a later sibling of the same name (and all below it) is never found and must not validate a path.
void indexPaths(const EntityDef& d, const std::string& prefix, SceneChecker::PathIndex& index) {
    // A root has no prefix and no leading slash: root "Car" with child "Wheel" gives "Car" and
    // "Car/Wheel".
    std::string p = prefix.empty() ? d.name : prefix + "/" + d.name;
    index.emplace(p, &d); // roots of one name are all searched; the first that has the path wins
    // Holds views into the children's own names, so the children must not change during the loop.
    std::unordered_set<std::string_view> seen;
    for (auto& c : d.children)
        if (seen.insert(c.name).second) indexPaths(c, p, index);
}

// What the index of a tree's paths takes: each path repeats every ancestor's name, so long names
// over many copies can outgrow the definition itself.
std::size_t pathBytes(const EntityDef& d, std::size_t prefix) {
    // The 1 is for the slash and 64 a flat allowance per entry. Root "Car" with child "Wheel": the
    // root has own = 4 and adds 68, the child has own = 4 + 1 + 5 = 10 and adds 74, 142 in all.
    std::size_t own = prefix + 1 + d.name.size(), n = 64 + own;
    for (auto& c : d.children) n += pathBytes(c, own);
    return n;
}

// Takes the list non-const because a check may refresh a stamp's `recent` mark. It stops at the
// first changed file, and an empty list counts as unchanged.
bool allUnchanged(SceneSources& sources) {
    return std::all_of(sources.begin(), sources.end(), [](SceneSource& s) { return unchanged(s); });
}

} // namespace

// Errors are logged whether the manifest was read now or taken from the kept one, so a second
// library on the same faulty manifest reports them too. One bad entry makes the result false,
// though the good entries stay listed.
bool SceneLibrary::loadManifest(const std::filesystem::path& dir) {
    dir_ = dir;
    std::vector<SceneError> errors;
    bool again = false;
    {
        // Held for this block only: the mutex is taken again below to store the result, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(kept_->mutex_);
        if (auto& m = kept_->manifest_; m && m->dir == dir && allUnchanged(m->files)) {
            startup_ = m->startup;
            scenes_ = m->scenes;
            templateFiles_ = m->templates;
            errors = m->errors;
            again = true;
        }
    }
    if (!again) {
        startup_.clear();
        scenes_.clear();
        templateFiles_.clear();
        SceneSources files;
        // The start-up scene is looked up once the whole stack is read, because one manifest may
        // name it and another list it. After a failed read the list may be partial, so the test is
        // skipped.
        const bool read = readManifest(dir, 0, errors, files);
        if (read && !startup_.empty() && !scenes_.count(startup_))
            errors.push_back({(dir / "manifest.json").string(), "/startup",
                              "the start-up scene \"" + startup_ + "\" is not listed"});
        std::lock_guard lock(kept_->mutex_);
        // Kept definitions stand while every name stands for the same file.
        auto& m = kept_->manifest_;
        // Entries compare by folder and file, so the same file name in another folder drops the
        // kept definitions, while a new start-up scene alone does not.
        if (!m || m->scenes != scenes_ || m->templates != templateFiles_) {
            kept_->scenes_.clear();
            kept_->templates_.clear();
        }
        // The errors are copied, not moved, because they are still logged below.
        m = KeptScenes::Manifest{dir, std::move(files), startup_, scenes_, templateFiles_, errors};
    }
    for (auto& e : errors) log_.error(e.text());
    return errors.empty();
}

// Fills the maps from the bottom of the stack up: the base is read before this manifest's own
// entries, which then overwrite those of the same name.
bool SceneLibrary::readManifest(const std::filesystem::path& dir, int depth, std::vector<SceneError>& errors,
                                SceneSources& files) {
    std::string file = (dir / "manifest.json").string(), text, why;
    json j;
    files.emplace_back();
    // The pointer into `files` is used for this call only; reading a base later grows the vector
    // and may move its elements.
    if (!readFile(dir / "manifest.json", text, why, &files.back())) {
        errors.push_back({file, "", why});
        return false;
    }
    if (!parseJson(text, file, j, errors)) return false;
    // Refuses a value that is no text, an empty or absolute path, and any ".." part, even in the
    // middle: "templates/overlay.json" passes, "a/../b.json" does not. A refused entry is reported
    // and skipped, and the others are still read.
    auto fileName = [&](const json& v, const std::string& loc, std::string& out) {
        std::filesystem::path p = v.is_string() ? v.get<std::string>() : "";
        bool bad = p.empty() || p.is_absolute();
        for (auto& part : p) bad |= part == "..";
        if (bad) {
            errors.push_back({file, loc, "expected a file name inside the scenes folder"});
            return false;
        }
        out = p.string();
        return true;
    };
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_object()) {
        errors.push_back({file, "", "expected an object with \"scenes\""});
        return false;
    }
    if (j.contains("base")) {
        if (!j["base"].is_string() || j["base"].get<std::string>().empty()) {
            errors.push_back({file, "/base", "expected the folder of another manifest"});
            return false;
        }
        // The first manifest has depth 0, so with a limit of 8 the one at depth 8 may not name a
        // base. This also ends a ring of manifests that name each other.
        if (depth >= kMaxManifestBases) {
            errors.push_back({file, "/base", fmt::format("more than {} manifests stacked", kMaxManifestBases)});
            return false;
        }
        // The base folder is taken relative to this manifest's folder. If the base fails, this
        // manifest fails with it.
        if (!readManifest(dir / j["base"].get<std::string>(), depth + 1, errors, files)) return false;
    }
    // Folder and file are replaced together, so an overriding scene is read from this manifest's
    // folder and not the base's.
    for (auto& [name, v] : j["scenes"].items()) {
        std::string f;
        if (fileName(v, "/scenes/" + name, f)) scenes_[name] = {dir, f};
    }
    if (j.contains("templates") && j["templates"].is_object())
        for (auto& [name, v] : j["templates"].items()) {
            std::string f;
            if (fileName(v, "/templates/" + name, f)) templateFiles_[name] = {dir, f};
        }
    if (j.contains("startup") && j["startup"].is_string()) startup_ = j["startup"].get<std::string>();
    return true;
}

bool SceneLibrary::has(std::string_view scene) const { return scenes_.find(scene) != scenes_.end(); }

std::vector<std::string> SceneLibrary::sceneNames() const {
    std::vector<std::string> out;
    for (auto& [n, f] : scenes_) out.push_back(n);
    return out;
}

namespace {

bool collected(const SceneSources& list, const std::filesystem::path& p) {
    return std::any_of(list.begin(), list.end(), [&](const SceneSource& s) { return s.path == p; });
}

// A path already in the list keeps the stamp it was collected with first.
void collect(SceneSources& into, const SceneSources& from) {
    for (const SceneSource& s : from)
        if (!collected(into, s.path)) into.push_back(s);
}

} // namespace

// With no source list a kept template is given back without looking at its file.
std::shared_ptr<const EntityDef> SceneLibrary::sharedTemplate(std::string_view name) {
    return sharedTemplate(name, nullptr);
}

// The errors stay in this call; a caller sees only nullptr.
std::shared_ptr<const EntityDef> SceneLibrary::sharedTemplate(std::string_view name, SceneSources* sources) {
    std::vector<std::string> expanding;
    std::vector<SceneError> errors;
    return sharedTemplate(name, expanding, errors, sources);
}

// `expanding` holds the names of templates being parsed and is passed on to the parser, which may
// come back here for a nested template; that is how a cycle across files is noticed. An unlisted
// name gives nullptr without an error, and SceneParser::findTemplate relies on that to word its
// message.
std::shared_ptr<const EntityDef> SceneLibrary::sharedTemplate(std::string_view name,
                                                              std::vector<std::string>& expanding,
                                                              std::vector<SceneError>& errors, SceneSources* sources) {
    {
        // Must be released before the parse below, which can enter this function again for a
        // nested template.
        std::lock_guard lock(kept_->mutex_);
        if (auto it = kept_->templates_.find(name); it != kept_->templates_.end()) {
            KeptScenes::Kept<EntityDef>& kept = it->second;
            if (!sources) return kept.def;
            // Once per read of a scene: a second use finds its file collected already.
            if (collected(*sources, kept.sources.front().path) || allUnchanged(kept.sources)) {
                collect(*sources, kept.sources);
                return kept.def;
            }
            kept_->templates_.erase(it);
        }
    }
    auto f = templateFiles_.find(name);
    if (f == templateFiles_.end()) return nullptr;
    std::string file = f->second.file, text, why;
    // The template's own file takes the first place, which the lookup above reads as
    // sources.front(); the parser and the checker add further files behind it.
    SceneSources own(1);
    json j;
    if (!readFile(f->second.dir / file, text, why, &own.front())) {
        errors.push_back({file, "", why});
        return nullptr;
    }
    if (!parseJson(text, file, j, errors)) return nullptr;
    SceneParser p{*this, errors, expanding, file};
    p.sources = &own;
    expanding.emplace_back(name);
    auto def = std::make_shared<EntityDef>();
    // The list may already hold errors from the scene around this template, so only growth counts:
    // 3 before and 4 after refuses it.
    std::size_t before = errors.size();
    bool ok = p.parseEntity(j, "", 0, *def, true);
    expanding.pop_back();
    if (!ok || errors.size() != before) return nullptr;
    def->templateRoot = true;
    SceneChecker check(errors, *this, &own);
    if (!check.checkTree(*def, def.get())) return nullptr;
    // Copied to the caller before `own` is moved into the store.
    if (sources) collect(*sources, own);
    std::lock_guard lock(kept_->mutex_);
    // Two threads may read the same template at once; the later one replaces the entry, and the
    // shared pointer keeps the earlier definition alive for its holders.
    kept_->templates_[std::string(name)] = {def, std::move(own)};
    return def;
}

SceneRead SceneLibrary::parse(std::string_view text, const std::string& file, const std::string& name) {
    return parse(text, file, name, nullptr);
}

// Works in two stages: the structure is built first, and paths and values are checked only if that
// gave no error, so the checker sees a complete tree.
SceneRead SceneLibrary::parse(std::string_view text, const std::string& file, const std::string& name,
                              SceneSources* sources) {
    SceneRead r;
    json j;
    if (!parseJson(text, file, j, r.errors)) return r;
    if (!j.is_object()) {
        r.errors.push_back({file, "", "expected a scene object, got " + jsonType(j)});
        return r;
    }
    for (auto& [k, v] : j.items())
        if (k != "entities" && k != "templates") r.errors.push_back({file, "/" + k, "unknown key \"" + k + "\""});
    auto ents = j.find("entities");
    if (ents == j.end() || !ents->is_array()) {
        r.errors.push_back({file, "/entities", "a scene needs an \"entities\" array"});
        return r;
    }
    auto scene = std::make_shared<SceneDef>();
    scene->name = name;
    scene->file = file;
    std::vector<std::string> expanding;
    SceneParser p{*this, r.errors, expanding, file};
    p.sources = sources;
    // Set before the entities are parsed, since they look up templates here. It points into `j`,
    // which lives until the function ends.
    if (auto t = j.find("templates"); t != j.end()) {
        if (!t->is_object()) r.errors.push_back({file, "/templates", "expected an object of templates"});
        else p.ownTemplates = &*t;
    }
    // The result is not needed: a failed entity has left an error, and the list is tested below.
    for (std::size_t i = 0; i < ents->size(); ++i)
        p.parseInto((*ents)[i], fmt::format("/entities/{}", i), 0, scene->roots);
    // Also parses templates that no entity used, so their mistakes are reported; those already
    // parsed come back from p.own.
    if (p.ownTemplates)
        for (auto& [tn, tv] : p.ownTemplates->items()) p.findTemplate(tn, "/templates/" + tn);
    if (!r.errors.empty()) return r;
    for (auto& [tn, def] : p.own) scene->templates[tn] = def;

    SceneChecker::PathIndex index;
    std::size_t paths = 0;
    // Added up before the index is built, so an oversized one is never allocated.
    for (auto& root : scene->roots)
        if ((paths += pathBytes(root, 0)) > kMaxSceneBytes) {
            r.errors.push_back(
                {file, root.location,
                 fmt::format("the scene's entity paths would take more than {} MB", kMaxSceneBytes >> 20)});
            return r;
        }
    // The index points at entities inside scene->roots, so the roots must not grow or move from
    // here on.
    for (auto& root : scene->roots) indexPaths(root, "", index);
    SceneChecker check(r.errors, *this, *scene, index, sources);
    for (auto& root : scene->roots) check.checkTree(root, nullptr);
    for (auto& [tn, def] : scene->templates) check.checkTree(*def, def.get());
    if (r.errors.empty()) r.def = std::move(scene);
    return r;
}

// Only valid scenes are kept, so one with errors is read again on each call.
SceneRead SceneLibrary::readScene(std::string_view scene) {
    {
        std::lock_guard lock(kept_->mutex_);
        if (auto it = kept_->scenes_.find(scene); it != kept_->scenes_.end()) {
            // The sources include the files of the shared templates, so a change in one of those
            // also drops the scene.
            if (allUnchanged(it->second.sources)) return {it->second.def, {}};
            kept_->scenes_.erase(it);
        }
    }
    SceneRead r;
    auto f = scenes_.find(scene);
    if (f == scenes_.end()) {
        r.errors.push_back({"manifest.json", "", fmt::format("no scene \"{}\" in this build", scene)});
        return r;
    }
    std::string text, why;
    SceneSources sources(1);
    if (!readFile(f->second.dir / f->second.file, text, why, &sources.front())) {
        r.errors.push_back({f->second.file, "", why});
        return r;
    }
    r = parse(text, f->second.file, std::string(scene), &sources);
    // The parse above ran without the lock, which sharedTemplate needs for itself.
    if (r.def) {
        std::lock_guard lock(kept_->mutex_);
        kept_->scenes_[std::string(scene)] = {r.def, std::move(sources)};
    }
    return r;
}

std::shared_ptr<const SceneDef> SceneLibrary::read(std::string_view scene) {
    SceneRead r = readScene(scene);
    for (auto& e : r.errors) log_.error(e.text());
    return r.def;
}

} // namespace engine
