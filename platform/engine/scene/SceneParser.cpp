/*
 * Builds entity definitions from JSON, recursing through children and templates. An entry comes in
 * through parseInto, which deals with "count" and copies; parseEntity gathers what the entry
 * itself writes and, if it names a template, lays that over a copy of the template. The error
 * list, the stack of templates being expanded and the running totals of entities and bytes are
 * shared by all steps. Most failures add an error and return false while parsing goes on with the
 * next key or sibling, so one read can report several mistakes.
 */
#include "platform/engine/scene/SceneParser.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/engine/scene/SceneValueReader.h"

namespace engine {

using scenejson::floatOf;
using scenejson::jsonType;
using scenejson::shortValue;

namespace {
constexpr float kMaxPlace = 1e6f; // metres, or a scale factor

// Counts the entity itself and everything below it: one with two children, of which one has a
// child, gives 4.
std::size_t countEntities(const EntityDef& d) {

    std::size_t n = 1;
    for (auto& c : d.children) n += countEntities(c);
    return n;
}

// About the memory a definition takes, so that copies are bounded by what they hold and not
// only by how many entities they make.
std::size_t bytesOf(const std::vector<ComponentDef>& components) {
    std::size_t n = 0;
    for (auto& c : components) {
        n += sizeof(ComponentDef) + c.file.size() + c.location.size();
        for (auto& f : c.fields)
            n += sizeof(FieldDef) + f.name.size() + f.file.size() + f.location.size() + bytesOf(f.value);
    }
    return n;
}

// An estimate: texts count by their length, not by what they have reserved, and children are added
// in full.
std::size_t bytesOf(const EntityDef& d) {
    std::size_t n =
        sizeof(EntityDef) + d.name.size() + d.tag.size() + d.file.size() + d.location.size() + bytesOf(d.components);
    for (auto& c : d.children) n += bytesOf(c);
    return n;
}

} // namespace

// Past kMaxErrors further errors are dropped, so callers must go by the returned false and not by
// a longer list.
void SceneParser::error(const std::string& f, const std::string& loc, std::string reason) {
    if (errors.size() < kMaxErrors) errors.push_back({f, loc, std::move(reason)});
}
void SceneParser::error(const std::string& loc, std::string reason) { error(file, loc, std::move(reason)); }

// Every entity the parse makes is counted once, copies included, before it is made (the
// count used to add each subtree again at every level above it), and so is the memory it
// takes: copies repeat components, names and field values too, and a few kilobytes of
// counts over a long component list asked for gigabytes.
bool SceneParser::made(std::size_t n, std::size_t size, const std::string& loc) {
    // The sum is tested before anything is added, so a refusal leaves both totals as they were. At
    // 99,999 entities one more is accepted, two are not.
    if (entities + n > SceneLibrary::kMaxEntities) {
        error(loc, fmt::format("the scene would hold more than {} entities", SceneLibrary::kMaxEntities));
        return false;
    }
    if (bytes + size > SceneLibrary::kMaxSceneBytes) {
        // The shift turns bytes into megabytes: 256u << 20 is printed as 256.
        error(loc, fmt::format("the scene would take more than {} MB to hold", SceneLibrary::kMaxSceneBytes >> 20));
        return false;
    }
    entities += n;
    bytes += size;
    return true;
}

// The size is tested before the elements are touched. On failure `out` may be half written, as
// with [1, 2, "a"], where x and y are already set; callers then give up the entity.
bool SceneParser::vec3(const json& j, const std::string& loc, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3 || !floatOf(j[0], out.x) || !floatOf(j[1], out.y) || !floatOf(j[2], out.z)) {
        error(loc, "expected [x, y, z], got " + shortValue(j));
        return false;
    }
    return true;
}

