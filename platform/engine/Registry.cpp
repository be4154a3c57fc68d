/*
 * Keeps the process-wide tables of component types and records, and uses their descriptions to
 * call operations and to read or write fields as Values. Lookups return nullptr when nothing
 * matches. Field access goes through readField and writeField, which use a property's own
 * accessors or else pass the field's address to readValue and writeValue. The arg functions throw
 * std::invalid_argument on a mismatch, and the write functions turn that into false with a reason.
 */
#include "platform/engine/Registry.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Component.h"
#include "platform/engine/Entity.h"
#include "platform/engine/scene/SceneDef.h"

namespace engine {

const char* kindName(FieldKind k) {
    switch (k) {
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Bool: return "bool";
    case FieldKind::Text: return "text";
    case FieldKind::Vec3: return "vector";
    case FieldKind::Vec4: return "colour";
    case FieldKind::Entity: return "entity";
    case FieldKind::Component: return "component";
    case FieldKind::Template: return "template";
    case FieldKind::Event: return "event";
    case FieldKind::Curve: return "curve";
    case FieldKind::List: return "list";
    case FieldKind::Record: return "record";
    }
    return "?";
}

const char* argKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::Bool: return "bool";
    case ArgKind::Text: return "text";
    case ArgKind::Entity: return "entity";
    }
    return "?";
}

// Gives nullptr alike for an unknown type name, a type without an instance function, and a type
// with no instance at present.
Component* Registry::liveInstance(std::string_view typeName) const {
    const TypeInfo* t = find(typeName);
    return t && t->instance ? t->instance() : nullptr;
}

// Returns false, without calling anything, when there is no live instance, no such operation, or
// the operation takes an argument. The operation is looked up in the object's own type
// information, and self supplies the pointer that invoke receives. Exceptions from the operation
// reach the caller.
bool Registry::callInstance(std::string_view typeName, std::string_view op) const {
    Component* c = liveInstance(typeName);
    if (!c) return false;
    const OpInfo* o = c->typeInfo().op(op);
    if (!o || o->arg != ArgKind::None) return false;
    o->invoke(c->typeInfo().self(c), Value{});
    return true;
}

// Looked up afresh on each call, so a record may be registered after the description that names
// it.
const RecordInfo* TypeDesc::record() const { return Registry::global().findRecord(target); }

// Recurses through list elements, so a list of lists of int reads "list of list of int". A record
// that is not registered falls back to the plain kind name.
std::string TypeDesc::describe() const {
    if (kind == FieldKind::List && elem) return "list of " + elem->describe();
    if (kind == FieldKind::Record)
        if (auto r = record()) return r->name;
    return kindName(kind);
}

const FieldInfo* RecordInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

bool TypeInfo::isA(const Component& c) const {
    // The answer depends only on the component's own registered type: asked once per type.
    const std::size_t i = c.typeInfo().index;
    // In the cache 0 means not asked yet, 1 yes and -1 no, so a stored no also skips the check.
    if (i < isAKnown.size() && isAKnown[i] != 0) return isAKnown[i] > 0;
    // Without an isAFn only an exact type match counts.
    const bool yes = isAFn ? isAFn(c) : &c.typeInfo() == this;
    detail::rememberCast(isAKnown, i, yes);
    return yes;
}

namespace detail {
signed char rememberCast(std::vector<signed char>& known, std::size_t index, bool yes) {
    // Grows to cover every type registered so far, which avoids a resize for each new index: with
    // 40 types, index 5 makes 40 entries. New entries start at 0, not asked yet.
    if (index >= known.size()) known.resize(std::max(index + 1, Registry::global().types().size()), 0);
    return known[index] = yes ? 1 : -1;
}
} // namespace detail

Registry& Registry::global() {
    // Built on first use, so static initialisers in other files can register types whatever order
    // they run in.
    static Registry r;
    return r;
}

void Registry::add(std::unique_ptr<TypeInfo> info) {
    // The index must be taken before the push so that it equals the position in types_; the isA
    // caches rely on it. The raw pointers in the maps stay valid because moving the unique_ptr, or
    // growing the vector, does not move the TypeInfo. A repeated name or type redirects lookups to
    // the newer entry, while both remain in types_.
    info->index = types_.size();
    byName_[info->name] = info.get();
    byType_[info->type] = info.get();
    types_.push_back(std::move(info));
}

