/*
 * Holds what the joint kinds share: helpers that check a scene's written fields, and the hooks
 * that hand a joint to the physics world and take it back.
 */
#include "platform/engine/physics/Joint.h"

#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/scene/SceneDef.h"

namespace engine {

namespace detail {

float writtenNumber(const ComponentDef& c, const char* name, float fallback) {
    for (const FieldDef& f : c.fields)
        if (f.name == name) return f.value.kind == SceneValue::Kind::Int ? float(f.value.i) : f.value.f;
    return fallback;
}

// An axis left out passes, since the default is not zero; a written one fails only if all three
// parts are exactly 0.
std::string axisNotZero(const ComponentDef& c, std::string& field) {
    for (const FieldDef& f : c.fields)
        if (f.name == "axis" && f.value.kind == SceneValue::Kind::Vec && f.value.vec.x == 0 && f.value.vec.y == 0 &&
            f.value.vec.z == 0) {
            field = "axis";
            return "the axis cannot be zero";
        }
    return {};
}

} // namespace detail

Joint::~Joint() {
    // Only when the world itself ends does a joint die without onDeactivate.
    if (rec_) world().physics().impl().removeJoint(*this);
}

// The record exists from activation on, while the joint may still be waiting for its bodies, so
// both are tested.
bool Joint::inWorld() const { return rec_ && rec_->inWorld; }

void Joint::onActivate() { world().physics().impl().addJoint(*this); }

void Joint::onDeactivate() { world().physics().impl().removeJoint(*this); }

} // namespace engine
