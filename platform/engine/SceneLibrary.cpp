/*
 * Reads manifests, scene files and shared templates, turns their JSON into expanded entity
 * definitions, and builds live entities from these. Text passes a size check, a nesting scan and
 * the JSON parser; SceneParser then unfolds templates and counts, and FieldWalk checks the field
 * values against the registry. World::instantiate runs the same FieldWalk a second time, now with
 * a world, to write the values into new components. Finished scenes and shared templates are
 * cached under mutex_, and one that failed is not. loadManifest fills the maps that lookups by
 * name use without taking mutex_, so it has to finish before other threads read.
 */
#include "platform/engine/SceneLibrary.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"

namespace engine {

using nlohmann::json;

// An error about a file as a whole has no location and reads "file: reason". Otherwise the
// location is a JSON pointer such as /entities/0/name, or "byte N" when the text did not parse.
std::string SceneError::text() const {
    if (location.empty()) return fmt::format("{}: {}", file, reason);
    return fmt::format("{}: {}: {}", file, location, reason);
}

namespace {

std::string jsonType(const json& j) { return j.type_name(); }

// A JSON number that fits a float; anything larger would be undefined to convert.
bool floatOf(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // The range is tested while the number is still a double: 1e39 is finite there but above the
    // largest float, about 3.4e38, so it is refused and out stays as it was. A tiny number such as
    // 1e-60 passes and becomes 0.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Keeps error lines short: a dump of exactly 40 bytes stays whole, while one of 41 is cut to its
// first 37 and three dots, which makes 40 again.
std::string shortValue(const json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// Where bracket nesting outside strings first goes beyond `limit` (a byte count from 1, as the
// parser counts), or 0; the parser is never handed anything deeper.
std::size_t tooDeepAt(std::string_view text, int limit) {
    // Depth counts the brackets open at this point. With a limit of 2, the text "[[[" goes over at
    // its third character and the result is 3.
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            // The character after a backslash is passed over whatever it is, so an escaped quote
            // does not end the string, while the quote after an escaped backslash does. Without
            // this, brackets inside texts would be counted as nesting.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') inString = true;
        else if ((ch == '[' || ch == '{') && ++depth > limit) return i + 1;
        else if (ch == ']' || ch == '}') --depth;
    }
    // Balance is not judged here. A stray closing bracket can take depth below zero, but the
    // parser stops at that bracket anyway.
    return 0;
}

// Loads a whole file into out, or returns false with the reason in why and out untouched. The size
// is asked of the file system first, so an oversized file is refused before a byte of it is read;
// a file of exactly kMaxFileBytes is still accepted.
bool readFile(const std::filesystem::path& p, std::string& out, std::string& why) {
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        why = "cannot be read: " + ec.message();
        return false;
    }
    if (size > SceneLibrary::kMaxFileBytes) {
        why = fmt::format("is {} bytes, more than the {} a scene file may have", size, SceneLibrary::kMaxFileBytes);
        return false;
    }
    // Binary mode keeps the bytes as they are on disk, so the byte positions in parse errors match
    // the file on platforms that would translate line ends.
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The library's DOM builder, keeping where the text went wrong instead of throwing: a number
// beyond a double comes as out_of_range, which no parse_error handler caught, and ended the game.
struct JsonDom : nlohmann::detail::json_sax_dom_parser<json> {
    explicit JsonDom(json& out) : json_sax_dom_parser(out, false) {}
    // This hides the base class's function rather than overriding a virtual one. It is called
    // because json::sax_parse is a template on the handler's type and is given a JsonDom pointer.
    // Being a template itself, it takes the library's different exception classes alike, and
    // returning false ends the parse.
    template <class Exception> bool parse_error(std::size_t at, const std::string&, const Exception& e) {
        failedAt = at;
        why = e.what();
        return false;
    }
    std::size_t failedAt = 0;
    std::string why;
};

// Adds one error and returns false when the text is too deep or is not JSON; out may then hold
// part of a document, so callers must drop it. The depth limit also bounds the recursion of later
// walks over the result, such as jsonBytes.
bool parseJson(std::string_view text, const std::string& file, json& out, std::vector<SceneError>& errors) {
    if (std::size_t at = tooDeepAt(text, SceneLibrary::kMaxJsonDepth)) {
        errors.push_back({file, fmt::format("byte {}", at), fmt::format("nested deeper than {} levels", SceneLibrary::kMaxJsonDepth)});
        return false;
    }
    JsonDom dom(out);
    if (json::sax_parse(text.begin(), text.end(), &dom)) return true;
    errors.push_back({file, fmt::format("byte {}", dom.failedAt), std::string("not valid JSON: ") + dom.why});
    return false;
}

// Counts the entity itself and everything below it, so an entity with two childless children gives
// 3. The parser multiplies this by the number of copies before making them.
std::size_t countEntities(const EntityDef& d) {
    std::size_t n = 1;
    for (auto& c : d.children) n += countEntities(c);
    return n;
}

// About the memory a definition takes, so that copies are bounded by what they hold and not
// only by how many entities they make.
std::size_t jsonBytes(const json& j) {
    // An estimate, not an exact size: each value costs sizeof(json), a string adds its length, and
    // an object member adds a flat 64 plus its key. For {"a": "xyz"} that is twice sizeof(json)
    // plus 64 + 1 + 3.
    std::size_t n = sizeof(json);
    if (j.is_string()) n += j.get_ref<const std::string&>().size();
    else if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) n += 64 + it.key().size() + jsonBytes(it.value());
    else if (j.is_array())
        for (auto& v : j) n += jsonBytes(v);
    return n;
}

std::size_t bytesOf(const std::vector<ComponentDef>& components) {
    std::size_t n = 0;
    for (auto& c : components) {
        n += sizeof(ComponentDef) + c.file.size() + c.location.size();
        for (auto& f : c.fields) n += sizeof(FieldDef) + f.name.size() + f.file.size() + f.location.size() + jsonBytes(f.value);
    }
    return n;
}

// Takes in the whole subtree that d holds at the time of the call. parseEntity relies on this: it
// asks before the children are added, and so gets the entity's own share only.
std::size_t bytesOf(const EntityDef& d) {
    std::size_t n = sizeof(EntityDef) + d.name.size() + d.tag.size() + d.file.size() + d.location.size() + bytesOf(d.components);
    for (auto& c : d.children) n += bytesOf(c);
    return n;
}

} // namespace

// ------------------------------------------------------------------------------------------
// Parsing: JSON into expanded entity definitions.

struct SceneParser {
    // The three references are borrowed and must outlive the parser. When sharedTemplate starts a
    // nested parser it passes on the same errors and expanding lists, so a cycle across files is
    // noticed. The nested parser's totals start at zero, and the outer one charges the finished
    // template when it copies it.
    SceneLibrary& lib;
    std::vector<SceneError>& errors;
    std::vector<std::string>& expanding; // templates being expanded, for cycles
    std::string file;
    // Points into the caller's parsed document, which must therefore stay alive during the parse.
    // It stays null for a shared template file, whose template names are then looked up only among
    // the shared ones.
    const json* ownTemplates = nullptr;  // the scene's "templates" object
    // Own templates that parsed without error, by name. findTemplate fills it and
    // SceneLibrary::parse copies it into the scene at the end.
    std::map<std::string, std::shared_ptr<const EntityDef>, std::less<>> own;
    std::size_t entities = 0;
    int nesting = 0;