// Looks for a cycle first, then the nesting bound, then the scene's own templates, then the shared
// ones; an own template therefore hides a shared one of the same name.
std::shared_ptr<const EntityDef> SceneParser::findTemplate(std::string_view name, const std::string& loc) {
    if (std::find(expanding.begin(), expanding.end(), name) != expanding.end()) {
        error(loc, fmt::format("template \"{}\" includes itself", name));
        return nullptr;
    }
    // Counts the templates open at this moment, not those used in all: with 16 open, a 17th inside
    // them is refused, while any number side by side is fine.
    if (static_cast<int>(expanding.size()) >= SceneLibrary::kMaxTemplateNesting) {
        error(loc, fmt::format("templates nested deeper than {}", SceneLibrary::kMaxTemplateNesting));
        return nullptr;
    }
    // An own template is parsed at its first use, and later uses share that definition.
    if (auto it = own.find(name); it != own.end()) return it->second;
    if (ownTemplates && ownTemplates->contains(std::string(name))) {
        expanding.emplace_back(name);
        auto def = std::make_shared<EntityDef>();
        // Errors inside the template are located where it is written, under /templates, and not
        // where it is used. Depth starts at 0 again, and the last argument refuses "count", since
        // a template is a single entity.
        bool ok = parseEntity((*ownTemplates)[std::string(name)], "/templates/" + std::string(name), 0, *def, true);
        // Popped before the result is tested, so a failed template does not stay on the stack and
        // look like a cycle to the next use.
        expanding.pop_back();
        if (!ok) return nullptr;
        def->templateRoot = true;
        // Stored only after a full parse.
        own[std::string(name)] = def;
        return def;
    }
    std::size_t before = errors.size();
    // The library parses a shared template with a parser of its own, so its entities reach this
    // scene's totals only when overTemplate copies them.
    auto shared = lib.sharedTemplate(name, expanding, errors, sources);
    // No new error means the name is not listed anywhere. Otherwise the cause is already reported
    // in the template's file, and this adds the place that used it.
    if (!shared && errors.size() == before) error(loc, fmt::format("no template \"{}\"", name));
    else if (!shared) error(loc, fmt::format("template \"{}\" cannot be used", name));
    return shared;
}

// An unknown key or a bad "enabled" is noted and parsing goes on; without a known type it stops,
// because the type is needed to convert the fields.
bool SceneParser::parseComponent(const json& j, const std::string& loc, ComponentDef& out) {
    if (!j.is_object()) {
        error(loc, "expected a component object, got " + jsonType(j));
        return false;
    }
    bool ok = true;
    for (auto& [k, v] : j.items())
        if (k != "type" && k != "enabled" && k != "fields") {
            error(fmt::format("{}/{}", loc, k), fmt::format("unknown key \"{}\"", k));
            ok = false;
        }
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
        error(loc + "/type", "a component needs a \"type\" text");
        return false;
    }
    // Points to the registered type; merge compares these pointers to find the matching component.
    out.type = Registry::global().find(t->get<std::string>());
    if (!out.type) {
        error(loc + "/type", "unknown component type \"" + t->get<std::string>() + "\"");
        return false;
    }
    out.file = file;
    out.location = loc;
    if (auto e = j.find("enabled"); e != j.end()) {
        if (!e->is_boolean()) {
            error(loc + "/enabled", "expected true or false");
            ok = false;
        } else {
            out.enabled = e->get<bool>();
        }
    }
    if (auto f = j.find("fields"); f != j.end()) {
        if (!f->is_object()) {
            error(loc + "/fields", "expected an object of fields");
            return false;
        }
        for (auto& [k, v] : f->items()) {
            // Converted now; a name the type does not have is reported by the check.
            const FieldInfo* info = out.type->field(k);
            // A property is handled like an unknown name: it is listed with an empty value and no
            // info, but keeps its name and location.
            const bool scene = info && !info->isProperty();
            SceneValue value = scene ? readSceneValue(*info->desc, v) : SceneValue{};
            out.fields.push_back(
                {k, std::move(value), file, fmt::format("{}/fields/{}", loc, k), scene ? info : nullptr});
        }
    }
    return ok;
}

