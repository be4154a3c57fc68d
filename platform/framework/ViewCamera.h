#pragma once
// A camera: the view that the weapons aim along and the cutscenes take over. The main camera is
// the enabled camera on an active entity tagged "MainCamera" (else the first enabled one).
#include "platform/engine/Component.h"

namespace framework {

class ViewCamera : public engine::Component {
public:
    float fieldOfView = 60.0f;

    static ViewCamera* main(const engine::World& world);
};

} // namespace framework