    static constexpr std::size_t kMaxErrors = 100;

    SceneParser(SceneLibrary& l, std::vector<SceneError>& e, std::vector<std::string>& x, std::string f)
        : lib(l), errors(e), expanding(x), file(std::move(f)) {}

    void error(const std::string& f, const std::string& loc, std::string reason) {
        // Past the cap the reason is dropped but the parse still fails, since callers get false
        // and the list is not empty.
        if (errors.size() < kMaxErrors) errors.push_back({f, loc, std::move(reason)});
    }
    void error(const std::string& loc, std::string reason) { error(file, loc, std::move(reason)); }

    // Every entity the parse makes is counted once, copies included, before it is made (the
    // count used to add each subtree again at every level above it), and so is the memory it
    // takes: copies repeat components, names and field values too, and a few kilobytes of
    // counts over a long component list asked for gigabytes.
    std::size_t bytes = 0;
    bool made(std::size_t n, std::size_t size, const std::string& loc) {
        // Both limits are tested before either total changes, so a refusal leaves the counts as
        // they were. Reaching a limit exactly is allowed.
        if (entities + n > SceneLibrary::kMaxEntities) {
            error(loc, fmt::format("the scene would hold more than {} entities", SceneLibrary::kMaxEntities));
            return false;
        }
        if (bytes + size > SceneLibrary::kMaxSceneBytes) {
            // Shifting right by 20 divides by 1048576, so a limit of 67108864 bytes would be
            // printed as 64 MB.
            error(loc, fmt::format("the scene would take more than {} MB to hold", SceneLibrary::kMaxSceneBytes >> 20));
            return false;
        }
        entities += n;
        bytes += size;
        return true;
    }

    bool vec3(const json& j, const std::string& loc, glm::vec3& out) {
        // The numbers are converted one after another, so [1, 2, "x"] has already set x and y when
        // it fails. The caller then gives up the whole entity, and the half-written vector goes
        // with it.
        if (!j.is_array() || j.size() != 3 || !floatOf(j[0], out.x) || !floatOf(j[1], out.y) || !floatOf(j[2], out.z)) {
            error(loc, "expected [x, y, z], got " + shortValue(j));
            return false;
        }
        return true;
    }

    std::shared_ptr<const EntityDef> findTemplate(std::string_view name, const std::string& loc) {
        // A name stays in expanding while its own body is parsed. If A holds B and B holds A, the
        // list is A, B when A is asked for again, and the recursion ends here. This has to come
        // before the lookups, which would start parsing A anew.
        if (std::find(expanding.begin(), expanding.end(), name) != expanding.end()) {
            error(loc, fmt::format("template \"{}\" includes itself", name));
            return nullptr;
        }
        if (static_cast<int>(expanding.size()) >= SceneLibrary::kMaxTemplateNesting) {
            error(loc, fmt::format("templates nested deeper than {}", SceneLibrary::kMaxTemplateNesting));
            return nullptr;
        }
        // A scene's own templates are looked at before the shared ones, so an own template hides a
        // shared one of the same name.
        if (auto it = own.find(name); it != own.end()) return it->second;
        if (ownTemplates && ownTemplates->contains(std::string(name))) {
            expanding.emplace_back(name);
            auto def = std::make_shared<EntityDef>();
            // A template's body starts again at depth 0, so the entity depth limit applies to it
            // separately from the place where it is used. The last argument forbids "count", since
            // a template stands for one entity.
            bool ok = parseEntity((*ownTemplates)[std::string(name)], "/templates/" + std::string(name), 0, *def, true);
            expanding.pop_back();
            if (!ok) return nullptr;
            // Set after the parse because parseEntity assigns the whole definition, which would
            // overwrite a flag set earlier.
            def->templateRoot = true;
            own[std::string(name)] = def;
            return def;
        }
        // A null result can mean an unknown name or a template that failed. A failed one reports
        // its own reasons, so an unchanged list is taken to mean that the name is unknown.
        std::size_t before = errors.size();
        auto shared = lib.sharedTemplate(name, expanding, errors);
        if (!shared && errors.size() == before) error(loc, fmt::format("no template \"{}\"", name));
        else if (!shared) error(loc, fmt::format("template \"{}\" cannot be used", name));
        return shared;
    }

    // Checks only the shape of a component and that its type is registered. Field values are
    // stored as raw JSON for FieldWalk, because references among them can be resolved only once
    // the whole tree is known.
    bool parseComponent(const json& j, const std::string& loc, ComponentDef& out) {
        if (!j.is_object()) {
            error(loc, "expected a component object, got " + jsonType(j));
            return false;
        }
        bool ok = true;
        for (auto& [k, v] : j.items())
            if (k != "type" && k != "enabled" && k != "fields") {
                error(loc + "/" + k, "unknown key \"" + k + "\"");
                ok = false;
            }
        auto t = j.find("type");
        if (t == j.end() || !t->is_string()) {
            error(loc + "/type", "a component needs a \"type\" text");
            return false;
        }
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
            // Each field carries its own file and location, because merge can later put fields
            // from a template and from its instance into one component, and an error has to point
            // at where the value was written.
            for (auto& [k, v] : f->items()) out.fields.push_back({k, v, file, loc + "/fields/" + k});
        }
        return ok;
    }