// Lays `over` on `base` and moves its parts out, so `over` must not be used for them afterwards. A
// base component with speed 1 and width 2 under an override with speed 3 ends with speed 3 and
// width 2.
void SceneParser::merge(EntityDef& base, EntityDef&& over) {
    for (auto& c : over.components) {
        auto it = std::find_if(base.components.begin(), base.components.end(),
                               [&](const ComponentDef& b) { return b.type == c.type; });
        if (it == base.components.end()) {
            base.components.push_back(std::move(c));
            continue;
        }
        it->enabled = c.enabled;
        for (auto& f : c.fields) {
            auto fit =
                std::find_if(it->fields.begin(), it->fields.end(), [&](const FieldDef& b) { return b.name == f.name; });
            // The whole field is replaced, its file and location included, so a later error about
            // the value points to the override that wrote it.
            if (fit == it->fields.end()) it->fields.push_back(std::move(f));
            else *fit = std::move(f);
        }
    }
    for (auto& ch : over.children) {
        auto it = std::find_if(base.children.begin(), base.children.end(),
                               [&](const EntityDef& b) { return b.name == ch.name; });
        // A child with a new name is added whole; one with a known name goes through the same
        // merge a level down.
        if (it == base.children.end()) base.children.push_back(std::move(ch));
        else merge(*it, std::move(ch));
    }
}

// Gives two answers: false means the entry cannot be parsed further, while `ok` turned false lets
// the rest be parsed for more errors before the entity is refused.
bool SceneParser::entityKeys(const json& j, const std::string& loc, int depth, bool isTemplate, bool& ok) {
    if (!j.is_object()) {
        error(loc, "expected an entity object, got " + jsonType(j));
        return false;
    }
    // A root has depth 0, so 64 still passes and 65 does not. This bounds the recursion through
    // parseInto and parseEntity.
    if (depth > SceneLibrary::kMaxEntityDepth) {
        error(loc, fmt::format("entities nested deeper than {}", SceneLibrary::kMaxEntityDepth));
        return false;
    }
    // "count" is listed here although parseInto reads it; inside a template nothing would, so
    // there it is reported as unknown.
    static const char* known[] = {"name",     "template", "count",    "tag",   "layer",      "active",
                                  "survives", "position", "rotation", "scale", "components", "children"};
    for (auto& [k, v] : j.items())
        if (std::find(std::begin(known), std::end(known), k) == std::end(known) || (isTemplate && k == "count")) {
            error(fmt::format("{}/{}", loc, k), fmt::format("unknown key \"{}\"", k));
            ok = false;
        }
    return true;
}

// On a template instance the name may be missing: over.name stays empty and overTemplate keeps the
// template's name.
bool SceneParser::entityName(const json& j, const std::string& loc, EntityDef& over) {
    auto name = j.find("name");
    if (name == j.end()) {
        if (j.contains("template")) return true; // the template's own
        error(loc, "an entity needs a \"name\"");
        return false;
    }
    if (!name->is_string() || name->get<std::string>().empty()) {
        error(loc + "/name", "the name must be a non-empty text");
        return false;
    }
    over.name = name->get<std::string>();
    // The slash separates names in entity paths, so a name holding one could not be told from two
    // levels.
    if (over.name.find('/') != std::string::npos) {
        error(loc + "/name", "a name cannot contain '/'");
        return false;
    }
    return true;
}

