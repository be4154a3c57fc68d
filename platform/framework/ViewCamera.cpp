#include "platform/framework/ViewCamera.h"

#include <algorithm>
#include <vector>

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(ViewCamera) { t.field("fieldOfView", &ViewCamera::fieldOfView); }

namespace {
// The cameras of a world whose hooks are active (enabled, on an entity active in hierarchy).
struct LiveCameras : engine::Service {
    explicit LiveCameras(engine::World&) {}
    std::vector<engine::Ref<ViewCamera>> cameras;
};

bool isMain(const ViewCamera& c) { return c.entity().tag() == "MainCamera"; }

// In hierarchy order, as the rule says.
ViewCamera* searchMain(const engine::World& world) {
    ViewCamera* any = nullptr;
    for (ViewCamera* c : world.findComponents<ViewCamera>()) {
        if (!c->enabled()) continue;
        if (isMain(*c)) return c;
        if (!any) any = c;
    }
    return any;
}
} // namespace

void ViewCamera::onActivate() { world().ownedService<LiveCameras>().cameras.emplace_back(this); }

void ViewCamera::onDeactivate() {
    auto& list = world().ownedService<LiveCameras>().cameras;
    std::erase_if(list, [this](const engine::Ref<ViewCamera>& r) { return !r.alive() || r.get() == this; });
}

ViewCamera* ViewCamera::main(const engine::World& world) {
    const LiveCameras* live = world.service<LiveCameras>();
    if (!live) return nullptr;
    ViewCamera *tagged = nullptr, *any = nullptr;
    int taggedCount = 0, count = 0;
    for (const auto& r : live->cameras) {
        ViewCamera* c = r.get();
        if (!c || !c->enabled() || !c->entity().activeInHierarchy()) continue;
        ++count;
        any = c;
        if (isMain(*c)) {
            ++taggedCount;
            tagged = c;
        }
    }
    if (taggedCount == 1) return tagged;
    if (taggedCount == 0 && count <= 1) return any;
    return searchMain(world); // which one comes first is a matter of hierarchy order
}

} // namespace framework
