/*
 * Finds the component behind each binding anew at every call and runs its operation through the
 * world's guard. A target that is gone, or has lost the component, costs one failure report and
 * the walk goes on.
 */
#include "platform/engine/SceneEvent.h"

#include "platform/engine/World.h"

namespace engine {

void SceneEvent::invoke(const Value& dynamicArg) const {
    // Listeners may change the bindings (a spawn, a reload); walk a copy.
    std::vector<EventBinding> copy = bindings;
    Component* owner = owner_.get();
    for (const auto& b : copy) {
        Entity* target = b.target.get();
        // A destroyed target cannot name its world, so the owner's takes the report; with neither
        // left the binding is passed over silently.
        World* world = target ? &target->world() : owner ? &owner->world() : nullptr;
        if (!world) continue;
        std::string opName = b.type && b.op ? fmt::format("{}.{}", b.type->name, b.op->name) : "event listener";
        if (!target) {
            world->reportFailure(owner, opName, true, "the listener's entity was destroyed");
            continue;
        }
        Component* c = target->component(*b.type);
        if (!c) {
            world->reportFailure(owner, opName, true, fmt::format("\"{}\" has no {}", target->path(), b.type->name));
            continue;
        }
        world->guard(c, b.op->name, [&] { b.op->invoke(b.type->self(c), b.passArgument ? dynamicArg : b.arg); });
    }
}

bool SceneEvent::bind(Entity& target, std::string_view type, std::string_view op, Value arg) {
    const TypeInfo* t = Registry::global().find(type);
    const OpInfo* o = t ? t->op(op) : nullptr;
    if (!o || !target.component(*t)) return false;
    // passArgument is false here, so a binding made by code receives its fixed argument.
    bindings.push_back({Ref<Entity>(&target), t, o, std::move(arg), false});
    return true;
}

} // namespace engine