// Each key is tried even after one was wrong. A missing key leaves the definition's default.
bool SceneParser::entityAttributes(const json& j, const std::string& loc, EntityDef& over) {
    bool ok = true;
    if (auto v = j.find("tag"); v != j.end()) {
        if (v->is_string()) over.tag = v->get<std::string>();
        else {
            error(loc + "/tag", "expected a text");
            ok = false;
        }
    }
    if (auto v = j.find("layer"); v != j.end()) {
        // The range is tested as long long before narrowing to int; otherwise 4294967296 could
        // turn into layer 0.
        if (v->is_number_integer() && v->get<long long>() >= 0 && v->get<long long>() < 32) over.layer = v->get<int>();
        else {
            error(loc + "/layer", "expected a layer number from 0 to 31");
            ok = false;
        }
    }
    // Each key is paired with a pointer to its flag, so both are read and reported by the same
    // code.
    for (auto [key, flag] : {std::pair{"active", &over.active}, std::pair{"survives", &over.survives}})
        if (auto v = j.find(key); v != j.end()) {
            if (v->is_boolean()) *flag = v->get<bool>();
            else {
                error(loc + "/" + key, "expected true or false");
                ok = false;
            }
        }
    return ok;
}

bool SceneParser::entityPlace(const json& j, const std::string& loc, EntityDef& over) {
    // A world of a few kilometres: a place a million metres out (or a scale of a million) is a
    // typing slip, and past float precision for physics long before that.
    auto placed = [&](const char* key, glm::vec3& out) {
        // A missing key is no error and leaves `out` at its default.
        auto v = j.find(key);
        if (v == j.end()) return true;
        if (!vec3(*v, loc + "/" + key, out)) return false;
        if (std::fabs(out.x) <= kMaxPlace && std::fabs(out.y) <= kMaxPlace && std::fabs(out.z) <= kMaxPlace)
            return true;
        error(loc + "/" + key, fmt::format("{} beyond ±{:g}: {}", key, kMaxPlace, shortValue(*v)));
        return false;
    };
    bool ok = placed("position", over.position);
    // Angles have no bound beyond fitting a float, so 720 degrees is accepted. The &= evaluates
    // its right side even when `ok` is already false, so every key gets checked.
    if (auto v = j.find("rotation"); v != j.end()) ok &= vec3(*v, loc + "/rotation", over.rotation);
    ok &= placed("scale", over.scale);
    return ok;
}

bool SceneParser::entityComponents(const json& j, const std::string& loc, EntityDef& over) {
    auto v = j.find("components");
    if (v == j.end()) return true;
    if (!v->is_array()) {
        error(loc + "/components", "expected an array of components");
        return false;
    }
    bool ok = true;
    // A component that fails is left out and the next is still parsed; the index in the location
    // is its place in the file.
    for (std::size_t i = 0; i < v->size(); ++i) {
        ComponentDef c;
        if (parseComponent((*v)[i], fmt::format("{}/components/{}", loc, i), c))
            over.components.push_back(std::move(c));
        else ok = false;
    }
    return ok;
}

// Children go through parseInto, so "count" works at every level and the copies land directly in
// this entity's list.
bool SceneParser::entityChildren(const json& j, const std::string& loc, int depth, EntityDef& over) {
    auto v = j.find("children");
    if (v == j.end()) return true;
    if (!v->is_array()) {
        error(loc + "/children", "expected an array of entities");
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < v->size(); ++i)
        ok &= parseInto((*v)[i], fmt::format("{}/children/{}", loc, i), depth + 1, over.children);
    return ok;
}

