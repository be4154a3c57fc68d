#pragma once
// A joint that turns about one axis, within its limits (see Joint.h).
#include "platform/engine/physics/Joint.h"

namespace engine {

class HingeJoint : public Joint {
public:
    static constexpr float kMinAngle = -90.0f, kMaxAngle = 90.0f;
    float minAngle = kMinAngle; // degrees
    float maxAngle = kMaxAngle;
};

} // namespace engine
