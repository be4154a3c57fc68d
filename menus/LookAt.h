#pragma once
// A billboard: after every frame's updates, while the main camera taken at the scene start is
// enabled, turns this object to the camera. CameraForward (1) faces the way the camera faces,
// so a label reads flat on screen; LookAtCamera (0) points the object at the camera's position
// with world up as up. Other values do nothing.
#include "platform/engine/Component.h"

namespace framework {
class ViewCamera;
}

namespace game {

class LookAt : public engine::Component {
public:
    enum BillBoardType { LookAtCamera = 0, CameraForward = 1 };

    int billboard = LookAtCamera;
    engine::Ref<framework::ViewCamera> camera;

    void onStart() override;
    void onLateUpdate() override;
};

} // namespace game
