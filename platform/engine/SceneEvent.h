#pragma once
// A scene event: an ordered list of bindings (target entity, component type, operation, fixed
// argument), invoked in binding order. A failing listener is logged and the next one still runs.
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Value.h"

namespace engine {

class Component;
class Entity;
struct TypeInfo;
struct OpInfo;

struct EventBinding {
    Ref<Entity> target;
    const TypeInfo* type = nullptr;
    const OpInfo* op = nullptr;
    Value arg;                 // the fixed argument
    bool passArgument = false; // the operation takes the value the event was invoked with
};

class SceneEvent {
public:
    std::vector<EventBinding> bindings;

    void invoke() const { invoke(Value{}); }
    // `dynamicArg` goes to the bindings that take the event's own value (a slider's new value).
    void invoke(const Value& dynamicArg) const;
    // A binding made by code; false when the entity has no such component or operation.
    bool bind(Entity& target, std::string_view type, std::string_view op, Value arg = {});
    bool empty() const { return bindings.empty(); }

private:
    friend class Entity;
    friend class World;
    Ref<Component> owner_; // for the log lines of failing listeners
};

} // namespace engine
