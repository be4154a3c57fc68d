/*
 * Copies a component definition's values into a live component through the addresses its type
 * description gives. write sets the template root and file name that the other methods rely on,
 * then calls value for each field; value recurses through lists and records, and passes events to
 * event and paths to resolve. Failures are logged where they are found and turned into a false
 * result, and the work goes on with the next field, item or binding.
 */
#include "platform/engine/scene/SceneWriter.h"

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneChecker.h"

namespace engine {

using Kind = SceneValue::Kind;

// Builds the text from the field outwards by recursing through `up`. A field at "/a" with index 2
// and the written suffix "/target" gives "/a/2/target". Field must be tested first, as it is the
// one step without a parent. The parents are plain pointers, so each Where has to outlive those
// made from it.
std::string SceneWriter::Where::str() const {
    if (step == Step::Field) return *location;
    std::string s = up->str();
    if (step == Step::Index) s += fmt::format("/{}", at);
    else if (step == Step::Key) s.append("/").append(text);
    else s += text;
    return s;
}

// Returns false every time, so that callers can log and set their result in one expression. file_
// must already point to a name.
bool SceneWriter::fail(const Where& at, std::string_view why) {
    world_.log().errorf("{}: {}: {}", *file_, at.str(), why);
    return false;
}

Entity* SceneWriter::resolve(const std::string& path, const Where& at) {
    std::string_view rest;
    if (isTemplatePath(path, rest)) {
        if (!templateRoot_) {
            fail(at, "\"" + path + "\" is relative, but this entity is not in a template");
            return nullptr;
        }
        // A relative path with nothing after its prefix means the root of the copy itself.
        Entity* e = rest.empty() ? templateRoot_ : templateRoot_->findPath(rest);
        if (!e) fail(at, "no entity at \"" + path + "\" in its template");
        return e;
    }
    Entity* e = world_.findPath(path);
    if (!e) fail(at, "no entity at \"" + path + "\"");
    return e;
}

// Bindings are appended to those the event already has. One that fails is left out whole while the
// others are still added, so a false result does not mean that nothing was written.
bool SceneWriter::event(const SceneValue& v, void* addr, const Where& at) {
    auto& out = *static_cast<SceneEvent*>(addr);
    out.bindings.reserve(out.bindings.size() + v.bindings.size());
    bool ok = true;
    for (std::size_t i = 0; i < v.bindings.size(); ++i) {
        const SceneBinding& b = v.bindings[i];
        const Where bl = at.index(i);
        // Tested before anything else because an invalid binding may have no type or operation.
        if (b.invalid.kind == Kind::Invalid) {
            ok = fail(bl.written(b.invalid.at), b.invalid.text);
            continue;
        }
        const Where target = bl.written("/target");
        if (b.target.kind != Kind::Path) {
            ok = fail(target,
                      b.target.kind == Kind::Invalid ? std::string_view(b.target.text)
                                                     : "a binding needs a target entity");
            continue;
        }
        EventBinding eb;
        eb.type = b.type;
        eb.op = b.op;
        Entity* e = resolve(b.target.text, target);
        if (!e) {
            ok = false;
            continue;
        }
        eb.target = Ref<Entity>(e);
        eb.passArgument = b.passArgument;
        if (b.hasArg) {
            const Where arg = bl.written("/arg");
            // Inside this switch, break goes on to the push_back below, while continue moves to
            // the next binding and drops this one.
            switch (b.arg.kind) {
            case Kind::Int: eb.arg = b.arg.i; break;
            case Kind::Float: eb.arg = b.arg.f; break;
            case Kind::Bool: eb.arg = b.arg.b; break;
            case Kind::Text: eb.arg = b.arg.text; break;
            // A written null passes an empty entity reference as the argument, whereas a null
            // target is refused above.
            case Kind::Null: eb.arg = Ref<Entity>(); break;
            case Kind::Path: {
                Entity* a = resolve(b.arg.text, arg);
                if (!a) {
                    ok = false;
                    continue;
                }
                eb.arg = Ref<Entity>(a);
                break;
            }
            default: ok = fail(arg, b.arg.text); continue;
            }
        }
        out.bindings.push_back(std::move(eb));
    }
    return ok;
}

// addr must point to an object of exactly the type d describes, since the casts are unchecked. An
// invalid value returns before any write, so the target keeps what it held.
bool SceneWriter::value(const TypeDesc& d, const SceneValue& v, void* addr, const Where& at) {
    if (v.kind == Kind::Invalid) return fail(at.written(v.at), v.text);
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
        // Null is not an error: the reference is left as the component set it up.
        if (v.kind != Kind::Path) return true;
        Entity* e = resolve(v.text, at);
        if (!e) return false;
        *static_cast<Ref<Entity>*>(addr) = Ref<Entity>(e);
        return true;
    }
    case FieldKind::Component: {
        if (v.kind != Kind::Path) return true;
        Entity* e = resolve(v.text, at);
        if (!e) return false;
        // The first matching component in the entity's order wins when several would fit.
        for (auto& c : e->components())
            if (d.matches(*c)) {
                *static_cast<RefBase*>(addr) = RefBase(c.get());
                return true;
            }
        return fail(at, "\"" + v.text + "\" has no component of the field's type");
    }
    case FieldKind::Template: {
        if (v.kind != Kind::Template) return true;
        Template t = world_.findTemplate(v.text);
        if (!t) return fail(at, "no template \"" + v.text + "\"");
        *static_cast<Template*>(addr) = std::move(t);
        return true;
    }
    case FieldKind::Event: return event(v, addr, at);
    case FieldKind::Curve: *static_cast<AnimationCurve*>(addr) = v.curve; return true;
    case FieldKind::List: {
        // The resize must come before the loop, because element addresses are taken from the
        // resized list. An item that fails keeps the value it has after the resize.
        d.resize(addr, v.items.size());
        bool ok = true;
        // &= still calls value after an earlier failure, so every bad item is logged; && would
        // stop at the first.
        for (std::size_t i = 0; i < v.items.size(); ++i) ok &= value(*d.elem, v.items[i], d.at(addr, i), at.index(i));
        return ok;
    }
    case FieldKind::Record: {
        bool ok = true;
        for (auto& e : v.entries) {
            const Where entry = at.key(e.key);
            // A null field marks a name the reader could not match, and the entry's value then
            // holds the message.
            if (!e.field) ok = fail(entry, e.value.text);
            else ok &= value(*e.field->desc, e.value, e.field->address(addr), entry);
        }
        return ok;
    }
    }
    return false;
}

void SceneWriter::write(const ComponentDef& c, Component& target, Entity* templateRoot, const std::string& file) {
    templateRoot_ = templateRoot;
    // Field addresses are computed from this pointer, not from the Component pointer itself.
    void* self = c.type->self(&target);
    for (auto& f : c.fields) {
        // A field may name its own file, which then replaces the definition's in messages. file_
        // only borrows the string, so it is set anew for each field.
        file_ = f.file.empty() ? &file : &f.file;
        const Where at = Where::field(f.location);
        // The name lookup is the fallback for fields that come without a resolved FieldInfo.
        const FieldInfo* info = f.info ? f.info : c.type->field(f.name);
        if (!info) {
            fail(at, c.type->name + " has no field \"" + f.name + "\"");
            continue;
        }
        if (info->isProperty()) {
            fail(at, c.type->name + "." + f.name + " is a stored property, not a scene field");
            continue;
        }
        // The result is dropped on purpose: the failure is already logged, and the remaining
        // fields should still be written.
        value(*info->desc, f.value, info->address(self), at);
    }
}

} // namespace engine
