/*
 * Finds what a script target names in the running world, and reads or writes the value there.
 * resolve picks the base object, then a Walk takes the target's steps one by one and updates a
 * single Resolved; entity and component build on resolve, while value and write take its result.
 * Two kinds of failure are kept apart throughout: ScriptError for a target that is wrong in
 * itself, TargetMissing for one whose objects are not there now. A Resolved holds addresses inside
 * live objects, so it is good only as long as they are.
 */
#include "app/scenario/TargetResolver.h"

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/soldier/AI.h"

namespace app {

namespace {

using engine::FieldKind;

// An entity counts as going away when it or any ancestor is waiting to be destroyed, so a child is
// skipped even if its own flag is still clear.
bool goingAway(const engine::Entity& e) {
    for (const engine::Entity* p = &e; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// The wording with its article, ready to follow "is" in error messages.
const char* kindText(Resolved::Kind k) {
    switch (k) {
    case Resolved::Kind::Entity: return "an entity";
    case Resolved::Kind::Component: return "a component";
    case Resolved::Kind::List: return "a list";
    case Resolved::Kind::Record: return "a record";
    case Resolved::Kind::Value: return "a value";
    }
    return "?";
}

// Gives didYouMean the field names to choose a suggestion from.
std::vector<std::string> names(const std::vector<engine::FieldInfo>& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(f.name);
    return out;
}

// Walks the steps of a target. The static part (types, field names, what a step applies to) is
// checked even when the objects are missing, so a bad target is an error in every world state.
class Walk {
public:
    // Works directly on the caller's result and missing text, so both must outlive the walk.
    Walk(Resolved& r, std::string& missing) : r_(r), missing_(missing) {}

    // Once something is missing, the later steps still check names and kinds but no longer touch
    // objects.
    bool live() const { return missing_.empty(); }
    void miss(std::string why) {
        // The first reason is kept, since whatever is missing after it only follows from it.
        if (missing_.empty()) missing_ = std::move(why);
    }
    // The entity or component must be there for the next step.
    void needObject() {
        // Turns an empty reference into a missing object, but only when a further step needs it.
        // `gone` holds the reason that enter noted for the reference.
        if (live() && !r_.entity) miss(r_.gone.empty() ? r_.text + " names nothing" : r_.gone);
    }

    // Takes a `.name` step: finds the field's description from the type, then the object that owns
    // it if there is one, and lets enter work out what the field leads to.
    void field(const std::string& name, const std::string& where) {
        const engine::FieldInfo* f = nullptr;
        void* owner = nullptr;
        if (r_.kind == Resolved::Kind::Component) {
            if (!r_.type)
                throw ScriptError(fmt::format("{} refers to a component type that has no registered fields", where));
            f = r_.type->field(name);
            if (!f) {
                // Tells a name that exists as an operation from one that does not exist at all.
                if (r_.type->op(name))
                    throw ScriptError(fmt::format("{}.{} is an operation, not a field", where, name));
                throw ScriptError(fmt::format("{} has no field \"{}\"{}", r_.type->name, name,
                                              didYouMean(name, names(r_.type->fields))));
            }
            // Comes after the name check on purpose: a misspelt field is then a ScriptError even
            // while the component is missing.
            needObject();
            if (live() && r_.component) owner = r_.type->self(r_.component);
        } else if (r_.kind == Resolved::Kind::Record) {
            f = r_.record->field(name);
            if (!f)
                throw ScriptError(fmt::format("{} has no field \"{}\"{}", r_.record->name, name,
                                              didYouMean(name, names(r_.record->fields))));
            // A record lies inside its owner, so its own address is the owner of its fields. It is
            // null when the objects are missing.
            owner = r_.address;
        } else if (r_.kind == Resolved::Kind::Entity) {
            throw ScriptError(
                fmt::format("{} is an entity, which has no field \"{}\"; name a component type", where, name));
        } else {
            throw ScriptError(fmt::format("{} is {}, which has no field \"{}\"", where, kindText(r_.kind), name));
        }
        r_.field = f;
        r_.owner = owner;
        r_.desc = f->desc;
        // A property has no storage to point at, so its address stays null and it is reached
        // through field and owner instead.
        r_.address = owner && !f->isProperty() ? f->address(owner) : nullptr;
        enter(where + "." + name);
    }

    // Takes an `[k]` step. Indexes count from 0, so in a list of 2 entries [1] is the last and [2]
    // is reported as missing, not as a script error.
    void index(std::size_t k, const std::string& where) {
        if (r_.kind != Resolved::Kind::List)
            throw ScriptError(fmt::format("{} is {}, not a list", where, kindText(r_.kind)));
        if (r_.field && r_.field->isProperty())
            throw ScriptError(fmt::format("{} is a property; its entries cannot be reached", where));
        const engine::TypeDesc* list = r_.desc;
        void* entry = nullptr;
        if (live() && r_.address) {
            std::size_t n = list->size(r_.address);
            if (k < n) entry = list->at(r_.address, k);
            else miss(fmt::format("{} has {} entr{}", where, n, n == 1 ? "y" : "ies"));
        }
        // An entry is known by its address alone. If the list's field and owner stayed set, value
        // and write would prefer them and act on the whole list.
        r_.field = nullptr;
        r_.owner = nullptr;
        r_.desc = list->elem;
        r_.address = entry;
        enter(fmt::format("{}[{}]", where, k));
    }

    // Takes a `/name` step. A component is accepted as well and stands for the entity it sits on.
    void child(const std::string& name, const std::string& where) {
        if (r_.kind != Resolved::Kind::Entity && r_.kind != Resolved::Kind::Component)
            throw ScriptError(
                fmt::format("{} is {}, not an entity; /{} needs an entity", where, kindText(r_.kind), name));
        needObject();
        engine::Entity* c = nullptr;
        if (live() && r_.entity) {
            c = r_.entity->child(name);
            if (c && goingAway(*c)) c = nullptr;
            if (!c) miss(fmt::format("\"{}\" has no child \"{}\"", r_.entity->path(), name));
        }
        // Starting from a fresh Resolved drops the component, type, field and address of the step
        // before. Only the text of the whole target is carried over, for messages.
        Resolved next;
        next.text = r_.text;
        next.kind = Resolved::Kind::Entity;
        next.entity = c;
        r_ = std::move(next);
    }

private:
    // Moves into the value at r_.desc (a field or a list entry).
    void enter(const std::string& where) {
        const engine::TypeDesc& d = *r_.desc;
        // True when there is something to read: either storage with an address, or a property with
        // its owner. Without it only the kind and the types are filled in, so that later steps can
        // still be checked.
        const bool have = live() && (r_.address || (r_.field && r_.owner));
        r_.entity = nullptr;
        r_.component = nullptr;
        r_.type = nullptr;
        r_.record = nullptr;
        switch (d.kind) {
        case FieldKind::Entity: {
            r_.kind = Resolved::Kind::Entity;
            if (!have) break;
            engine::Value v = r_.address ? engine::readValue(d, r_.address) : engine::readField(*r_.field, r_.owner);
            auto* ref = std::get_if<engine::Ref<engine::Entity>>(&v);
            r_.entity = ref ? ref->get() : nullptr;
            // An empty reference is noted in `gone`, not in `missing`, so a target that ends here
            // can still be read as an empty reference or be assigned. It becomes a missing object
            // only when a later step or caller needs the entity.
            if (!r_.entity)
                r_.gone = fmt::format("{} {}", where, ref && ref->assigned() ? "was destroyed" : "is not set");
            break;
        }
        case FieldKind::Component: {
            r_.kind = Resolved::Kind::Component;
            // The declared type lets field names be checked without an object. It is null if that
            // type is not registered.
            r_.type = engine::Registry::global().find(d.target);
            if (!have) break;
            if (r_.address) {
                r_.component = static_cast<engine::Component*>(static_cast<engine::RefBase*>(r_.address)->object());
            } else {
                // A property gives its component as a reference to the entity, so the component is
                // looked up again there by its declared type. Without a registered type it cannot
                // be found.
                engine::Value v = engine::readField(*r_.field, r_.owner);
                auto* ref = std::get_if<engine::Ref<engine::Entity>>(&v);
                engine::Entity* e = ref ? ref->get() : nullptr;
                r_.component = e && r_.type ? e->component(*r_.type) : nullptr;
            }
            if (r_.component) {
                r_.entity = &r_.component->entity();
                // The object's own type is used only if the declared one is unknown; otherwise
                // fields are looked up in the declared type.
                if (!r_.type) r_.type = &r_.component->typeInfo();
            } else {
                r_.gone = fmt::format("{} is not set or was destroyed", where);
            }
            break;
        }
        case FieldKind::List: r_.kind = Resolved::Kind::List; break;
        case FieldKind::Record:
            r_.kind = Resolved::Kind::Record;
            r_.record = d.record();
            if (!r_.record) throw ScriptError(fmt::format("{} is a record type that is not registered", where));
            break;
        default: r_.kind = Resolved::Kind::Value; break;
        }
    }

    Resolved& r_;
    std::string& missing_;
};

} // namespace

bool TargetResolver::isLive(const engine::Component& c) { return c.created() && !goingAway(c.entity()); }

// Lists the living soldiers of one side in the order the world visits components. That order gives
// the ordinals their meaning, and they shift when a soldier dies: the former number 1 becomes
// number 0.
std::vector<framework::DamageReceiver*> TargetResolver::soldiers(Target::Base side) const {
    std::vector<framework::DamageReceiver*> out;
    world_.forEachComponent([&](engine::Component& c) {
        auto* ai = dynamic_cast<framework::AI*>(&c);
        if (!ai || !isLive(*ai) || !ai->entity().activeInHierarchy()) return;
        // Faction 1 is the allied side and any other number counts as an enemy. Base::Soldier
        // passes both tests and takes everyone.
        if ((side == Target::Base::Enemy && ai->factionNum == 1) || (side == Target::Base::Ally && ai->factionNum != 1))
            return;
        auto* d = ai->entity().get<framework::DamageReceiver>();
        if (!d || !isLive(*d) || !(d->remainingHitPoints() > 0)) return;
        // Looks only at the soldier added last, so it relies on the AIs of one entity being
        // visited one after another.
        if (!out.empty() && &out.back()->entity() == &d->entity()) return; // one soldier, however many AIs
        out.push_back(d);
    });
    return out;
}

// The order of this list decides which component an ordinal after a type name picks.
std::vector<engine::Component*> TargetResolver::live(const engine::TypeInfo& type) const {
    std::vector<engine::Component*> out;
    world_.forEachComponent([&](engine::Component& c) {
        if (type.isA(c) && isLive(c)) out.push_back(&c);
    });
    return out;
}

std::vector<std::string> typeNames() {
    std::vector<std::string> out;
    for (const auto& t : engine::Registry::global().types()) out.push_back(t->name);
    return out;
}

// Throws ScriptError for a target that is wrong in itself. Absent objects do not throw here: they
// are described in `missing`, and the caller decides what that means.
Resolved TargetResolver::resolve(const Target& t) const {
    Resolved r;
    r.text = t.text;
    std::string missing;
    switch (t.base) {
    case Target::Base::Type: {
        const engine::TypeInfo* type = engine::Registry::global().find(t.name);
        if (!type)
            throw ScriptError(fmt::format("no component type \"{}\"{}", t.name, didYouMean(t.name, typeNames())));
        r.kind = Resolved::Kind::Component;
        r.type = type;
        engine::Component* c = nullptr;
        // Ordinals count from 0: with 2 live components, #1 is the last and #2 gives "there are 2
        // live ...".
        if (t.ordinal) {
            auto all = live(*type);
            if (*t.ordinal < all.size()) c = all[*t.ordinal];
            else missing = fmt::format("there {} {} live {}", all.size() == 1 ? "is" : "are", all.size(), t.name);
        } else {
            // Without an ordinal the type's own instance is preferred. If the type offers none, or
            // it is no longer live, the first live component is taken.
            if (type->instance) c = type->instance();
            if (c && !isLive(*c)) c = nullptr;
            if (!c) {
                auto all = live(*type);
                if (!all.empty()) c = all.front();
            }
            if (!c) missing = fmt::format("no live {}", t.name);
        }
        r.component = c;
        r.entity = c ? &c->entity() : nullptr;
        break;
    }
    case Target::Base::Path: {
        engine::Entity* e = world_.findPath(t.name);
        if (e && goingAway(*e)) e = nullptr;
        if (!e) missing = fmt::format("no entity \"{}\"", t.name);
        r.kind = Resolved::Kind::Entity;
        r.entity = e;
        break;
    }
    case Target::Base::Enemy:
    case Target::Base::Ally:
    case Target::Base::Soldier: {
        auto all = soldiers(t.base);
        r.kind = Resolved::Kind::Component;
        // The ordinal is dereferenced without a check, so a target with one of these three bases
        // must carry one.
        if (*t.ordinal < all.size()) {
            r.component = all[*t.ordinal];
            r.entity = &r.component->entity();
            r.type = &r.component->typeInfo();
        } else {
            // Only the stem of the word; the ending is added below, giving "there is 1 enemy
            // alive" or "there are 0 allies alive".
            const char* kind = t.base == Target::Base::Enemy ? "enem"
                : t.base == Target::Base::Ally               ? "all"
                                                             : "soldier";
            const bool soldier = t.base == Target::Base::Soldier;
            missing = fmt::format("there {} {} {}{} alive", all.size() == 1 ? "is" : "are", all.size(), kind,
                                  soldier ? (all.size() == 1 ? "" : "s") : (all.size() == 1 ? "y" : "ies"));
            // Its fields belong to the soldier's own damage type, which only a soldier can tell.
            r.unchecked = true;
        }
        break;
    }
    }
    std::string where = t.base == Target::Base::Path ? quoteText(t.name)
        : t.ordinal                                  ? fmt::format("{}#{}", t.name, *t.ordinal)
                                                     : t.name;
    Walk walk(r, missing);
    const std::vector<TargetStep> none;
    // An unchecked target has no type to check its steps against. Walking them would raise a
    // ScriptError about a type without fields, when in truth only the soldier is absent.
    for (const auto& s : r.unchecked ? none : t.steps) {
        switch (s.kind) {
        case TargetStep::Kind::Field:
            walk.field(s.name, where);
            where += "." + s.name;
            break;
        case TargetStep::Kind::Index:
            walk.index(s.index, where);
            where += fmt::format("[{}]", s.index);
            break;
        case TargetStep::Kind::Child:
            walk.child(s.name, where);
            where += "/" + s.name;
            break;
        }
    }
    // Moved only now, because the walk writes to `missing` through its reference.
    r.missing = std::move(missing);
    return r;
}

// The kind is tested before the object, so a target that can never name an entity is a ScriptError
// in every world state. For a component the result is the entity it belongs to.
engine::Entity& TargetResolver::entity(const Target& t) const {
    Resolved r = resolve(t);
    if (r.kind != Resolved::Kind::Entity && r.kind != Resolved::Kind::Component)
        throw ScriptError(fmt::format("{} is {}, not an entity", t.text, kindText(r.kind)));
    if (!r.missing.empty()) throw TargetMissing(r.missing);
    if (!r.entity) throw TargetMissing(r.gone);
    return *r.entity;
}

// `type` is set only on success. It may be the declared type of a reference and not the object's
// own.
engine::Component& TargetResolver::component(const Target& t, const engine::TypeInfo*& type) const {
    Resolved r = resolve(t);
    if (r.kind != Resolved::Kind::Component)
        throw ScriptError(fmt::format("{} is {}, not a component", t.text, kindText(r.kind)));
    if (!r.missing.empty()) throw TargetMissing(r.missing);
    if (!r.component) throw TargetMissing(r.gone);
    type = r.type;
    return *r.component;
}

engine::Value TargetResolver::value(const Resolved& r) const {
    if (r.unchecked) throw TargetMissing(r.missing);
    if (r.kind == Resolved::Kind::List || r.kind == Resolved::Kind::Record)
        throw ScriptError(fmt::format("{} is {}; name one of its {}", r.text, kindText(r.kind),
                                      r.kind == Resolved::Kind::List ? "entries" : "fields"));
    if (!r.missing.empty()) throw TargetMissing(r.missing);
    try {
        // Field and owner come first, as a property can be read in no other way; a list entry has
        // only its address.
        if (r.field && r.owner) return engine::readField(*r.field, r.owner);
        if (r.desc && r.address) return engine::readValue(*r.desc, r.address);
    } catch (const engine::MissingReference& e) {
        throw TargetMissing(fmt::format("reading {} failed: {}", r.text, e.what()));
    }
    // Reached when the target is an object itself, not a field. A component is also given as a
    // reference to its entity.
    return engine::Ref<engine::Entity>(r.entity);
}

void TargetResolver::write(const Resolved& r, const engine::Value& v) const {
    // Must come before the test below: an unchecked target has no description and would otherwise
    // be reported as something that cannot be set.
    if (r.unchecked) throw TargetMissing(r.missing);
    // A description exists only after a field or index step, so a bare path, type or child cannot
    // be assigned.
    if (!r.desc || r.kind == Resolved::Kind::List || r.kind == Resolved::Kind::Record)
        throw ScriptError(fmt::format("cannot set {}: it is {}, not a field", r.text, kindText(r.kind)));
    if (!r.missing.empty()) throw TargetMissing(r.missing);
    std::string why;
    bool ok = false;
    try {
        if (r.field && r.owner) ok = engine::writeField(*r.field, r.owner, v, why);
        else if (r.address) ok = engine::writeValue(*r.desc, r.address, v, why);
    } catch (const engine::MissingReference& e) {
        throw TargetMissing(fmt::format("writing {} failed: {}", r.text, e.what()));
    }
    // A value the field does not accept is an error in the script, with the reason given by the
    // engine.
    if (!ok) throw ScriptError(fmt::format("cannot set {}: {}", r.text, why));
}

} // namespace app
