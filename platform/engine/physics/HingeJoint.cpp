/*
 * Registers the hinge's two angle limits beside the shared joint fields and has them checked as a
 * pair.
 */
#include "platform/engine/physics/HingeJoint.h"

#include <fmt/format.h>

namespace engine {

namespace {
std::string limits(const ComponentDef& c, std::string& field) {
    const float lo = detail::writtenNumber(c, "minAngle", HingeJoint::kMinAngle);
    const float hi = detail::writtenNumber(c, "maxAngle", HingeJoint::kMaxAngle);
    field = lo < -180.0f ? "minAngle" : "maxAngle";
    if (lo < -180.0f || hi > 180.0f) return "a hinge's limits are angles from -180 to 180 degrees";
    // A limit left out counts as its default: maxAngle -100 alone fails, since minAngle is then
    // -90. Equal limits pass.
    if (lo > hi) return fmt::format("minAngle ({}) is above maxAngle ({})", lo, hi);
    return {};
}
} // namespace

ENGINE_COMPONENT(HingeJoint) {
    registerJoint(t);
    t.field("minAngle", &HingeJoint::minAngle);
    t.field("maxAngle", &HingeJoint::maxAngle);
    t.rule(&limits);
}

} // namespace engine
