#include "platform/framework/ViewCamera.h"

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(ViewCamera) { t.field("fieldOfView", &ViewCamera::fieldOfView); }

ViewCamera* ViewCamera::main(const engine::World& world) {
    ViewCamera* any = nullptr;
    for (ViewCamera* c : world.findComponents<ViewCamera>()) {
        if (!c->enabled()) continue;
        if (c->entity().tag() == "MainCamera") return c;
        if (!any) any = c;
    }
    return any;
}

} // namespace framework
