#include "platform/engine/physics/Joint.h"

#include <string>

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/scene/SceneDef.h"

namespace engine {

namespace {

const char* const kNeedsBody = "a joint holds the body on its own entity to another";
const char* const kNeedsConnected = "a joint needs the body it holds on to";

// A number as written, or the class's default when the scene leaves it out.
float written(const ComponentDef& c, const char* name, float fallback) {
    for (const FieldDef& f : c.fields)
        if (f.name == name) return f.value.kind == SceneValue::Kind::Int ? float(f.value.i) : f.value.f;
    return fallback;
}

std::string axisGiven(const ComponentDef& c, std::string& field) {
    for (const FieldDef& f : c.fields)
        if (f.name == "axis" && f.value.kind == SceneValue::Kind::Vec && f.value.vec.x == 0 && f.value.vec.y == 0 &&
            f.value.vec.z == 0) {
            field = "axis";
            return "the axis cannot be zero";
        }
    return {};
}

std::string hingeLimits(const ComponentDef& c, std::string& field) {
    const float lo = written(c, "minAngle", HingeJoint::kMinAngle), hi = written(c, "maxAngle", HingeJoint::kMaxAngle);
    field = lo < -180.0f ? "minAngle" : "maxAngle";
    if (lo < -180.0f || hi > 180.0f) return "a hinge's limits are angles from -180 to 180 degrees";
    if (lo > hi) return fmt::format("minAngle ({}) is above maxAngle ({})", lo, hi);
    return {};
}

std::string coneLimits(const ComponentDef& c, std::string& field) {
    const float swing = written(c, "swingLimit", ConeTwistJoint::kSwingLimit);
    const float twist = written(c, "twistLimit", ConeTwistJoint::kTwistLimit);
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

template <class J> void jointFields(TypeBuilder<J>& t) {
    t.field("connectedBody", &J::connectedBody);
    t.field("anchor", &J::anchor);
    t.field("axis", &J::axis);
    t.template needsCompanion<Rigidbody>(kNeedsBody);
    t.needsValue("connectedBody", kNeedsConnected);
    t.rule(&axisGiven);
}

} // namespace

ENGINE_COMPONENT(HingeJoint) {
    jointFields(t);
    t.field("minAngle", &HingeJoint::minAngle);
    t.field("maxAngle", &HingeJoint::maxAngle);
    t.rule(&hingeLimits);
}

ENGINE_COMPONENT(ConeTwistJoint) {
    jointFields(t);
    t.field("swingLimit", &ConeTwistJoint::swingLimit);
    t.field("twistLimit", &ConeTwistJoint::twistLimit);
    t.rule(&coneLimits);
}

Joint::~Joint() {
    // Only when the world itself ends does a joint die without onDeactivate.
    if (rec_) world().physics().impl().removeJoint(*this);
}

bool Joint::inWorld() const { return rec_ && rec_->inWorld; }

void Joint::onActivate() { world().physics().impl().addJoint(*this); }

void Joint::onDeactivate() { world().physics().impl().removeJoint(*this); }

} // namespace engine