    // Lays an instance's components and children over a copy of the template; the instance's name,
    // tag, transform and similar values are handled in parseEntity. Components are matched by type
    // and children by name, taking the first match. An unmatched one is appended and can be
    // matched by a later entry, so two entries of one type end up as a single component.
    static void merge(EntityDef& base, EntityDef&& over) {
        for (auto& c : over.components) {
            auto it = std::find_if(base.components.begin(), base.components.end(),
                                   [&](const ComponentDef& b) { return b.type == c.type; });
            if (it == base.components.end()) {
                base.components.push_back(std::move(c));
                continue;
            }
            it->enabled = c.enabled;
            for (auto& f : c.fields) {
                // A field is replaced as a whole and its value is not merged: a template's list
                // [1, 2] overridden with [3] becomes [3]. Fields the instance does not name keep
                // the template's value.
                auto fit = std::find_if(it->fields.begin(), it->fields.end(), [&](const FieldDef& b) { return b.name == f.name; });
                if (fit == it->fields.end()) it->fields.push_back(std::move(f));
                else *fit = std::move(f);
            }
        }
        for (auto& ch : over.children) {
            auto it = std::find_if(base.children.begin(), base.children.end(),
                                   [&](const EntityDef& b) { return b.name == ch.name; });
            if (it == base.children.end()) base.children.push_back(std::move(ch));
            else merge(*it, std::move(ch));
        }
    }

    // One entity (and its copies when "count" asks for them) into `out`; the caller appends.
    bool parseEntity(const json& j, const std::string& loc, int depth, EntityDef& out, bool isTemplate = false) {
        if (!j.is_object()) {
            error(loc, "expected an entity object, got " + jsonType(j));
            return false;
        }
        // A root has depth 0, so kMaxEntityDepth + 1 levels are allowed. The limit bounds the
        // recursion between parseEntity and parseInto.
        if (depth > SceneLibrary::kMaxEntityDepth) {
            error(loc, fmt::format("entities nested deeper than {}", SceneLibrary::kMaxEntityDepth));
            return false;
        }
        static const char* known[] = {"name", "template", "count", "tag", "layer", "active", "survives",
                                      "position", "rotation", "scale", "components", "children"};
        // Most mistakes only clear ok and the parse goes on, so that one read reports as many
        // errors as it can. The early returns are for cases where going on makes no sense, such as
        // an entity without a name.
        bool ok = true;
        for (auto& [k, v] : j.items())
            if (std::find(std::begin(known), std::end(known), k) == std::end(known) || (isTemplate && k == "count")) {
                error(loc + "/" + k, "unknown key \"" + k + "\"");
                ok = false;
            }
        // Collects what this entry itself says. For a plain entity it becomes the result; for a
        // template instance it is the overlay that is put on a copy of the template.
        EntityDef over;
        over.file = file;
        over.location = loc;
        auto name = j.find("name");
        bool fromTemplate = j.contains("template");
        if (name != j.end()) {
            if (!name->is_string() || name->get<std::string>().empty()) {
                error(loc + "/name", "the name must be a non-empty text");
                return false;
            }
            over.name = name->get<std::string>();
            // The slash separates names in entity paths, so an entity with one in its name could
            // not be reached by path.
            if (over.name.find('/') != std::string::npos) {
                error(loc + "/name", "a name cannot contain '/'");
                return false;
            }
        } else if (!fromTemplate) {
            error(loc, "an entity needs a \"name\"");
            return false;
        }
        if (auto v = j.find("tag"); v != j.end()) {
            if (v->is_string()) over.tag = v->get<std::string>();
            else { error(loc + "/tag", "expected a text"); ok = false; }
        }
        if (auto v = j.find("layer"); v != j.end()) {
            // The range is tested as long long before narrowing, so 4294967296 is refused instead
            // of turning into layer 0.
            if (v->is_number_integer() && v->get<long long>() >= 0 && v->get<long long>() < 32) over.layer = v->get<int>();
            else { error(loc + "/layer", "expected a layer number from 0 to 31"); ok = false; }
        }
        for (auto [key, flag] : {std::pair{"active", &over.active}, std::pair{"survives", &over.survives}})
            if (auto v = j.find(key); v != j.end()) {
                if (v->is_boolean()) *flag = v->get<bool>();
                else { error(loc + "/" + key, "expected true or false"); ok = false; }
            }
        if (auto v = j.find("position"); v != j.end()) ok &= vec3(*v, loc + "/position", over.position);
        if (auto v = j.find("rotation"); v != j.end()) ok &= vec3(*v, loc + "/rotation", over.rotation);
        if (auto v = j.find("scale"); v != j.end()) ok &= vec3(*v, loc + "/scale", over.scale);
        if (auto v = j.find("components"); v != j.end()) {
            if (!v->is_array()) { error(loc + "/components", "expected an array of components"); ok = false; }
            else
                for (std::size_t i = 0; i < v->size(); ++i) {
                    ComponentDef c;
                    if (parseComponent((*v)[i], fmt::format("{}/components/{}", loc, i), c)) over.components.push_back(std::move(c));
                    else ok = false;
                }
        }
        // The children are not parsed yet, so only this entity's own memory is charged; each child
        // charges itself in the recursion. A template instance adds no entity here because
        // countEntities of the template includes the root. An overlay child that matches a
        // template child is counted on both sides, so the totals can be higher than what the scene
        // ends up holding.
        if (!made(fromTemplate ? 0 : 1, bytesOf(over), loc)) return false;
        if (auto v = j.find("children"); v != j.end()) {
            if (!v->is_array()) { error(loc + "/children", "expected an array of entities"); ok = false; }
            else
                for (std::size_t i = 0; i < v->size(); ++i)
                    ok &= parseInto((*v)[i], fmt::format("{}/children/{}", loc, i), depth + 1, over.children);
        }
        if (!ok) return false;
        if (!fromTemplate) {
            out = std::move(over);
            return true;
        }
        auto t = j.find("template");
        if (!t->is_string() || t->get<std::string>().empty()) {
            error(loc + "/template", "expected the name of a template");
            return false;
        }
        auto base = findTemplate(t->get<std::string>(), loc + "/template");
        // Charged before the copy below is made. A null base has already been reported by
        // findTemplate.
        if (!base || !made(countEntities(*base), bytesOf(*base), loc)) return false;
        // A copy is needed because the template is const and shared with its other instances.
        out = *base;
        out.templateRoot = true;
        if (name != j.end()) out.name = over.name;
        // Only keys written in the entry replace the template's values. Copying all of them would
        // put the defaults in over, such as layer 0 or scale 1, on top of what the template sets.
        // The name follows the same rule above.
        for (auto key : {"tag", "layer", "active", "survives", "position", "rotation", "scale"}) {
            if (!j.contains(key)) continue;
            std::string k = key;
            if (k == "tag") out.tag = over.tag;
            else if (k == "layer") out.layer = over.layer;
            else if (k == "active") out.active = over.active;
            else if (k == "survives") out.survives = over.survives;
            else if (k == "position") out.position = over.position;
            else if (k == "rotation") out.rotation = over.rotation;
            else out.scale = over.scale;
        }
        merge(out, std::move(over));
        return true;
    }

