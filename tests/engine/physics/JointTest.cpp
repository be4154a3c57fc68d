// Joints between two bodies: they hold at the anchor, keep their limits under a blow, and go
// cleanly with either body, the joint itself or the world's scene.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/ConeTwistJoint.h"
#include "platform/engine/physics/HingeJoint.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"

namespace engine {
namespace {

constexpr double kStep = 0.02;

// A post held still and an arm hanging from its bottom, joined where they meet (y = 2).
struct Pair {
    World w;
    Entity& post = w.createEntity("Post");
    Entity& arm = w.createEntity("Arm");
    Rigidbody& postBody = post.add<Rigidbody>();
    Rigidbody& armBody = arm.add<Rigidbody>();
    Joint* joint = nullptr;
    glm::quat rest{1, 0, 0, 0}; // the arm's rotation in the post's frame, at rest
    const glm::vec3 anchor{0, 0.5f, 0};

    explicit Pair(bool hinge, float a = 0, float b = 0) {
        post.transform().setLocalPosition(glm::vec3(0, 2.5f, 0));
        post.add<BoxCollider>().size = {0.3f, 1.0f, 0.3f};
        postBody.isKinematic = true;
        arm.transform().setLocalPosition(glm::vec3(0, 1.5f, 0));
        arm.add<BoxCollider>().size = {0.2f, 1.0f, 0.2f};
        armBody.mass = 2;
        if (hinge) {
            auto& h = arm.add<HingeJoint>();
            h.axis = {1, 0, 0};
            h.minAngle = a;
            h.maxAngle = b;
            joint = &h;
        } else {
            auto& c = arm.add<ConeTwistJoint>();
            c.axis = {0, -1, 0};
            c.swingLimit = a;
            c.twistLimit = b;
            joint = &c;
        }
        joint->connectedBody = &postBody;
        joint->anchor = anchor;
        rest = relative();
        w.frame(kStep);
    }

