#pragma once
// A billboard: after every frame's updates, while the main camera taken at the scene start is
// enabled, turns this object to the camera. CameraForward (1) faces the way the camera faces,
// so a label reads flat on screen; LookAtCamera (0) points the object at the camera's position
// with world up as up. Other values do nothing.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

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

private:
    void face(glm::vec3 dir);
    // The last direction faced and the rotation it gave: the camera often keeps its way for a while.
    glm::vec3 lastDir_{0.0f};
    glm::quat lastRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool haveLast_ = false;
};

} // namespace game