    // Parses an entity entry and appends it (with its copies) to `list`.
    bool parseInto(const json& j, const std::string& loc, int depth, std::vector<EntityDef>& list) {
        // An entry without "count" is made once. With 0 the entry is still parsed and checked, but
        // nothing is appended.
        int count = 1;
        if (j.is_object() && j.contains("count")) {
            const json& c = j["count"];
            if (!c.is_number_integer() || c.get<long long>() < 0 || c.get<long long>() > SceneLibrary::kMaxCount) {
                error(loc + "/count", fmt::format("the count must be a whole number from 0 to {}", SceneLibrary::kMaxCount));
                return false;
            }
            count = c.get<int>();
        }
        EntityDef def;
        if (!parseEntity(j, loc, depth, def)) return false;
        // parseEntity has already charged the first one, so only the further copies are added. A
        // tree of 4 entities with a count of 3 was charged 4 and now adds 4 * 2 = 8, which makes
        // 12.
        const auto copies = static_cast<std::size_t>(count > 1 ? count - 1 : 0);
        if (copies && !made(countEntities(def) * copies, bytesOf(def) * copies, loc)) return false;
        for (int i = 0; i < count; ++i) {
            list.push_back(def);
            // The first copy keeps the plain name: "Crate" with a count of 3 gives "Crate", "Crate
            // (1)" and "Crate (2)". The names differ so that each copy can be found by path.
            if (i > 0) list.back().name = fmt::format("{} ({})", def.name, i);
        }
        return true;
    }
};

// ------------------------------------------------------------------------------------------
// Field values: one walk checks a definition (no target) or writes it into an object.

struct FieldWalk {
    // Set either errors or world, not both. The choice decides where fail reports and whether
    // resolve looks through definitions or live entities. While checking, the target addresses are
    // null and nothing is written.
    std::vector<SceneError>* errors = nullptr; // checking
    World* world = nullptr;                    // writing
    SceneLibrary* lib = nullptr;
    const SceneDef* scene = nullptr;           // own templates
    // Checking: the entities of the scene by path, and the root that "./" starts from.
    const std::map<std::string, const EntityDef*, std::less<>>* index = nullptr;
    const EntityDef* defRoot = nullptr;
    // Writing: the entity that "./" starts from.
    Entity* entityRoot = nullptr;
    // Set while a shared template is checked. Such a template can be spawned in different scenes,
    // so a path from the scene's roots has no fixed meaning in it and is refused.
    bool sharedTemplate = false;
    // The file named in errors. component() changes it for each field, as the fields of one
    // component can come from different files.
    std::string file;

    // Returns false in both modes, so callers can write "return fail(...)" or "ok = fail(...)".
    bool fail(const std::string& loc, std::string why) {
        if (errors && errors->size() < 100) errors->push_back({file, loc, std::move(why)});
        if (world) world->log().errorf("{}: {}: {}", file, loc, why);
        return false;
    }

    // Takes the first child of that name, the same choice indexPaths makes for paths from a
    // scene's root.
    static const EntityDef* defChild(const EntityDef* d, std::string_view name) {
        for (auto& c : d->children)
            if (c.name == name) return &c;
        return nullptr;
    }

    // Checking: the definition at a path; writing: the entity.
    bool resolve(const std::string& path, const std::string& loc, const EntityDef** def, Entity** ent) {
        bool relative = path == "." || path.rfind("./", 0) == 0;
        if (relative) {
            std::string_view rest = path == "." ? std::string_view{} : std::string_view(path).substr(2);
            if (errors) {
                if (!defRoot) return fail(loc, "\"" + path + "\" is relative, but this entity is not in a template");
                const EntityDef* d = defRoot;
                // Takes one name per turn. For "./Arm/Hand", rest starts as "Arm/Hand"; the first
                // turn steps to Arm and leaves "Hand", and the second finds no slash, steps to
                // Hand and empties rest. The path "." starts with an empty rest and means the root
                // itself.
                while (d && !rest.empty()) {
                    auto s = rest.find('/');
                    d = defChild(d, rest.substr(0, s));
                    rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
                }
                if (!d) return fail(loc, "no entity at \"" + path + "\" in its template");
                *def = d;
                return true;
            }
            if (!entityRoot) return fail(loc, "\"" + path + "\" is relative, but this entity is not in a template");
            *ent = rest.empty() ? entityRoot : entityRoot->findPath(rest);
            if (!*ent) return fail(loc, "no entity at \"" + path + "\" in its template");
            return true;
        }
        if (errors) {
            if (sharedTemplate) return fail(loc, "a shared template can only refer to its own entities (\"./...\")");
            if (!index) return true; // a scene's own template is checked against the scene that spawns it
            // The index holds the paths of the scene's roots only, so a path without "./" inside
            // one of the scene's own templates also means an entity of the scene.
            auto it = index->find(path);
            if (it == index->end()) return fail(loc, "no entity at \"" + path + "\"");
            *def = it->second;
            return true;
        }
        *ent = world->findPath(path);
        if (!*ent) return fail(loc, "no entity at \"" + path + "\"");
        return true;
    }

    // A shared template is loaded and checked in full to answer this, so one that has errors
    // counts as not existing.
    bool templateExists(const std::string& name) {
        if (scene && scene->templates.count(name)) return true;
        return lib && lib->sharedTemplate(name) != nullptr;
    }

    bool entityRef(const json& j, const std::string& loc, Ref<Entity>* out, const EntityDef** defOut = nullptr) {
        // A JSON null means no entity. It succeeds and leaves out and defOut untouched, so a
        // caller that needs an entity must test for null itself, as event() does.
        if (j.is_null()) return true;
        if (!j.is_string()) return fail(loc, "expected an entity path, got " + shortValue(j));
        const EntityDef* d = nullptr;
        Entity* e = nullptr;
        if (!resolve(j.get<std::string>(), loc, &d, &e)) return false;
        if (defOut) *defOut = d;
        if (out) *out = Ref<Entity>(e);
        return true;
    }

    // A 32-bit whole number (floats go through floatOf).
    bool wholeNumber(const json& j, const std::string& loc) {
        // The parser keeps 3 and 3.0 apart, so a value written as 3.0 is refused here even though
        // it is whole.
        if (!j.is_number_integer()) return fail(loc, "expected a whole number, got " + shortValue(j));
        // Above 2^63 a number is unsigned and would read as a small negative long long.
        if (j.is_number_unsigned() ? j.get<std::uint64_t>() > INT32_MAX
                                   : j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX)
            return fail(loc, "the number is out of range for a 32-bit integer");
        return true;
    }

