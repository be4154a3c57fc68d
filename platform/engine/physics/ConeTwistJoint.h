#pragma once
// A joint that swings within a cone and twists a little (see Joint.h): a neck, a shoulder, a hip.
#include "platform/engine/physics/Joint.h"

namespace engine {

class ConeTwistJoint : public Joint {
public:
    static constexpr float kSwingLimit = 45.0f, kTwistLimit = 30.0f;
    float swingLimit = kSwingLimit; // degrees
    float twistLimit = kTwistLimit;
};

} // namespace engine