void Registry::addRecord(std::unique_ptr<RecordInfo> info) {
    recordsByType_[info->type] = info.get();
    records_.push_back(std::move(info));
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const RecordInfo* Registry::findRecord(std::type_index type) const {
    auto it = recordsByType_.find(type);
    return it == recordsByType_.end() ? nullptr : it->second;
}

// ---- operation arguments

int argInt(const Value& v) {
    if (auto i = std::get_if<int>(&v)) return *i;
    // A float passes only when it has no fraction: 3.0 gives 3, and 3.5 throws.
    if (auto f = std::get_if<float>(&v); f && std::floor(*f) == *f) return static_cast<int>(*f);
    throw std::invalid_argument("expected a whole number, got " + describe(v));
}

float argFloat(const Value& v) {
    if (auto f = std::get_if<float>(&v)) return *f;
    if (auto i = std::get_if<int>(&v)) return static_cast<float>(*i);
    throw std::invalid_argument("expected a number, got " + describe(v));
}

bool argBool(const Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    throw std::invalid_argument("expected true or false, got " + describe(v));
}

std::string argText(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    throw std::invalid_argument("expected a text, got " + describe(v));
}

Entity* argEntity(const Value& v) {
    // A reference whose entity is gone gives nullptr, the same as no value at all; only a value of
    // another type throws.
    if (auto e = std::get_if<Ref<Entity>>(&v)) return e->get();
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    throw std::invalid_argument("expected an entity, got " + describe(v));
}

// ---- field values

Value readValue(const TypeDesc& d, const void* addr) {
    // The casts are unchecked, so d must describe the object that really lives at addr.
    switch (d.kind) {
    case FieldKind::Int: return *static_cast<const int*>(addr);
    case FieldKind::Float: return *static_cast<const float*>(addr);
    case FieldKind::Bool: return *static_cast<const bool*>(addr);
    case FieldKind::Text: return *static_cast<const std::string*>(addr);
    case FieldKind::Vec3: return *static_cast<const glm::vec3*>(addr);
    case FieldKind::Vec4: return *static_cast<const glm::vec4*>(addr);
    case FieldKind::Entity: return *static_cast<const Ref<Entity>*>(addr);
    case FieldKind::Component: {
        // Read through RefBase, since the component's exact type is not known here. The result is
        // the entity that owns the component, or an empty reference if the component is gone.
        auto* c = static_cast<Component*>(static_cast<const RefBase*>(addr)->object());
        return c ? Value(Ref<Entity>(&c->entity())) : Value(Ref<Entity>());
    }
    case FieldKind::Template: return static_cast<const Template*>(addr)->name;
    default: return std::monostate{};
    }
}

// On failure the field keeps its old value, because conversion finishes before the assignment. On
// success why is left untouched. Fewer kinds can be written than read: colours, component
// references and templates end in the default branch.
bool writeValue(const TypeDesc& d, void* addr, const Value& v, std::string& why) {
    try {
        switch (d.kind) {
        case FieldKind::Int: *static_cast<int*>(addr) = argInt(v); return true;
        case FieldKind::Float: *static_cast<float*>(addr) = argFloat(v); return true;
        case FieldKind::Bool: *static_cast<bool*>(addr) = argBool(v); return true;
        case FieldKind::Text: *static_cast<std::string*>(addr) = argText(v); return true;
        case FieldKind::Vec3:
            if (auto p = std::get_if<glm::vec3>(&v)) {
                *static_cast<glm::vec3*>(addr) = *p;
                return true;
            }
            why = "expected a vector";
            return false;
        case FieldKind::Entity:
            if (auto p = std::get_if<Ref<Entity>>(&v)) {
                *static_cast<Ref<Entity>*>(addr) = *p;
                return true;
            }
            why = "expected an entity";
            return false;
        default: why = std::string("a field of kind ") + kindName(d.kind) + " cannot be set this way"; return false;
        }
    } catch (const std::invalid_argument& e) {
        why = e.what();
        return false;
    }
}

Value readField(const FieldInfo& f, void* owner) {
    // A property is read through its getter, not from an address.
    if (f.isProperty()) return f.get(owner);
    return readValue(*f.desc, f.address(owner));
}

bool writeField(const FieldInfo& f, void* owner, const Value& v, std::string& why) {
    if (f.isProperty()) {
        try {
            f.set(owner, v);
            return true;
        } catch (const std::invalid_argument& e) {
            // A setter refuses a value by throwing std::invalid_argument, whose text becomes the
            // reason; other exceptions pass through.
            why = e.what();
            return false;
        }
    }
    return writeValue(*f.desc, f.address(owner), v, why);
}

} // namespace engine