    // Converts the fixed argument of a binding to the kind that the operation declares. A whole
    // number is also accepted for a float, and a null entity gives an empty reference.
    bool argument(ArgKind kind, const json& j, const std::string& loc, Value& out) {
        switch (kind) {
        case ArgKind::None: return fail(loc, "this operation takes no argument");
        case ArgKind::Int: if (!wholeNumber(j, loc)) return false; out = j.get<int>(); return true;
        case ArgKind::Float: {
            float f;
            if (!floatOf(j, f)) return fail(loc, "expected a number, got " + shortValue(j));
            out = f;
            return true;
        }
        case ArgKind::Bool: if (!j.is_boolean()) return fail(loc, "expected true or false"); out = j.get<bool>(); return true;
        case ArgKind::Text: if (!j.is_string()) return fail(loc, "expected a text"); out = j.get<std::string>(); return true;
        case ArgKind::Entity: {
            Ref<Entity> r;
            if (!entityRef(j, loc, &r)) return false;
            out = r;
            return true;
        }
        }
        return false;
    }

    bool event(const json& j, const std::string& loc, SceneEvent* out) {
        if (!j.is_array()) return fail(loc, "expected an array of event bindings");
        // A bad binding is reported and skipped, and the walk goes on with the next. When writing,
        // the good ones are still appended in file order, which is the order in which they are
        // invoked.
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string bl = fmt::format("{}/{}", loc, i);
            const json& b = j[i];
            if (!b.is_object() || !b.contains("target") || !b.contains("type") || !b.contains("op") ||
                !b["type"].is_string() || !b["op"].is_string()) {
                ok = fail(bl, "a binding needs \"target\", \"type\" and \"op\"");
                continue;
            }
            for (auto& [k, v] : b.items())
                if (k != "target" && k != "type" && k != "op" && k != "arg") ok = fail(bl + "/" + k, "unknown key \"" + k + "\"");
            EventBinding eb;
            // Type and operation are resolved to registry pointers once, here. They can be kept in
            // the binding because the registry does not change after start-up.
            eb.type = Registry::global().find(b["type"].get<std::string>());
            if (!eb.type) {
                ok = fail(bl + "/type", "unknown component type \"" + b["type"].get<std::string>() + "\"");
                continue;
            }
            eb.op = eb.type->op(b["op"].get<std::string>());
            if (!eb.op) {
                ok = fail(bl + "/op", fmt::format("{} has no operation \"{}\"", eb.type->name, b["op"].get<std::string>()));
                continue;
            }
            const EntityDef* d = nullptr;
            if (!entityRef(b["target"], bl + "/target", &eb.target, &d)) { ok = false; continue; }
            if (b["target"].is_null()) { ok = fail(bl + "/target", "a binding needs a target entity"); continue; }
            // The definition is known only while checking, so a target without the component is
            // caught there and the question is not asked again when writing.
            if (d) {
                bool has = std::any_of(d->components.begin(), d->components.end(), [&](const ComponentDef& c) {
                    return c.type->derivesFrom(*eb.type);
                });
                if (!has) { ok = fail(bl + "/target", fmt::format("\"{}\" has no {}", b["target"].get<std::string>(), eb.type->name)); continue; }
            }
            if (b.contains("arg")) {
                if (!argument(eb.op->arg, b["arg"], bl + "/arg", eb.arg)) { ok = false; continue; }
            } else {
                // Without a written argument, an operation that takes one gets the value the event
                // is invoked with. An operation that takes none leaves this false.
                eb.passArgument = eb.op->arg != ArgKind::None;
            }
            if (out) out->bindings.push_back(std::move(eb));
        }
        return ok;
    }

    bool curve(const json& j, const std::string& loc, AnimationCurve* out) {
        if (!j.is_array()) return fail(loc, "expected an array of curve keys");
        if (j.size() > SceneLibrary::kMaxListLength) return fail(loc, "too many curve keys");
        // The keys are gathered in a local curve and moved out at the end, so a bad key leaves the
        // target's curve unchanged.
        AnimationCurve c;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const json& k = j[i];
            // A key of two numbers leaves the last two at 0: [1, 5] is stored as 1, 5, 0, 0.
            float kv[4] = {0, 0, 0, 0};
            bool good = k.is_array() && (k.size() == 2 || k.size() == 4);
            for (std::size_t n = 0; good && n < k.size(); ++n) good = floatOf(k[n], kv[n]);
            if (!good) return fail(fmt::format("{}/{}", loc, i), "expected [time, value] or [time, value, in, out]");
            AnimationCurve::Key key{kv[0], kv[1], kv[2], kv[3]};
            // Only going back in time is an error; two keys may share one time.
            if (!c.keys.empty() && key.time < c.keys.back().time) return fail(fmt::format("{}/{}", loc, i), "curve keys must be in time order");
            c.keys.push_back(key);
        }
        if (out) *out = std::move(c);
        return true;
    }

    // Checks j against the description and, when addr is given, stores it there. The casts depend
    // on d describing the very member at addr, which holds because typeDescOf builds the
    // description from the member's type. Lists and records call this again for their parts.
    bool value(const TypeDesc& d, const json& j, void* addr, const std::string& loc) {
        switch (d.kind) {
        case FieldKind::Int:
            if (!wholeNumber(j, loc)) return false;
            if (addr) *static_cast<int*>(addr) = j.get<int>();
            return true;
        case FieldKind::Float: {
            float f;
            if (!floatOf(j, f)) return fail(loc, "expected a number, got " + shortValue(j));
            if (addr) *static_cast<float*>(addr) = f;
            return true;
        }
        case FieldKind::Bool:
            if (!j.is_boolean()) return fail(loc, "expected true or false, got " + shortValue(j));
            if (addr) *static_cast<bool*>(addr) = j.get<bool>();
            return true;
        case FieldKind::Text:
            if (!j.is_string()) return fail(loc, "expected a text, got " + shortValue(j));
            if (addr) *static_cast<std::string*>(addr) = j.get<std::string>();
            return true;
        case FieldKind::Vec3:
        case FieldKind::Vec4: {
            std::size_t n = d.kind == FieldKind::Vec3 ? 3 : 4;
            // The fourth number starts at 1 and three numbers are enough for a Vec4, so the colour
            // [1, 0, 0] becomes (1, 0, 0, 1), which is opaque. A Vec3 drops the fourth.
            glm::vec4 v(0, 0, 0, 1);
            bool good = j.is_array() && (j.size() == n || (n == 4 && j.size() == 3));
            for (std::size_t i = 0; good && i < j.size(); ++i) good = floatOf(j[i], v[static_cast<int>(i)]);
            if (!good) return fail(loc, std::string(n == 3 ? "expected [x, y, z]" : "expected [r, g, b, a]") + ", got " + shortValue(j));
            if (!addr) return true;
            if (n == 3) *static_cast<glm::vec3*>(addr) = glm::vec3(v);
            else *static_cast<glm::vec4*>(addr) = v;
            return true;
        }
        case FieldKind::Entity:
            return entityRef(j, loc, static_cast<Ref<Entity>*>(addr));
        case FieldKind::Component: {
            if (j.is_null()) return true;
            const EntityDef* def = nullptr;
            Ref<Entity> e;
            if (!entityRef(j, loc, &e, &def)) return false;
            if (def) {
                // No component exists yet, so the question is put to the types: accepts lets the
                // class throw a null pointer to itself and sees whether a handler for the field's
                // class catches it. A component of a derived class therefore fits a field of its
                // base class.
                bool has = std::any_of(def->components.begin(), def->components.end(),
                                       [&](const ComponentDef& c) { return d.accepts(c.type->throwSelf); });
                if (!has) return fail(loc, "\"" + j.get<std::string>() + "\" has no component of the field's type");
            }
            if (addr) {
                // When writing, the first fitting component of the live entity is taken. It is
                // already there even if its entity comes later in the scene, since instantiate
                // makes all components before it sets any field.
                Entity* ent = e.get();
                Component* found = nullptr;
                if (ent)
                    for (auto& c : ent->components())
                        if (d.matches(*c)) { found = c.get(); break; }
                if (!found) return fail(loc, "\"" + j.get<std::string>() + "\" has no component of the field's type");
                *static_cast<RefBase*>(addr) = RefBase(found);
            }
            return true;
        }
        case FieldKind::Template: {
            if (j.is_null()) return true;
            if (!j.is_string()) return fail(loc, "expected a template name, got " + shortValue(j));
            std::string name = j.get<std::string>();
            if (errors && !templateExists(name)) return fail(loc, "no template \"" + name + "\"");
            if (addr) {
                Template t = world->findTemplate(name);
                if (!t) return fail(loc, "no template \"" + name + "\"");
                *static_cast<Template*>(addr) = std::move(t);
            }
            return true;
        }
        case FieldKind::Event:
            return event(j, loc, static_cast<SceneEvent*>(addr));
        case FieldKind::Curve:
            return curve(j, loc, static_cast<AnimationCurve*>(addr));
        case FieldKind::List: {
            if (!j.is_array()) return fail(loc, "expected an array, got " + jsonType(j));
            if (j.size() > SceneLibrary::kMaxListLength) return fail(loc, fmt::format("more than {} entries", SceneLibrary::kMaxListLength));
            // The list gets its final length before entry addresses are taken, because growing it
            // later could move the entries. Entries that were there already and fit the new length
            // keep the values that the JSON does not mention; an empty array clears the list.
            if (addr) d.resize(addr, j.size());
            bool ok = true;
            for (std::size_t i = 0; i < j.size(); ++i)
                ok &= value(*d.elem, j[i], addr ? d.at(addr, i) : nullptr, fmt::format("{}/{}", loc, i));
            return ok;
        }
        case FieldKind::Record: {
            const RecordInfo* r = d.record();
            if (!r) return fail(loc, "the record type is not registered");
            if (!j.is_object()) return fail(loc, "expected an object of " + r->name + " fields, got " + jsonType(j));
            bool ok = true;
            for (auto& [k, v] : j.items()) {
                const FieldInfo* f = r->field(k);
                // A property has no address to write to, so it is treated like an unknown name.
                // Record fields that the object leaves out keep their values.
                if (!f || f->isProperty()) { ok = fail(loc + "/" + k, r->name + " has no field \"" + k + "\""); continue; }
                ok &= value(*f->desc, v, addr ? f->address(addr) : nullptr, loc + "/" + k);
            }
            return ok;
        }
        }
        return false;
    }

    // Goes through the fields a definition writes, and leaves others at what the component's
    // constructor gave them. A null target means check only.
    bool component(const ComponentDef& c, Component* target) {
        bool ok = true;
        // Field addresses are computed from the component's own class, so the base pointer has to
        // be converted by the type first; the two need not be the same address.
        void* self = target ? c.type->self(target) : nullptr;
        for (auto& f : c.fields) {
            file = f.file;
            const FieldInfo* info = c.type->field(f.name);
            if (!info) { ok = fail(f.location, c.type->name + " has no field \"" + f.name + "\""); continue; }
            // Has to be refused before the line below, since a property's address function is
            // empty and calling it would throw.
            if (info->isProperty()) { ok = fail(f.location, c.type->name + "." + f.name + " is a stored property, not a scene field"); continue; }
            ok &= value(*info->desc, f.value, self ? info->address(self) : nullptr, f.location);
        }
        return ok;
    }

    // List fields the type cannot work without must be given at least one entry.
    bool requiredEntries(const ComponentDef& c) {
        bool ok = true;
        for (const auto& required : c.type->requiredEntries) {
            const std::string& name = required.first;
            const std::string& why = required.second;
            auto f = std::find_if(c.fields.begin(), c.fields.end(),
                                  [&](const FieldDef& fd) { return fd.name == name; });
            if (f != c.fields.end() && f->value.is_array() && !f->value.empty()) continue;
            // The error points at the field when it was written, and at the component when the
            // field was left out altogether.
            file = f != c.fields.end() ? f->file : c.file;
            ok = fail(f != c.fields.end() ? f->location : c.location, c.type->name + "." + name + " is empty: " + why);
        }
        return ok;
    }

    bool checkTree(const EntityDef& d, const EntityDef* root) {
        // The recursion shares one walk, so the root for "./" is put back on the way out. A
        // template instance inside another becomes the root for its own subtree, and siblings
        // after it get the outer root again.
        const EntityDef* saved = defRoot;
        defRoot = d.templateRoot ? &d : root;
        bool ok = true;
        // requiredEntries runs only when the fields themselves were right, so a list field holding
        // something other than an array is reported once and not also as empty.
        for (auto& c : d.components) ok &= component(c, nullptr) && requiredEntries(c);
        for (auto& ch : d.children) ok &= checkTree(ch, defRoot);
        defRoot = saved;
        return ok;
    }
};

