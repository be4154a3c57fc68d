#pragma once
// The component registry: each component type registers, next to its class, its name, its
// scene-settable fields, its operations and its scene events; plain records register their
// fields the same way. Scene files, delayed calls by name, button bindings and the scenario
// runner all go through this one registry. It is filled by static initialisers and read-only
// afterwards (background scene loads read it from a worker thread).
//
//   ENGINE_COMPONENT(Door) {
//       t.field("speed", &Door::speed);
//       t.op("Open", &Door::Open);
//       t.event("opened", &Door::opened);
//       t.slot(Door::instance);
//   }
// ENGINE_COMPONENT_AS(Class, "name") registers a class under another name than its own.
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Value.h"

namespace engine {

class Component;
class Entity;
class SceneEvent;
class Template;
class AnimationCurve;
struct ComponentDef;
struct RecordInfo;
struct TypeInfo;

enum class FieldKind { Int, Float, Bool, Text, Vec3, Vec4, Entity, Component, Template, Event, Curve, List, Record };
const char* kindName(FieldKind k);

struct TypeDesc {
    FieldKind kind = FieldKind::Int;
    const TypeDesc* elem = nullptr;                 // List: the entry type
    std::type_index target = typeid(void);          // Component: referenced class; Record: record type
    bool (*matches)(const Component&) = nullptr;    // Component: is it of the referenced class
    bool (*accepts)(void (*throwSelf)()) = nullptr; // Component: is that type (TypeInfo::throwSelf) of it
    std::size_t (*size)(const void*) = nullptr;     // List
    void (*resize)(void*, std::size_t) = nullptr;   // List
    void* (*at)(void*, std::size_t) = nullptr;      // List
    const RecordInfo* record() const;               // Record
    std::string describe() const;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* desc = nullptr;
    std::function<void*(void*)> address;          // owner -> member; empty for a property
    std::function<Value(const void*)> get;        // property getter
    std::function<void(void*, const Value&)> set; // property setter
    bool isProperty() const { return !address; }
};

enum class ArgKind { None, Int, Float, Bool, Text, Entity };
const char* argKindName(ArgKind k);

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void*, const Value&)> invoke; // owner, argument
    std::any member;                                 // the member-function pointer, for name lookups
};

struct RecordInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    const FieldInfo* field(std::string_view n) const;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::size_t index = 0; // place in the registry, for per-type tables
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> self; // the component as its own class, for field and op access
    std::function<Component*()> instance;  // the class-wide instance slot, when the type has one
    bool (*isAFn)(const Component&) = nullptr;
    // Class relations without an instance: the scene reader asks them on worker threads, where
    // making a component (an object in the handle table) is not allowed. throwSelf throws a
    // null pointer to the class; catchesFn says whether a handler for this class takes it.
    void (*throwSelf)() = nullptr;
    bool (*catchesFn)(void (*throwSelf)()) = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // List fields a scene must give at least one entry, with the reason (a scene error otherwise).
    std::vector<std::pair<std::string, std::string>> requiredEntries;
    // Number or vector fields that are sizes: a negative one is a scene error.
    std::vector<std::string> sizeFields;
    // isA's answers by the component's type index (0 not asked yet, 1 yes, -1 no); main thread only.
    mutable std::vector<signed char> isAKnown;
    // The class has onUpdate or onLateUpdate of its own: only such components join the frame's update loops.
    bool updates = true;
    // Classes the entity must also hold a component of, with the reason (a scene error otherwise).
    struct Companion {
        std::type_index type = typeid(void);
        bool (*accepts)(void (*throwSelf)()) = nullptr;
        std::string why;
    };
    std::vector<Companion> companions;
    // Reference fields a scene must give, with the reason.
    std::vector<std::pair<std::string, std::string>> requiredValues;
    // Rules on the values as written: a reason when they are wrong, with the field to blame.
    using ValueRule = std::string (*)(const ComponentDef& c, std::string& field);
    std::vector<ValueRule> valueRules;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    // The component is of this type or one derived from it.
    bool isA(const Component& c) const;
    // This type is `base` or derives from it.
    template <class C> const OpInfo* opFor(void (C::*m)()) const {
        for (const auto& o : ops)
            if (auto p = std::any_cast<void (C::*)()>(&o.member); p && *p == m) return &o;
        return nullptr;
    }
};

// Converting an operation argument; throws std::invalid_argument with a reason.
int argInt(const Value& v);
float argFloat(const Value& v);
bool argBool(const Value& v);
std::string argText(const Value& v);
Entity* argEntity(const Value& v);

template <class A> struct ArgTraits;
template <> struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int get(const Value& v) { return argInt(v); }
};
template <> struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const Value& v) { return argFloat(v); }
};
template <> struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool get(const Value& v) { return argBool(v); }
};
template <> struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::Text;
    static std::string get(const Value& v) { return argText(v); }
};
template <> struct ArgTraits<const std::string&> : ArgTraits<std::string> {};
template <> struct ArgTraits<Entity*> {
    static constexpr ArgKind kind = ArgKind::Entity;
    static Entity* get(const Value& v) { return argEntity(v); }
};

