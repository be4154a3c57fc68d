/*
 * Registers the cone joint's two limits beside the fields all joints share, and has written limits
 * checked against 0 to 170 degrees.
 */
#include "platform/engine/physics/ConeTwistJoint.h"

namespace engine {

namespace {
// A limit the scene leaves out is tested as its default, so it passes. Swing goes first and hides
// a bad twist.
std::string limits(const ComponentDef& c, std::string& field) {
    const float swing = detail::writtenNumber(c, "swingLimit", ConeTwistJoint::kSwingLimit);
    const float twist = detail::writtenNumber(c, "twistLimit", ConeTwistJoint::kTwistLimit);
    if (swing < 0.0f || swing > 170.0f) {
        field = "swingLimit";
        return "the swing limit is an angle from 0 to 170 degrees";
    }
    if (twist < 0.0f || twist > 170.0f) {
        field = "twistLimit";
        return "the twist limit is an angle from 0 to 170 degrees";
    }
    return {};
}
} // namespace

ENGINE_COMPONENT(ConeTwistJoint) {
    registerJoint(t);
    t.field("swingLimit", &ConeTwistJoint::swingLimit);
    t.field("twistLimit", &ConeTwistJoint::twistLimit);
    t.rule(&limits);
}

} // namespace engine