// Only what a lookup by path can reach: below a root it takes the first child of each name, so
// a later sibling of the same name (and all below it) is never found and must not validate a path.
void indexPaths(const EntityDef& d, const std::string& prefix, std::map<std::string, const EntityDef*, std::less<>>& index) {
    // Builds paths such as Arena/Gate/Lamp from the root down. The index keeps pointers into the
    // tree, so the definitions must not move or be changed while it is in use.
    std::string p = prefix.empty() ? d.name : prefix + "/" + d.name;
    index.emplace(p, &d); // roots of one name are all searched; the first that has the path wins
    std::unordered_set<std::string_view> seen;
    for (auto& c : d.children)
        if (seen.insert(c.name).second) indexPaths(c, p, index);
}

// What the index of a tree's paths takes: each path repeats every ancestor's name, so long names
// over many copies can outgrow the definition itself.
std::size_t pathBytes(const EntityDef& d, std::size_t prefix) {
    // An estimate with a flat 64 for each path. For a root "Arena" with a child "Gate", the root's
    // path counts 0 + 1 + 5 = 6 and the child's 6 + 1 + 4 = 11, giving 70 + 75 = 145. Siblings of
    // the same name are counted although the index leaves them out, so the result errs on the high
    // side.
    std::size_t own = prefix + 1 + d.name.size(), n = 64 + own;
    for (auto& c : d.children) n += pathBytes(c, own);
    return n;
}