// Call only when the entry has a "template" key: the iterator is used without a test. `out` is not
// touched before the last possible failure.
bool SceneParser::overTemplate(const json& j, const std::string& loc, EntityDef&& over, EntityDef& out) {
    auto t = j.find("template");
    if (!t->is_string() || t->get<std::string>().empty()) {
        error(loc + "/template", "expected the name of a template");
        return false;
    }
    auto base = findTemplate(t->get<std::string>(), loc + "/template");
    // The totals are charged before the copy is made. A template of 5 entities adds 5, its root
    // included, which is why parseEntity counts 0 for the instance itself.
    if (!base || !made(countEntities(*base), bytesOf(*base), loc)) return false;
    // A deep copy, because the template is shared by its other uses and must stay as it is.
    out = *base;
    out.templateRoot = true;
    if (j.contains("name")) out.name = over.name;
    // `over` holds defaults for keys the entry did not write, so only keys present in the JSON are
    // taken. An instance that gives just a position keeps the template's scale.
    for (auto key : {"tag", "layer", "active", "survives", "position", "rotation", "scale"}) {
        if (!j.contains(key)) continue;
        // Made a std::string so that the comparisons below look at the text and not at pointers.
        std::string k = key;
        if (k == "tag") out.tag = over.tag;
        else if (k == "layer") out.layer = over.layer;
        else if (k == "active") out.active = over.active;
        else if (k == "survives") out.survives = over.survives;
        else if (k == "position") out.position = over.position;
        else if (k == "rotation") out.rotation = over.rotation;
        else out.scale = over.scale;
    }
    // Comes last because it moves the components and children out of `over`.
    merge(out, std::move(over));
    return true;
}

// One entity (and its copies when "count" asks for them) into `out`; the caller appends.
bool SceneParser::parseEntity(const json& j, const std::string& loc, int depth, EntityDef& out, bool isTemplate) {
    bool ok = true;
    if (!entityKeys(j, loc, depth, isTemplate, ok)) return false;
    // Collects what this entry writes, apart from `out`, since a template may have to go
    // underneath it.
    EntityDef over;
    over.file = file;
    over.location = loc;
    if (!entityName(j, loc, over)) return false;
    ok &= entityAttributes(j, loc, over);
    ok &= entityPlace(j, loc, over);
    ok &= entityComponents(j, loc, over);
    const bool fromTemplate = j.contains("template");
    // Must come before the children are parsed: they charge for themselves, and bytesOf would
    // count them a second time once they are in `over`.
    if (!made(fromTemplate ? 0 : 1, bytesOf(over), loc)) return false;
    ok &= entityChildren(j, loc, depth, over);
    // Tested only now, so that mistakes in the children are reported along with this entity's own.
    if (!ok) return false;
    if (fromTemplate) return overTemplate(j, loc, std::move(over), out);
    out = std::move(over);
    return true;
}

// Parses an entity entry and appends it (with its copies) to `list`.
bool SceneParser::parseInto(const json& j, const std::string& loc, int depth, std::vector<EntityDef>& list) {
    // A count of 0 still parses the entity and reports its errors, but appends nothing.
    int count = 1;
    if (j.is_object() && j.contains("count")) {
        const json& c = j["count"];
        if (!c.is_number_integer() || c.get<long long>() < 0 || c.get<long long>() > SceneLibrary::kMaxCount) {
            error(loc + "/count",
                  fmt::format("the count must be a whole number from 0 to {}", SceneLibrary::kMaxCount));
            return false;
        }
        count = c.get<int>();
    }
    EntityDef def;
    if (!parseEntity(j, loc, depth, def)) return false;
    // The definition itself was charged by parseEntity, so only the extra ones are added. A count
    // of 3 on an entity with 3 descendants makes 2 copies of 4 and charges 8 more, 12 in all.
    const auto copies = static_cast<std::size_t>(count > 1 ? count - 1 : 0);
    if (copies && !made(countEntities(def) * copies, bytesOf(def) * copies, loc)) return false;
    // The last copy takes the definition itself: every level of nesting used to copy the whole
    // subtree below it once more on the way up.
    const std::string name = copies ? def.name : std::string();
    for (int i = 0; i < count; ++i) {
        if (i + 1 < count) list.push_back(def);
        else list.push_back(std::move(def));
        // Uses the name saved before the loop, because the last round has already moved `def`
        // away. The first copy keeps the plain name, so numbering starts at 1.
        if (i > 0) list.back().name = fmt::format("{} ({})", name, i);
    }
    return true;
}

} // namespace engine