template <class T> const TypeDesc& typeDescOf();

namespace detail {
// Records an is-a answer for the component type at `index` (growing the table); returns 1 or -1.
signed char rememberCast(std::vector<signed char>& known, std::size_t index, bool yes);

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };

template <class T> bool catchesPointerTo(void (*throwSelf)()) {
    try {
        throwSelf();
    } catch (const T*) {
        return true;
    } catch (...) {}
    return false;
}

template <class T> TypeDesc makeDesc() {
    TypeDesc d;
    if constexpr (std::is_same_v<T, int>) d.kind = FieldKind::Int;
    else if constexpr (std::is_same_v<T, float>) d.kind = FieldKind::Float;
    else if constexpr (std::is_same_v<T, bool>) d.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<T, std::string>) d.kind = FieldKind::Text;
    else if constexpr (std::is_same_v<T, glm::vec3>) d.kind = FieldKind::Vec3;
    else if constexpr (std::is_same_v<T, glm::vec4>) d.kind = FieldKind::Vec4;
    else if constexpr (std::is_same_v<T, Template>) d.kind = FieldKind::Template;
    else if constexpr (std::is_same_v<T, SceneEvent>) d.kind = FieldKind::Event;
    else if constexpr (std::is_same_v<T, AnimationCurve>) d.kind = FieldKind::Curve;
    else if constexpr (IsRef<T>::value) {
        using U = typename IsRef<T>::type;
        if constexpr (std::is_same_v<U, Entity>) d.kind = FieldKind::Entity;
        else {
            d.kind = FieldKind::Component;
            d.target = typeid(U);
            d.matches = [](const Component& c) { return dynamic_cast<const U*>(&c) != nullptr; };
            d.accepts = &catchesPointerTo<U>;
        }
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::type;
        d.kind = FieldKind::List;
        d.elem = &typeDescOf<E>();
        d.size = [](const void* v) { return static_cast<const T*>(v)->size(); };
        d.resize = [](void* v, std::size_t n) { static_cast<T*>(v)->resize(n); };
        d.at = [](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
    } else {
        static_assert(std::is_class_v<T>, "unsupported field type");
        d.kind = FieldKind::Record;
        d.target = typeid(T);
    }
    return d;
}
} // namespace detail

template <class T> const TypeDesc& typeDescOf() {
    static const TypeDesc d = detail::makeDesc<T>();
    return d;
}

template <class O> class FieldsBuilder {
public:
    explicit FieldsBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}

    template <class M, class B> FieldsBuilder& field(std::string name, M B::*member) {
        static_assert(std::is_base_of_v<B, O> || std::is_same_v<B, O>);
        M O::*m = member;
        FieldInfo f;
        f.name = std::move(name);
        f.desc = &typeDescOf<M>();
        f.address = [m](void* o) -> void* { return &(static_cast<O*>(o)->*m); };
        fields_.push_back(std::move(f));
        return *this;
    }

protected:
    std::vector<FieldInfo>& fields_;
};

