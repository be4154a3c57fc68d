#pragma once
// Joints hold the Rigidbody on their entity to another body, the connected one, at an anchor:
// a point in the entity's local space where both bodies stay together. The joint is made when
// both bodies are first in the world, from their poses then: that pose is the joint's rest
// (angle 0), and its limits, in degrees, are measured from it. It acts while at least one of
// the two is not kinematic (a living soldier's kinematic parts cost nothing), and the joined
// pair never collides. A joint whose body or connected body leaves the world waits until both
// are back, and is made anew from their poses then. A jointed body falls asleep below 0.3 m/s
// and 1 rad/s: a part quivering against its limits is at rest. Joints take 6 of the solver's
// passes a step (contacts take all 10): a ragdoll's chain need not hold exactly.
//   HingeJoint: turns about `axis` (local), between minAngle and maxAngle; positive angles turn
//     the body about the axis by the right-hand rule, relative to the connected body.
//   ConeTwistJoint: `axis` (local) swings within a cone of swingLimit around its rest direction
//     and twists about itself by at most twistLimit either way.
// Scenes must give the connected body, and the entity must hold a Rigidbody.
#include <string>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/Rigidbody.h"

namespace engine {

namespace detail {
struct JointRec;
struct PhysicsImpl;
} // namespace detail

class Joint : public Component {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    glm::vec3 anchor{0.0f};     // in the entity's local space
    glm::vec3 axis{1.0f, 0, 0}; // likewise

    // Made and acting in the simulation now.
    bool inWorld() const;

    void onActivate() override;
    void onDeactivate() override;

protected:
    Joint() = default;

private:
    friend struct detail::PhysicsImpl;
    friend struct detail::JointRec;
    detail::JointRec* rec_ = nullptr;
};

namespace detail {
// A number field as written, or `fallback` when the scene leaves it out.
float writtenNumber(const ComponentDef& c, const char* name, float fallback);
std::string axisNotZero(const ComponentDef& c, std::string& field);
} // namespace detail

// What every joint registers: its fields and what a scene must give it.
template <class J> void registerJoint(TypeBuilder<J>& t) {
    t.field("connectedBody", &J::connectedBody);
    t.field("anchor", &J::anchor);
    t.field("axis", &J::axis);
    t.template needsCompanion<Rigidbody>("a joint holds the body on its own entity to another");
    t.needsValue("connectedBody", "a joint needs the body it holds on to");
    t.rule(&detail::axisNotZero);
}

} // namespace engine
