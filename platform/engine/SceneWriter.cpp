/*
 * Copies a component definition's values into a live component through untyped addresses. Control
 * runs from write() over the fields into value(), which walks the type description and the parsed
 * value side by side and calls itself for list items and record entries; event() handles bindings,
 * and resolve() turns paths into entities. write() sets the template root and file name that
 * resolve() and fail() read, so the helpers depend on it having run first. A failure is logged
 * where it is found and returned as false, while sibling values are still written.
 */
#include "platform/engine/SceneWriter.h"

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/engine/SceneChecker.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"

namespace engine {

using Kind = SceneValue::Kind;

// Always returns false, so a caller can log and fail in one expression.
bool SceneWriter::fail(const std::string& loc, const std::string& why) {
    world_.log().errorf("{}: {}: {}", file_, loc, why);
    return false;
}

// Logs its own failures, so a caller that gets null only passes the failure on.
Entity* SceneWriter::resolve(const std::string& path, const std::string& loc) {
    std::string_view rest;
    if (isTemplatePath(path, rest)) {
        if (!templateRoot_) {
            fail(loc, "\"" + path + "\" is relative, but this entity is not in a template");
            return nullptr;
        }
        // With nothing left after the prefix, the path means the template root itself.
        Entity* e = rest.empty() ? templateRoot_ : templateRoot_->findPath(rest);
        if (!e) fail(loc, "no entity at \"" + path + "\" in its template");
        return e;
    }
    Entity* e = world_.findPath(path);
    if (!e) fail(loc, "no entity at \"" + path + "\"");
    return e;
}

// Appends to the event's bindings and leaves out each one that fails. If the second of three
// fails, it is logged under loc/1, the first and third are added, and the result is false.
bool SceneWriter::event(const SceneValue& v, void* addr, const std::string& loc) {
    auto& out = *static_cast<SceneEvent*>(addr);
    bool ok = true;
    for (std::size_t i = 0; i < v.bindings.size(); ++i) {
        const SceneBinding& b = v.bindings[i];
        std::string bl = fmt::format("{}/{}", loc, i);
        if (b.invalid.kind == Kind::Invalid) {
            ok = fail(bl + b.invalid.at, b.invalid.text);
            continue;
        }
        if (b.target.kind != Kind::Path) {
            ok = fail(bl + "/target",
                      b.target.kind == Kind::Invalid ? b.target.text : "a binding needs a target entity");
            continue;
        }
        EventBinding eb;
        eb.type = b.type;
        eb.op = b.op;
        Entity* target = resolve(b.target.text, bl + "/target");
        if (!target) {
            ok = false;
            continue;
        }
        eb.target = Ref<Entity>(target);
        eb.passArgument = b.passArgument;
        // Without an argument, eb.arg keeps its default.
        if (b.hasArg) {
            switch (b.arg.kind) {
            case Kind::Int: eb.arg = b.arg.i; break;
            case Kind::Float: eb.arg = b.arg.f; break;
            case Kind::Bool: eb.arg = b.arg.b; break;
            case Kind::Text: eb.arg = b.arg.text; break;
            case Kind::Null: eb.arg = Ref<Entity>(); break;
            case Kind::Path: {
                Entity* e = resolve(b.arg.text, bl + "/arg");
                if (!e) {
                    ok = false;
                    // Inside the switch this continues the for loop, so the whole binding is
                    // dropped before the push_back.
                    continue;
                }
                eb.arg = Ref<Entity>(e);
                break;
            }
            default: ok = fail(bl + "/arg", b.arg.text); continue;
            }
        }
        out.bindings.push_back(std::move(eb));
    }
    return ok;
}

// addr must point to an object of the type d describes. The scalar cases read the member that
// d.kind calls for, so v must already have been checked against d.
bool SceneWriter::value(const TypeDesc& d, const SceneValue& v, void* addr, const std::string& loc) {
    if (v.kind == Kind::Invalid) return fail(loc + v.at, v.text);
    switch (d.kind) {
    case FieldKind::Int: *static_cast<int*>(addr) = v.i; return true;
    // A definition made in code may give a whole number for a float.
    case FieldKind::Float:
        *static_cast<float*>(addr) = v.kind == Kind::Int ? static_cast<float>(v.i) : v.f;
        return true;
    case FieldKind::Bool: *static_cast<bool*>(addr) = v.b; return true;
    case FieldKind::Text: *static_cast<std::string*>(addr) = v.text; return true;
    case FieldKind::Vec3: *static_cast<glm::vec3*>(addr) = glm::vec3(v.vec); return true;
    case FieldKind::Vec4: *static_cast<glm::vec4*>(addr) = v.vec; return true;
    case FieldKind::Entity: {
        // Anything but a path leaves the field as it is and counts as success.
        if (v.kind != Kind::Path) return true;
        Entity* e = resolve(v.text, loc);
        if (!e) return false;
        *static_cast<Ref<Entity>*>(addr) = Ref<Entity>(e);
        return true;
    }
    case FieldKind::Component: {
        if (v.kind != Kind::Path) return true;
        Entity* e = resolve(v.text, loc);
        if (!e) return false;
        // The first matching component in the entity's order wins. The field is written through
        // RefBase because its exact reference type is not known here.
        for (auto& c : e->components())
            if (d.matches(*c)) {
                *static_cast<RefBase*>(addr) = RefBase(c.get());
                return true;
            }
        return fail(loc, "\"" + v.text + "\" has no component of the field's type");
    }
    case FieldKind::Template: {
        if (v.kind != Kind::Template) return true;
        Template t = world_.findTemplate(v.text);
        if (!t) return fail(loc, "no template \"" + v.text + "\"");
        *static_cast<Template*>(addr) = std::move(t);
        return true;
    }
    case FieldKind::Event: return event(v, addr, loc);
    case FieldKind::Curve: *static_cast<AnimationCurve*>(addr) = v.curve; return true;
    case FieldKind::List: {
        // Sized once before any element address is taken, so writing the items cannot move them.
        // The &= below still tries the items after a failed one.
        d.resize(addr, v.items.size());
        bool ok = true;
        for (std::size_t i = 0; i < v.items.size(); ++i)
            ok &= value(*d.elem, v.items[i], d.at(addr, i), fmt::format("{}/{}", loc, i));
        return ok;
    }
    case FieldKind::Record: {
        bool ok = true;
        for (auto& e : v.entries) {
            // An entry without a field carries its error message in its value's text.
            if (!e.field) ok = fail(loc + "/" + e.key, e.value.text);
            else ok &= value(*e.field->desc, e.value, e.field->address(addr), loc + "/" + e.key);
        }
        return ok;
    }
    }
    return false;
}

void SceneWriter::write(const ComponentDef& c, Component& target, Entity* templateRoot, const std::string& file) {
    templateRoot_ = templateRoot;
    // Field addresses are taken from this pointer, not from the Component reference.
    void* self = c.type->self(&target);
    for (auto& f : c.fields) {
        // Chosen anew for each field, since one definition can hold fields from several files and
        // errors must name the right one.
        file_ = f.file.empty() ? file : f.file;
        const FieldInfo* info = c.type->field(f.name);
        if (!info) {
            fail(f.location, c.type->name + " has no field \"" + f.name + "\"");
            continue;
        }
        if (info->isProperty()) {
            fail(f.location, c.type->name + "." + f.name + " is a stored property, not a scene field");
            continue;
        }
        // The result is dropped because the failure is already logged and the remaining fields
        // should still be written.
        value(*info->desc, f.value, info->address(self), f.location);
    }
}

} // namespace engine
