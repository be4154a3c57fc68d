#pragma once
// A camera: the view that the weapons aim along and the cutscenes take over. The main camera is
// the enabled camera on an active entity tagged "MainCamera" (else the first enabled one).
#include "platform/engine/Component.h"

namespace framework {

class ViewCamera : public engine::Component {
public:
    float fieldOfView = 60.0f;

    // Asked on every shot and by every aim: answered from the world's list of live cameras,
    // without a walk over the scene unless several cameras compete.
    static ViewCamera* main(const engine::World& world);

    void onActivate() override;
    void onDeactivate() override;
};

} // namespace framework
