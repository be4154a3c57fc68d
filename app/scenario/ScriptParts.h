#pragma once
// What command handlers reach through a target: the widget, body or framework part on the
// entity it names, or the one live component of a class. Nothing there right now is
// TargetMissing, so an expectation fails and a command stops.
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"
#include "platform/engine/Registry.h"

namespace app {

template <class T> const std::string& registeredName() {
    static const std::string unknown = "component";
    const engine::TypeInfo* t = engine::Registry::global().find<T>();
    return t ? t->name : unknown;
}

// The T a target means: the component itself when it names a T, else the first T on its entity.
// `what` names T in messages when it is not a registered type itself.
template <class T> T& partOf(const ScriptContext& ctx, const Target& target, const char* what = nullptr) {
    Resolved r = ctx.targets().resolve(target);
    if (r.kind == Resolved::Kind::Component && r.missing.empty())
        if (auto* c = dynamic_cast<T*>(r.component)) return *c;
    engine::Entity& e = ctx.targets().entity(target);
    if (T* c = e.get<T>()) return *c;
    throw TargetMissing(
        fmt::format("{} has no {}", quoteText(e.path()), what ? std::string(what) : registeredName<T>()));
}

// The live T as the bare type name targets it: the one in its instance slot, else the first.
template <class T> T& theLive(const ScriptContext& ctx) {
    Target t;
    t.base = Target::Base::Type;
    t.name = t.text = registeredName<T>();
    const engine::TypeInfo* type = nullptr;
    return dynamic_cast<T&>(ctx.targets().component(t, type));
}

// A number argument for a float.
inline float floatNumber(const ScriptContext& ctx, const Arg& a) {
    const double v = ctx.number(a);
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) throw ScriptError("the number is out of a float's range");
    return static_cast<float>(v);
}

inline const char* trueFalse(bool on) { return on ? "true" : "false"; }

} // namespace app