template <class C> class TypeBuilder : public FieldsBuilder<C> {
public:
    explicit TypeBuilder(TypeInfo& info) : FieldsBuilder<C>(info.fields), info_(info) {}

    template <class M, class B> TypeBuilder& field(std::string name, M B::*member) {
        FieldsBuilder<C>::field(std::move(name), member);
        return *this;
    }
    // Scene events are fields of type SceneEvent; named apart for readability.
    template <class B> TypeBuilder& event(std::string name, SceneEvent B::*member) {
        return field(std::move(name), member);
    }

    template <class B> TypeBuilder& op(std::string name, void (B::*member)()) {
        void (C::*m)() = member;
        OpInfo o;
        o.name = std::move(name);
        o.invoke = [m](void* self, const Value&) { (static_cast<C*>(self)->*m)(); };
        o.member = m;
        info_.ops.push_back(std::move(o));
        return *this;
    }
    template <class B, class A> TypeBuilder& op(std::string name, void (B::*member)(A)) {
        void (C::*m)(A) = member;
        OpInfo o;
        o.name = std::move(name);
        o.arg = ArgTraits<A>::kind;
        o.invoke = [m](void* self, const Value& v) { (static_cast<C*>(self)->*m)(ArgTraits<A>::get(v)); };
        o.member = m;
        info_.ops.push_back(std::move(o));
        return *this;
    }

    // A read-write property backed by getter and setter (for example a stored setting).
    template <class T> TypeBuilder& property(std::string name, T (C::*getter)() const, void (C::*setter)(T)) {
        FieldInfo f;
        f.name = std::move(name);
        f.desc = &typeDescOf<T>();
        f.get = [getter](const void* o) -> Value { return Value((static_cast<const C*>(o)->*getter)()); };
        f.set = [setter](void* o, const Value& v) { (static_cast<C*>(o)->*setter)(ArgTraits<T>::get(v)); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The scene must give this list field at least one entry; `why` goes into the scene error.
    TypeBuilder& needsEntries(std::string name, std::string why) {
        info_.requiredEntries.emplace_back(std::move(name), std::move(why));
        return *this;
    }

    // The entity must hold a component of class U too; `why` goes into the scene error.
    template <class U> TypeBuilder& needsCompanion(std::string why) {
        TypeInfo::Companion& c = info_.companions.emplace_back();
        c.type = typeid(U);
        c.accepts = &detail::catchesPointerTo<U>;
        c.why = std::move(why);
        return *this;
    }
    // The scene must give this reference field.
    TypeBuilder& needsValue(std::string name, std::string why) {
        info_.requiredValues.emplace_back(std::move(name), std::move(why));
        return *this;
    }
    TypeBuilder& rule(TypeInfo::ValueRule r) {
        info_.valueRules.push_back(r);
        return *this;
    }

    // A size (a radius, a box's extents): never negative in a scene.
    TypeBuilder& isSize(std::string name) {
        info_.sizeFields.push_back(std::move(name));
        return *this;
    }

    template <class S> TypeBuilder& slot(S& s) {
        info_.instance = [&s]() -> Component* { return s.get(); };
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class R> class RecordBuilder : public FieldsBuilder<R> {
public:
    using FieldsBuilder<R>::FieldsBuilder;
};

class Registry {
public:
    static Registry& global();

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class C> const TypeInfo* find() const { return find(std::type_index(typeid(C))); }
    const RecordInfo* findRecord(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // The live component in the class-wide instance slot of the type registered under that
    // name, or nullptr (no such type, no slot, or an empty slot).
    Component* liveInstance(std::string_view typeName) const;
    // Calls an operation without argument of that type's live instance, if there is one; false
    // when there was nothing to call.
    bool callInstance(std::string_view typeName, std::string_view op) const;

    template <class C> bool addComponent(std::string name, void (*reflect)(TypeBuilder<C>&)) {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(C);
        info->create = [] { return std::unique_ptr<Component>(new C()); };
        info->self = [](Component* c) -> void* { return static_cast<C*>(c); };
        info->isAFn = [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; };
        info->throwSelf = [] { throw static_cast<C*>(nullptr); };
        info->catchesFn = &detail::catchesPointerTo<C>;
        using Hook = void (Component::*)();
        info->updates =
            !std::is_same_v<decltype(&C::onUpdate), Hook> || !std::is_same_v<decltype(&C::onLateUpdate), Hook>;
        TypeBuilder<C> b(*info);
        reflect(b);
        add(std::move(info));
        return true;
    }
    template <class R> bool addRecord(std::string name, void (*reflect)(RecordBuilder<R>&)) {
        auto info = std::make_unique<RecordInfo>();
        info->name = std::move(name);
        info->type = typeid(R);
        RecordBuilder<R> b(info->fields);
        reflect(b);
        addRecord(std::move(info));
        return true;
    }

private:
    void add(std::unique_ptr<TypeInfo> info);
    void addRecord(std::unique_ptr<RecordInfo> info);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::unique_ptr<RecordInfo>> records_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
    std::unordered_map<std::type_index, const RecordInfo*> recordsByType_;
};

// Reading and writing a field through its description. Reading a reference yields the entity
// it points at (a component reference: that component's entity); a template reads as its name.
Value readValue(const TypeDesc& d, const void* addr);
// Writes numbers, bools, texts and vectors; false with a reason for anything else.
bool writeValue(const TypeDesc& d, void* addr, const Value& v, std::string& why);
Value readField(const FieldInfo& f, void* owner);
bool writeField(const FieldInfo& f, void* owner, const Value& v, std::string& why);

} // namespace engine

// A component whose registered name (the one scene files and scripts write) is not its C++ name:
//   ENGINE_COMPONENT_AS(ArenaMatchClock, "time") { ... }
#define ENGINE_COMPONENT_AS(C, registeredName)                                                                         \
    static void engineReflect_##C(::engine::TypeBuilder<C>& t);                                                        \
    [[maybe_unused]] static const bool engineRegistered_##C =                                                          \
        ::engine::Registry::global().addComponent<C>(registeredName, &engineReflect_##C);                              \
    static void engineReflect_##C([[maybe_unused]] ::engine::TypeBuilder<C>& t)

#define ENGINE_COMPONENT(C) ENGINE_COMPONENT_AS(C, #C)

#define ENGINE_RECORD(R)                                                                                               \
    static void engineReflect_##R(::engine::RecordBuilder<R>& t);                                                      \
    [[maybe_unused]] static const bool engineRegistered_##R =                                                          \
        ::engine::Registry::global().addRecord<R>(#R, &engineReflect_##R);                                             \
    static void engineReflect_##R([[maybe_unused]] ::engine::RecordBuilder<R>& t)
