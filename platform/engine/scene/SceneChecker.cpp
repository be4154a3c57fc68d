/*
 * Walks a tree of entity definitions and reports what does not fit, without creating an entity.
 * checkTree goes down the tree and passes each component through its field values, its required
 * entries and its needs; the values lead on to event bindings and entity paths, which resolve
 * looks up in the current template or in the scene's index. The methods share file_, path_ and
 * defRoot_, so these must be right before an error is reported or a path resolved. Errors are
 * collected rather than thrown, and a false result means that something failed.
 */
#include "platform/engine/scene/SceneChecker.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/Registry.h"

namespace engine {

using Kind = SceneValue::Kind;

// "./A/B" gives "A/B", while "." and "./" give an empty rest, the template's root itself. "../A"
// is refused, as it does not start with "./". `rest` views the caller's text and is written only
// on success.
bool isTemplatePath(std::string_view path, std::string_view& rest) {
    if (path != "." && path.rfind("./", 0) != 0) return false;
    rest = path == "." ? std::string_view{} : path.substr(2);
    return true;
}

SceneChecker::SceneChecker(std::vector<SceneError>& errors, SceneLibrary& lib, const SceneDef& scene,
                           const PathIndex& index, SceneSources* sources)
    : errors_(errors), lib_(lib), sources_(sources), scene_(&scene), index_(&index), file_(scene.file) {}

SceneChecker::SceneChecker(std::vector<SceneError>& errors, SceneLibrary& lib, SceneSources* sources)
    : errors_(errors), lib_(lib), sources_(sources), sharedTemplate_(true) {}

// Returns false whether or not the error was stored, so callers can return or assign the result
// directly. Past 100 stored errors the check still fails but the list stops growing.
bool SceneChecker::fail(const std::string& loc, std::string why) {
    if (errors_.size() < 100) errors_.push_back({file_, loc, std::move(why)});
    return false;
}

// A class relation costs a throw and a catch; a scene asks the same few over and over.
bool SceneChecker::catches(bool (*handler)(void (*)()), void (*thrower)()) {
    auto [it, fresh] = relations_.try_emplace({handler, thrower}, false);
    if (fresh) it->second = handler(thrower);
    return it->second;
}

namespace {
const EntityDef* defChild(const EntityDef* d, std::string_view name) {
    for (auto& c : d->children)
        if (c.name == name) return &c;
    return nullptr;
}
} // namespace

// `def` is written only on success, so a caller that starts it at nullptr can tell a known entity
// from none.
bool SceneChecker::resolve(const std::string& path, const std::string& loc, const EntityDef*& def) {
    std::string_view rest;
    if (isTemplatePath(path, rest)) {
        if (!defRoot_) return fail(loc, "\"" + path + "\" is relative, but this entity is not in a template");
        const EntityDef* d = defRoot_;
        // Takes one name per turn: "A/B" steps to child A with "B" left, then to child B with
        // nothing left. A missing child makes `d` null and ends the walk; an empty rest never
        // enters it and yields the root.
        while (d && !rest.empty()) {
            auto s = rest.find('/');
            d = defChild(d, rest.substr(0, s));
            rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
        }
        if (!d) return fail(loc, "no entity at \"" + path + "\" in its template");
        def = d;
        return true;
    }
    if (sharedTemplate_) return fail(loc, "a shared template can only refer to its own entities (\"./...\")");
    if (!index_) return true;
    auto it = index_->find(path);
    if (it == index_->end()) return fail(loc, "no entity at \"" + path + "\"");
    def = it->second;
    return true;
}

// Each binding is checked on its own, and an error in one does not stop the next. Within a binding
// the first unusable part ends its check, because the later steps rely on the earlier ones.
bool SceneChecker::event(const SceneValue& v, const std::string& loc) {
    bool ok = true;
    for (std::size_t i = 0; i < v.bindings.size(); ++i) {
        const SceneBinding& b = v.bindings[i];
        std::string bl = fmt::format("{}/{}", loc, i);
        if (b.invalid.kind == Kind::Invalid && b.invalid.at.empty()) {
            ok = fail(bl, b.invalid.text); // not a binding at all: nothing more to say about it
            continue;
        }
        for (auto& k : b.keyErrors) ok = fail(bl + k.at, k.text);
        if (b.invalid.kind == Kind::Invalid) {
            ok = fail(bl + b.invalid.at, b.invalid.text);
            continue;
        }
        const EntityDef* d = nullptr;
        if (b.target.kind == Kind::Invalid) {
            ok = fail(bl + "/target", b.target.text);
            continue;
        }
        if (b.target.kind == Kind::Path && !resolve(b.target.text, bl + "/target", d)) {
            ok = false;
            continue;
        }
        if (b.target.kind == Kind::Null) {
            ok = fail(bl + "/target", "a binding needs a target entity");
            continue;
        }
        // `d` is null unless the target was a path that resolved. An equal type is accepted at
        // once; otherwise a component of a class derived from the binding's type passes through
        // catches.
        if (d && std::none_of(d->components.begin(), d->components.end(), [&](const ComponentDef& c) {
                return c.type == b.type || catches(b.type->catchesFn, c.type->throwSelf);
            })) {
            ok = fail(bl + "/target", fmt::format("\"{}\" has no {}", b.target.text, b.type->name));
            continue;
        }
        if (!b.hasArg) continue;
        // An entity argument only has to exist; which components it has is not looked at.
        const EntityDef* ignored = nullptr;
        if (b.arg.kind == Kind::Invalid) ok = fail(bl + "/arg", b.arg.text);
        else if (b.arg.kind == Kind::Path && !resolve(b.arg.text, bl + "/arg", ignored)) ok = false;
    }
    return ok;
}

bool SceneChecker::value(const TypeDesc& d, const SceneValue& v, const std::string& loc) {
    // The place inside the field is appended to its location: a fault at "/2" in a field at
    // "/points" is reported at "/points/2".
    if (v.kind == Kind::Invalid) return fail(loc + v.at, v.text);
    switch (d.kind) {
    case FieldKind::Entity: {
        const EntityDef* def = nullptr;
        // A null reference passes here; needs() refuses it for the fields that must be given.
        return v.kind != Kind::Path || resolve(v.text, loc, def);
    }
    case FieldKind::Component: {
        if (v.kind != Kind::Path) return true;
        const EntityDef* def = nullptr;
        if (!resolve(v.text, loc, def)) return false;
        if (def && std::none_of(def->components.begin(), def->components.end(), [&](const ComponentDef& c) {
                return d.target == c.type->type || catches(d.accepts, c.type->throwSelf);
            }))
            return fail(loc, "\"" + v.text + "\" has no component of the field's type");
        return true;
    }
    case FieldKind::Template:
        if (v.kind != Kind::Template) return true;
        // The scene's own templates come first, so a name found there never reaches the library.
        if (scene_ && scene_->templates.count(v.text)) return true;
        if (lib_.sharedTemplate(v.text, sources_)) return true;
        return fail(loc, "no template \"" + v.text + "\"");
    case FieldKind::Event: return event(v, loc);
    case FieldKind::List: {
        bool ok = true;
        // The &= evaluates its right side even after a failure, so one bad entry does not hide
        // those after it.
        for (std::size_t i = 0; i < v.items.size(); ++i) ok &= value(*d.elem, v.items[i], fmt::format("{}/{}", loc, i));
        return ok;
    }
    case FieldKind::Record: {
        bool ok = true;
        for (auto& e : v.entries) {
            if (!e.field) ok = fail(loc + "/" + e.key, e.value.text);
            else ok &= value(*e.field->desc, e.value, loc + "/" + e.key);
        }
        return ok;
    }
    default: return true; // numbers, texts, vectors and curves were checked as they were read
    }
}

bool SceneChecker::component(const ComponentDef& c) {
    bool ok = true;
    for (auto& f : c.fields) {
        // Fields of one component can come from different files when a template instance overrides
        // some, so the file is set for each field.
        file_ = f.file;
        const FieldInfo* info = c.type->field(f.name);
        if (!info) {
            ok = fail(f.location, c.type->name + " has no field \"" + f.name + "\"");
            continue;
        }
        if (info->isProperty()) {
            ok = fail(f.location, c.type->name + "." + f.name + " is a stored property, not a scene field");
            continue;
        }
        ok &= value(*info->desc, f.value, f.location);
        const auto& sizes = c.type->sizeFields;
        if (std::find(sizes.begin(), sizes.end(), f.name) == sizes.end()) continue;
        // Zero passes. A vector fails on one negative part, as (1, -2, 3) does, and its fourth
        // number is ignored; kinds other than these three are not tested.
        const bool negative = f.value.kind == Kind::Float ? f.value.f < 0
            : f.value.kind == Kind::Int                   ? f.value.i < 0
            : f.value.kind == Kind::Vec                   ? f.value.vec.x < 0 || f.value.vec.y < 0 || f.value.vec.z < 0
                                                          : false;
        if (negative) ok = fail(f.location, c.type->name + "." + f.name + " is a size and cannot be negative");
    }
    return ok;
}

// A field left out, one that is not a list and an empty list all get the same error, placed at the
// field if it was written and otherwise at the component.
bool SceneChecker::requiredEntries(const ComponentDef& c) {
    bool ok = true;
    for (const auto& required : c.type->requiredEntries) {
        const std::string& name = required.first;
        const std::string& why = required.second;
        auto f = std::find_if(c.fields.begin(), c.fields.end(), [&](const FieldDef& fd) { return fd.name == name; });
        if (f != c.fields.end() && f->value.kind == Kind::List && !f->value.items.empty()) continue;
        file_ = f != c.fields.end() ? f->file : c.file;
        ok = fail(f != c.fields.end() ? f->location : c.location, c.type->name + "." + name + " is empty: " + why);
    }
    return ok;
}

bool SceneChecker::needs(const ComponentDef& c, const EntityDef& d) {
    bool ok = true;
    const TypeInfo& t = *c.type;
    file_ = c.file;
    for (const auto& need : t.companions)
        if (std::none_of(d.components.begin(), d.components.end(), [&](const ComponentDef& other) {
                return other.type->type == need.type || catches(need.accepts, other.type->throwSelf);
            })) {
            // The lookup only supplies a name for the message, which says "component" when the
            // type is not found.
            const TypeInfo* wanted = Registry::global().find(need.type);
            ok = fail(c.location,
                      fmt::format("{} on \"{}\" needs a {} on its entity: {}", t.name, path_,
                                  wanted ? wanted->name : "component", need.why));
        }
    auto written = [&](const std::string& name) -> const FieldDef* {
        for (const FieldDef& f : c.fields)
            if (f.name == name) return &f;
        return nullptr;
    };
    for (const auto& [name, why] : t.requiredValues) {
        const FieldDef* f = written(name);
        if (f && f->value.kind != Kind::Null) continue;
        if (f) file_ = f->file;
        ok = fail(f ? f->location : c.location, fmt::format("{} on \"{}\" has no {}: {}", t.name, path_, name, why));
    }
    for (TypeInfo::ValueRule rule : t.valueRules) {
        // The rule returns its reason, empty when the values are fine, and puts the name of the
        // field at fault in `field`; that name decides where the error is placed.
        std::string field;
        std::string why = rule(c, field);
        if (why.empty()) continue;
        const FieldDef* f = written(field);
        file_ = f ? f->file : c.file;
        ok = fail(f ? f->location : c.location, fmt::format("{}.{} on \"{}\": {}", t.name, field, path_, why));
    }
    return ok;
}

bool SceneChecker::checkTree(const EntityDef& d, const EntityDef* root) {
    const EntityDef* saved = defRoot_;
    // A template nested in another starts its own "./" paths, so the root changes for this entity
    // and those below it. The old one is put back at the end, or the next sibling would resolve
    // against the wrong template.
    defRoot_ = d.templateRoot ? &d : root;
    const std::size_t pathSize = path_.size();
    path_ += (path_.empty() ? "" : "/") + d.name;
    bool ok = true;
    // The && stops at the first stage that fails, so requiredEntries and needs see only components
    // whose fields passed. The other components and the children are still checked.
    for (auto& c : d.components) ok &= component(c) && requiredEntries(c) && needs(c, d);
    for (auto& ch : d.children) ok &= checkTree(ch, defRoot_);
    // Cuts the path back to the parent's, from "Door/Handle" to "Door", before the next sibling
    // adds its name.
    path_.resize(pathSize);
    defRoot_ = saved;
    return ok;
}

} // namespace engine
