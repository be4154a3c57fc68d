// Joints in the simulation: made once both bodies are placed, in Bullet's world while both are
// in it and one of them is simulated, unmade when either body's record goes.
#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/engine/Entity.h"
#include "platform/engine/physics/ConeTwistJoint.h"
#include "platform/engine/physics/HingeJoint.h"
#include "platform/engine/physics/PhysicsInternal.h"

namespace engine::detail {

JointRec::~JointRec() {
    if (joint) joint->rec_ = nullptr;
}

namespace {

constexpr float kJointedSleepLinear = 0.3f;  // metres per second
constexpr float kJointedSleepAngular = 1.0f; // radians per second
// A ragdoll's joints need not hold as exactly as its contacts: fewer passes of the solver.
constexpr int kJointIterations = 6;

// A frame at the anchor whose column `along` is the joint's axis, both in world space.
btTransform anchorFrame(const Joint& j, int along) {
    const Transform& t = j.entity().transform();
    const glm::vec3 at(t.localToWorld() * glm::vec4(j.anchor, 1.0f));
    const float len = glm::length(j.axis);
    const glm::vec3 main = t.rotation() * (len > 0 ? j.axis / len : glm::vec3(1, 0, 0));
    const glm::vec3 other = std::abs(main.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 p = glm::normalize(glm::cross(main, other));
    const glm::vec3 q = glm::cross(main, p);
    // Right-handed either way: x = p, y = main x p, z = main; or x = main, y = p, z = main x p.
    const glm::vec3 x = along == 2 ? p : main, y = along == 2 ? q : p, z = along == 2 ? main : q;
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return btTransform(basis, toBt(at));
}

btTransform bodyPose(const BodyRec& b) {
    const Transform& t = b.entity().transform();
    return makeTransform(t.position(), t.rotation());
}

bool acts(const JointRec& j) { return j.a->inWorld && j.b->inWorld && (!j.a->kinematic || !j.b->kinematic); }

} // namespace

void PhysicsImpl::addJoint(Joint& j) {
    if (j.rec_) return;
    auto rec = std::make_unique<JointRec>();
    rec->joint = &j;
    j.rec_ = rec.get();
    joints.push_back(std::move(rec));
    jointsPending = true;
    ++unmade;
}

void PhysicsImpl::removeJoint(Joint& j) {
    JointRec* r = j.rec_;
    if (!r) return;
    if (r->constraint) {
        if (r->inWorld) dynamics->removeConstraint(r->constraint.get());
        std::erase(r->a->joints, r);
        std::erase(r->b->joints, r);
    } else {
        --unmade;
    }
    auto it = std::find_if(joints.begin(), joints.end(), [r](const auto& p) { return p.get() == r; });
    joints.erase(it); // its destructor unlinks the joint
}

void PhysicsImpl::makeJoints() {
    jointsPending = false;
    if (unmade == 0) return;
    for (auto& rp : joints) {
        JointRec& r = *rp;
        if (r.constraint) continue;
        Joint& j = *r.joint;
        Rigidbody* own = j.entity().get<Rigidbody>();
        Rigidbody* other = j.connectedBody.get();
        if (!own || !other || own == other || !own->rec_ || own->rec_->pending || !other->rec_ || other->rec_->pending)
            continue;
        r.a = own->rec_;
        r.b = other->rec_;
        const btTransform poseA = bodyPose(*r.a), poseB = bodyPose(*r.b);
        if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
            const btTransform frame = anchorFrame(j, 2);
            auto c = std::make_unique<btHingeConstraint>(*r.a->body, *r.b->body, poseA.inverse() * frame,
                                                         poseB.inverse() * frame, false);
            c->setLimit(glm::radians(hinge->minAngle), glm::radians(hinge->maxAngle));
            r.constraint = std::move(c);
        } else {
            auto* cone = static_cast<ConeTwistJoint*>(&j);
            const btTransform frame = anchorFrame(j, 0);
            auto c = std::make_unique<btConeTwistConstraint>(*r.a->body, *r.b->body, poseA.inverse() * frame,
                                                             poseB.inverse() * frame);
            const float swing = glm::radians(cone->swingLimit);
            c->setLimit(swing, swing, glm::radians(cone->twistLimit));
            r.constraint = std::move(c);
        }
        r.constraint->setOverrideNumSolverIterations(kJointIterations);
        r.a->joints.push_back(&r);
        r.b->joints.push_back(&r);
        --unmade;
        if (acts(r)) {
            dynamics->addConstraint(r.constraint.get(), true);
            r.inWorld = true;
        }
    }
}

void PhysicsImpl::jointsOut(BodyRec& b) {
    for (JointRec* r : b.joints)
        if (r->inWorld) {
            dynamics->removeConstraint(r->constraint.get());
            r->inWorld = false;
        }
}

void PhysicsImpl::jointsIn(BodyRec& b) {
    // A jointed part at rest still quivers a little where its limits and the ground meet, and
    // one part's quiver keeps the whole chain awake: it counts as rest up to these speeds.
    b.body->setSleepingThresholds(kJointedSleepLinear, kJointedSleepAngular);
    for (JointRec* r : b.joints)
        if (!r->inWorld && acts(*r)) {
            dynamics->addConstraint(r->constraint.get(), true);
            r->inWorld = true;
        }
}

void PhysicsImpl::unmakeJoints(BodyRec& b) {
    for (JointRec* r : b.joints) {
        if (r->inWorld) dynamics->removeConstraint(r->constraint.get());
        r->inWorld = false;
        std::erase(r->a == &b ? r->b->joints : r->a->joints, r);
        r->constraint.reset();
        r->a = r->b = nullptr;
        ++unmade;
    }
    b.joints.clear();
    jointsPending = true; // they are made again if their bodies come back
}

} // namespace engine::detail