// ------------------------------------------------------------------------------------------

bool SceneLibrary::loadManifest(const std::filesystem::path& dir) {
    dir_ = dir;
    startup_.clear();
    scenes_.clear();
    templateFiles_.clear();
    std::vector<SceneError> errors;
    const bool read = readManifest(dir, 0, errors);
    // Asked only after the whole stack is read, because one manifest can name the start-up scene
    // and another list it.
    if (read && !startup_.empty() && !scenes_.count(startup_))
        errors.push_back({(dir / "manifest.json").string(), "/startup",
                          "the start-up scene \"" + startup_ + "\" is not listed"});
    for (auto& e : errors) log_.error(e.text());
    return errors.empty();
}

// Reads one manifest into the shared maps, its base first. False means that reading stopped; a
// single bad file name only adds an error and the other entries are still taken.
bool SceneLibrary::readManifest(const std::filesystem::path& dir, int depth, std::vector<SceneError>& errors) {
    std::string file = (dir / "manifest.json").string(), text, why;
    json j;
    if (!readFile(dir / "manifest.json", text, why)) {
        errors.push_back({file, "", why});
        return false;
    }
    if (!parseJson(text, file, j, errors)) return false;
    auto fileName = [&](const json& v, const std::string& loc, std::string& out) {
        std::filesystem::path p = v.is_string() ? v.get<std::string>() : "";
        bool bad = p.empty() || p.is_absolute();
        // The comparison is by path part: "maps/../../a.json" is refused, while "a..b.json" is an
        // ordinary name. A value that is not a text became an empty path above and is refused as
        // well.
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
        // The top manifest has depth 0, so kMaxManifestBases of them can lie below it. The limit
        // also ends the recursion when manifests name each other as base.
        if (depth >= kMaxManifestBases) {
            errors.push_back({file, "/base", fmt::format("more than {} manifests stacked", kMaxManifestBases)});
            return false;
        }
        // The base is read before this manifest's own entries, so that a scene, template or
        // start-up name given here replaces the one from the base. The folder is relative to this
        // manifest's folder.
        if (!readManifest(dir / j["base"].get<std::string>(), depth + 1, errors)) return false;
    }
    for (auto& [name, v] : j["scenes"].items()) {
        std::string f;
        // The folder is kept with the file name, so an entry that comes from a base is read from
        // the base's folder.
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

// For callers that start no expansion of their own. The reasons for a failure are dropped; a null
// result is all they learn.
std::shared_ptr<const EntityDef> SceneLibrary::sharedTemplate(std::string_view name) {
    std::vector<std::string> expanding;
    std::vector<SceneError> errors;
    return sharedTemplate(name, expanding, errors);
}

std::shared_ptr<const EntityDef> SceneLibrary::sharedTemplate(std::string_view name, std::vector<std::string>& expanding,
                                                              std::vector<SceneError>& errors) {
    {
        // Held for the lookup only. Parsing a template can come back into this function for a
        // template nested in it, and would then wait for a lock its own thread holds.
        std::lock_guard lock(mutex_);
        if (auto it = templateCache_.find(name); it != templateCache_.end()) return it->second;
    }
    auto f = templateFiles_.find(name);
    if (f == templateFiles_.end()) return nullptr;
    std::string file = f->second.file, text, why;
    json j;
    if (!readFile(f->second.dir / file, text, why)) {
        errors.push_back({file, "", why});
        return nullptr;
    }
    if (!parseJson(text, file, j, errors)) return nullptr;
    SceneParser p{*this, errors, expanding, file};
    expanding.emplace_back(name);
    auto def = std::make_shared<EntityDef>();
    // The list may already hold errors from the caller, so failure is judged by whether it grew
    // and not by whether it is empty.
    std::size_t before = errors.size();
    bool ok = p.parseEntity(j, "", 0, *def, true);
    expanding.pop_back();
    if (!ok || errors.size() != before) return nullptr;
    // Comes after the parse, which assigns the whole definition, and before the definition is
    // shared as const.
    def->templateRoot = true;
    FieldWalk w;
    w.errors = &errors;
    w.lib = this;
    w.sharedTemplate = true;
    w.file = file;
    if (!w.checkTree(*def, def.get())) return nullptr;
    std::lock_guard lock(mutex_);
    // Two threads can both miss the cache and parse the same template. The later one replaces the
    // entry, and holders of the earlier definition keep it alive through their pointer.
    templateCache_[std::string(name)] = def;
    return def;
}

// Turns scene text into a definition in stages: the JSON, the entities and templates, then the
// field values. The result holds either a definition or at least one error, never both, and
// nothing is cached here.
SceneRead SceneLibrary::parse(std::string_view text, const std::string& file, const std::string& name) {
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
    if (auto t = j.find("templates"); t != j.end()) {
        if (!t->is_object()) r.errors.push_back({file, "/templates", "expected an object of templates"});
        else p.ownTemplates = &*t;
    }
    for (std::size_t i = 0; i < ents->size(); ++i) p.parseInto((*ents)[i], fmt::format("/entities/{}", i), 0, scene->roots);
    // Templates that an entity uses are parsed on demand by the loop above. This goes through all
    // of them, so that one used only by a template field, or not at all, is also parsed and its
    // errors reported.
    if (p.ownTemplates)
        for (auto& [tn, tv] : p.ownTemplates->items()) p.findTemplate(tn, "/templates/" + tn);
    // Stops before the fields are checked: an entity that failed to parse is not in the tree, and
    // each path to it would add an error of its own.
    if (!r.errors.empty()) return r;
    for (auto& [tn, def] : p.own) scene->templates[tn] = def;

    std::map<std::string, const EntityDef*, std::less<>> index;
    std::size_t paths = 0;
    // The paths are measured before the index is built, root by root, and the first root that
    // takes the sum over the limit ends the parse. This limit is counted apart from the one on the
    // definitions.
    for (auto& root : scene->roots)
        if ((paths += pathBytes(root, 0)) > kMaxSceneBytes) {
            r.errors.push_back({file, root.location,
                                fmt::format("the scene's entity paths would take more than {} MB", kMaxSceneBytes >> 20)});
            return r;
        }
    for (auto& root : scene->roots) indexPaths(root, "", index);
    FieldWalk w;
    w.errors = &r.errors;
    w.lib = this;
    w.scene = scene.get();
    w.index = &index;
    w.file = file;
    // The roots start without a root for "./", so such a path is valid only inside a template
    // instance. The scene's own templates, checked next, each start from themselves.
    for (auto& root : scene->roots) w.checkTree(root, nullptr);
    for (auto& [tn, def] : scene->templates) w.checkTree(*def, def.get());
    if (r.errors.empty()) r.def = std::move(scene);
    return r;
}

// Gives the cached scene with an empty error list, or reads and parses the file. The lock is not
// held while parsing, because parsing takes it again for shared templates. A scene with errors is
// not cached, so the next call reads the file anew.
SceneRead SceneLibrary::readScene(std::string_view scene) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = sceneCache_.find(scene); it != sceneCache_.end()) return {it->second, {}};
    }
    SceneRead r;
    auto f = scenes_.find(scene);
    if (f == scenes_.end()) {
        r.errors.push_back({"manifest.json", "", fmt::format("no scene \"{}\" in this build", scene)});
        return r;
    }
    std::string text, why;
    if (!readFile(f->second.dir / f->second.file, text, why)) {
        r.errors.push_back({f->second.file, "", why});
        return r;
    }
    r = parse(text, f->second.file, std::string(scene));
    if (r.def) {
        std::lock_guard lock(mutex_);
        sceneCache_[std::string(scene)] = r.def;
    }
    return r;
}