    glm::quat relative() const { return glm::inverse(post.transform().rotation()) * arm.transform().rotation(); }
    // The turn since rest, in the post's frame.
    glm::quat turn() const { return relative() * glm::inverse(rest); }
    // Signed angle of the turn about a direction of the post's frame (its twist part), degrees.
    float about(glm::vec3 dir) const {
        glm::quat d = turn();
        if (d.w < 0) d = -d;
        return glm::degrees(2.0f * std::atan2(glm::dot(glm::vec3(d.x, d.y, d.z), dir), d.w));
    }
    // How far the arm's axis has swung from where it pointed at rest, degrees.
    float swing(glm::vec3 axisLocal) const {
        const glm::vec3 now = relative() * axisLocal, then = rest * axisLocal;
        return glm::degrees(std::acos(std::clamp(glm::dot(now, then), -1.0f, 1.0f)));
    }
    // Where the two bodies' copies of the anchor are apart.
    float gap() const {
        const glm::vec3 onArm(arm.transform().localToWorld() * glm::vec4(anchor, 1.0f));
        const glm::vec3 onPost(post.transform().localToWorld() * glm::vec4(0, -0.5f, 0, 1.0f));
        return glm::length(onArm - onPost);
    }
};

struct LimitCase {
    const char* name;
    bool hinge;
    float a, b;     // hinge: min and max angle; cone: swing and twist limit
    glm::vec3 spin; // angular velocity given to the arm, world axes (radians per second)
    float lo, hi;   // the measured angle's range it must keep to
    float reach;    // and the angle it must come near, so the blow did turn it
};

// Measured: a hinge's angle about x; a cone's swing of the arm's axis, or its twist about it.
float measure(const Pair& p, const LimitCase& c, bool twist) {
    if (c.hinge) return p.about({1, 0, 0});
    return twist ? p.about({0, -1, 0}) : p.swing({0, -1, 0});
}

class JointLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(JointLimits, AJointedPairKeepsItsLimitsAndStaysJoinedUnderABlow) {
    const LimitCase& c = GetParam();
    Pair p(c.hinge, c.a, c.b);
    p.w.physics().setGravity({0, 0, 0});
    ASSERT_TRUE(p.joint->inWorld());
    p.armBody.angularVelocity = c.spin;
    const bool twist = !c.hinge && std::abs(c.spin.y) > 0;
    float lo = 1e9f, hi = -1e9f, worstGap = 0, offAxis = 0;
    for (int i = 0; i < 150; ++i) {
        p.w.frame(kStep);
        const float m = measure(p, c, twist);
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        worstGap = std::max(worstGap, p.gap());
        if (c.hinge) offAxis = std::max(offAxis, p.swing({1, 0, 0}));
    }
    constexpr float kSlack = 4.0f; // degrees a limit gives under the blow
    EXPECT_GE(lo, c.lo - kSlack);
    EXPECT_LE(hi, c.hi + kSlack);
    EXPECT_GE(std::max(std::abs(lo), std::abs(hi)), c.reach - kSlack) << "the blow should have turned it";
    EXPECT_LT(worstGap, 0.03f) << "the anchor holds";
    EXPECT_LT(offAxis, 2.0f) << "a hinge turns about its axis only";
}

INSTANTIATE_TEST_SUITE_P(Physics, JointLimits,
                         ::testing::Values(
                             // Positive angles turn the arm about +x (its lower end towards -z).
                             LimitCase{"HingeForwardStopsAtItsMax", true, -20, 70, {12, 0, 0}, -20, 70, 70},
                             LimitCase{"HingeBackwardStopsAtItsMin", true, -20, 70, {-12, 0, 0}, -20, 70, 20},
                             LimitCase{"HingeIgnoresABlowAcrossItsAxis", true, -20, 70, {0, 0, 12}, -0.5f, 0.5f, 0},
                             LimitCase{"ConeSwingsNoFurtherThanItsCone", false, 35, 20, {10, 0, 6}, 0, 35, 35},
                             LimitCase{"ConeTwistsNoFurtherThanItsTwist", false, 35, 20, {0, 4, 0}, -20, 20, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Joints, ActOnlyWhileOneOfTheirBodiesIsSimulated) {
    Pair p(true, -45, 45);
    ASSERT_TRUE(p.joint->inWorld());
    p.armBody.isKinematic = true;
    p.w.frame(kStep);
    EXPECT_FALSE(p.joint->inWorld()) << "two kinematic bodies need no joint";
    p.armBody.isKinematic = false;
    for (int i = 0; i < 50; ++i) p.w.frame(kStep);
    EXPECT_TRUE(p.joint->inWorld());
    EXPECT_LT(p.gap(), 0.03f);
    EXPECT_NEAR(p.arm.transform().position().y, 1.5f, 0.03f) << "held up against gravity";
}

enum class Loss { ConnectedBodyDestroyed, OwnBodyRemoved, JointDestroyed, ConnectedEntityAway, SceneLoaded };

struct LossCase {
    const char* name;
    Loss loss;
    bool armFalls; // afterwards the arm falls free
};

class JointLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(JointLoss, GoesCleanlyAndLetsTheArmFall) {
    const LossCase& c = GetParam();
    Pair p(false, 30, 30);
    Entity& spare = p.w.createEntity("Spare"); // a body that outlives everything
    spare.add<Rigidbody>().useGravity = false;
    switch (c.loss) {
    case Loss::ConnectedBodyDestroyed: p.post.destroy(); break;
    case Loss::OwnBodyRemoved: p.w.destroyLater(p.armBody); break;
    case Loss::JointDestroyed: p.w.destroyLater(*p.joint); break;
    case Loss::ConnectedEntityAway: p.post.setActive(false); break;
    case Loss::SceneLoaded: p.w.physics().onSceneLoaded(); break;
    }
    for (int i = 0; i < 25; ++i) p.w.frame(kStep);
    const float y = p.arm.transform().position().y;
    if (c.armFalls) EXPECT_LT(y, 0.5f);
    else EXPECT_NEAR(y, 1.5f, 0.03f);
    if (c.loss == Loss::ConnectedEntityAway) {
        // Back again, it holds again where the two are now.
        p.post.transform().setLocalPosition(p.arm.transform().position() + glm::vec3(0, 1, 0));
        p.armBody.velocity = glm::vec3(0.0f);
        p.post.setActive(true);
        p.w.frame(kStep);
        EXPECT_TRUE(p.joint->inWorld());
        const float held = p.arm.transform().position().y;
        for (int i = 0; i < 25; ++i) p.w.frame(kStep);
        EXPECT_NEAR(p.arm.transform().position().y, held, 0.05f);
    }
    p.arm.destroy();
    p.w.frame(kStep);
    EXPECT_TRUE(spare.get<Rigidbody>()->inWorld());
}

INSTANTIATE_TEST_SUITE_P(Physics, JointLoss,
                         ::testing::Values(LossCase{"ConnectedBodyDestroyed", Loss::ConnectedBodyDestroyed, true},
                                           LossCase{"OwnBodyRemoved", Loss::OwnBodyRemoved, false},
                                           LossCase{"JointDestroyed", Loss::JointDestroyed, true},
                                           LossCase{"ConnectedEntityAway", Loss::ConnectedEntityAway, true},
                                           LossCase{"WorldRebuiltForAScene", Loss::SceneLoaded, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