// Like readScene, but logs the errors and returns only the definition, which is null when the
// scene could not be read.
std::shared_ptr<const SceneDef> SceneLibrary::read(std::string_view scene) {
    SceneRead r = readScene(scene);
    for (auto& e : r.errors) log_.error(e.text());
    return r.def;
}

// ------------------------------------------------------------------------------------------
// Instantiation: every entity and component first, then the fields (references resolve
// against the new copies), then the hooks of what is active.

namespace {
// Ties each new entity to the definition it came from. The definition is only pointed at, so the
// defs given to instantiate must stay alive until it returns. templateRoot is the nearest template
// instance at or above the entity, or null.
struct Made {
    const EntityDef* def;
    Entity* entity;
    Entity* templateRoot;
};
} // namespace

Entity* World::instantiate(const EntityDef& def, Entity* parent, const std::string& file) {
    return instantiate(std::span<const EntityDef>(&def, 1), parent, file);
}

// A scene's roots go in together, so that references between them resolve and every hook
// sees the whole scene.
Entity* World::instantiate(std::span<const EntityDef> defs, Entity* parent, const std::string& file) {
    std::vector<Made> made;
    // Makes one entity with its components and then its children, so a parent always comes before
    // them in made. It is a std::function because it calls itself. The entity is owned by its
    // parent or by roots_, and e stays valid since moving the pointer does not move the entity.
    std::function<Entity*(const EntityDef&, Entity*, Entity*)> build = [&](const EntityDef& d, Entity* p, Entity* root) {
        auto owned = std::make_unique<Entity>(*this, d.name);
        Entity* e = owned.get();
        e->parent_ = p;
        e->tag_ = d.tag;
        e->layer_ = d.layer;
        e->activeSelf_ = d.active;
        e->survives_ = d.survives;
        e->transform_.localPosition = d.position;
        e->transform_.localRotation = quatFromEuler(d.rotation);
        e->transform_.localScale = d.scale;
        if (p) p->children_.push_back(std::move(owned));
        else roots_.push_back(std::move(owned));
        Entity* r = d.templateRoot ? e : root;
        made.push_back({&d, e, r});
        for (auto& cd : d.components) {
            std::unique_ptr<Component> c = cd.type->create();
            c->type_ = cd.type;
            c->enabled_ = cd.enabled;
            // Attached without hooks: they run once every field is set.
            c->entity_ = e;
            // Event fields learn which component they belong to here, before any binding is
            // written, so that a failing listener can be logged with its owner.
            void* self = cd.type->self(c.get());
            for (auto& f : cd.type->fields)
                if (f.desc->kind == FieldKind::Event && f.address) static_cast<SceneEvent*>(f.address(self))->owner_ = Ref<Component>(c.get());
            // Only types with an update hook of their own join the list, which spares the frame
            // loop calls that would do nothing.
            if (cd.type->updates) updating_.emplace_back(c.get());
            e->components_.push_back(std::move(c));
        }
        for (auto& ch : d.children) build(ch, e, r);
        return e;
    };
    std::vector<Entity*> tops;
    for (const EntityDef& def : defs) tops.push_back(build(def, parent, nullptr));

    FieldWalk w;
    w.world = this;
    w.lib = scenes_.get();
    w.scene = sceneDef_.get();
    // The second pass begins once every entity exists, so a field can refer to an entity that
    // comes later in the scene.
    for (auto& m : made) {
        w.entityRoot = m.templateRoot;
        // Entry i of the definition belongs to component i of the entity. This holds because build
        // added them in the same order and no hook has run yet that could add or remove one.
        for (std::size_t i = 0; i < m.def->components.size(); ++i) {
            const ComponentDef& cd = m.def->components[i];
            w.file = cd.file.empty() ? file : cd.file;
            // The result is not used: a value that does not fit is logged by fail, and the
            // remaining fields and components are still written.
            w.component(cd, m.entity->components_[i].get());
        }
    }
    // Hooks start only now, when the fields of all the new entities are set, so a hook may follow
    // a reference into another root.
    for (Entity* top : tops) createAndActivate(*top);
    // With several roots the caller gets the first one only, and null when defs was empty.
    return tops.empty() ? nullptr : tops.front();
}

} // namespace engine
