// Joints written in scene files: what a joint cannot work without, or a limit it cannot keep, is
// an error naming the file, the JSON location and the entity, and the scene is refused.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace engine {
namespace {

// A post with a body, a lamp without one, and an arm whose joint components are `arm`.
std::string scene(const std::string& arm) {
    // The text of `arm` follows the BoxCollider and its comma, so it must be one or more component
    // objects parted by commas, with no comma at its end; an empty string would leave broken JSON.
    // The BoxCollider is component 0, so the first object in `arm` is component 1.
    return R"({"entities": [
        {"name": "Post", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
        {"name": "Lamp", "components": [{"type": "BoxCollider"}]},
        {"name": "Rig", "children": [{"name": "Arm", "components": [{"type": "BoxCollider"}, )" +
        arm + "]}]}]}";
}

// The Rigidbody goes first, which makes the joint component 2 of the arm, where kJoint points.
// `fields` is the inside of a JSON object, without its braces, and may hold several fields.
std::string hinge(const std::string& fields) {
    return R"({"type": "Rigidbody"}, {"type": "HingeJoint", "fields": {)" + fields + "}}";
}
// Same order as hinge(), so kJoint and kFields hold for both kinds of joint.
std::string cone(const std::string& fields) {
    return R"({"type": "Rigidbody"}, {"type": "ConeTwistJoint", "fields": {)" + fields + "}}";
}

struct BadJoint {
    // Becomes the end of the test's name, so it must be unique here and made of letters and
    // digits.
    const char* name;
    std::string text;
    std::string location; // "" when the scene is fine
    std::string reason;   // a part of it
};

// Counted from scene(): Rig is entity 2 after Post and Lamp, Arm its child 0, and the joint
// component 2 after the BoxCollider and the Rigidbody. Reordering any of these moves the path.
const std::string kJoint = "/entities/2/children/0/components/2";
// Built from kJoint, so it must stay below it: namespace objects in one file are initialised in
// the order they are defined.
const std::string kFields = kJoint + "/fields/";

class JointFields : public ::testing::TestWithParam<BadJoint> {};

// Only parses text; no world is built. An empty location asks for a definition without errors, any
// other for no definition and one matching error.
TEST_P(JointFields, AreCheckedAsTheSceneIsRead) {
    const BadJoint& c = GetParam();
    Log log;
    SceneLibrary lib(log);
    // Without the manifest the cases would say nothing about joints, so a failure ends the test
    // here.
    ASSERT_TRUE(lib.loadManifest(std::filesystem::path(FPS_SOURCE_DIR) / "tests/engine/data"));
    // The text comes from memory; "joints.json" is just the file name its errors have to carry.
    SceneRead r = lib.parse(c.text, "joints.json", "Joints");
    if (c.location.empty()) {
        EXPECT_NE(r.def, nullptr);
        // Reports each error, so a scene that gives a definition and still complains fails too.
        for (auto& e : r.errors) ADD_FAILURE() << e.text();
        return;
    }
    // Does not stop the test, so the errors below are still gathered for the message.
    EXPECT_EQ(r.def, nullptr) << "refused";
    std::string all;
    bool found = false;
    for (auto& e : r.errors) {
        all += "\n  " + e.text();
        // File, location and reason must match in one and the same error. The location is compared
        // whole, the reason as a substring, and further errors do no harm.
        found |= e.file == "joints.json" && e.location == c.location && e.reason.find(c.reason) != std::string::npos;
    }
    EXPECT_TRUE(found) << "wanted " << c.location << ": " << c.reason << "\ngot:" << all;
}

// A fault in a written field is expected at that field, one in a missing field at the joint:
// minAngle 50 with maxAngle 10 points to maxAngle, while minAngle 95 alone meets the default 90
// and points to kJoint. The template cases have no entities, so templates are checked even when
// nothing uses them.
INSTANTIATE_TEST_SUITE_P(
    Physics, JointFields,
    ::testing::Values(
        BadJoint{"AWellMadeHinge", scene(hinge(R"("connectedBody": "Post", "minAngle": -10, "maxAngle": 120)")), "",
                 ""},
        BadJoint{"AWellMadeConeTwist", scene(cone(R"("connectedBody": "Post", "swingLimit": 80, "twistLimit": 0)")), "",
                 ""},
        BadJoint{"NoBodyOnItsEntity",
                 scene(R"({"type": "HingeJoint", "fields": {"connectedBody": "Post"}}, {"type": "AudioSource"})"),
                 "/entities/2/children/0/components/1", "HingeJoint on \"Rig/Arm\" needs a Rigidbody on its entity"},
        BadJoint{"NoConnectedBody", scene(hinge(R"("minAngle": 0)")), kJoint,
                 "HingeJoint on \"Rig/Arm\" has no connectedBody"},
        BadJoint{"ConnectedBodyNull", scene(cone(R"("connectedBody": null)")), kFields + "connectedBody",
                 "ConeTwistJoint on \"Rig/Arm\" has no connectedBody"},
        BadJoint{"ConnectedBodyNowhere", scene(cone(R"("connectedBody": "Rig/Nope")")), kFields + "connectedBody",
                 "no entity at \"Rig/Nope\""},
        BadJoint{"ConnectedEntityWithoutABody", scene(hinge(R"("connectedBody": "Lamp")")), kFields + "connectedBody",
                 "\"Lamp\" has no component of the field's type"},
        BadJoint{"ConnectedBodyNotAPath", scene(hinge(R"("connectedBody": 3)")), kFields + "connectedBody",
                 "expected an entity path"},
        BadJoint{"HingeLimitsReversed", scene(hinge(R"("connectedBody": "Post", "minAngle": 50, "maxAngle": 10)")),
                 kFields + "maxAngle", "HingeJoint.maxAngle on \"Rig/Arm\": minAngle (50) is above maxAngle (10)"},
        BadJoint{"HingeMinBelowItsDefaultMax", scene(hinge(R"("connectedBody": "Post", "minAngle": 95)")), kJoint,
                 "minAngle (95) is above maxAngle (90)"},
        BadJoint{"HingeLimitPastAHalfTurn", scene(hinge(R"("connectedBody": "Post", "minAngle": -200)")),
                 kFields + "minAngle", "angles from -180 to 180 degrees"},
        BadJoint{"ConeSwingNegative", scene(cone(R"("connectedBody": "Post", "swingLimit": -5)")),
                 kFields + "swingLimit", "the swing limit is an angle from 0 to 170 degrees"},
        BadJoint{"ConeTwistTooWide", scene(cone(R"("connectedBody": "Post", "twistLimit": 175)")),
                 kFields + "twistLimit", "the twist limit is an angle from 0 to 170 degrees"},
        BadJoint{"ZeroAxis", scene(hinge(R"("connectedBody": "Post", "axis": [0, 0, 0])")), kFields + "axis",
                 "the axis cannot be zero"},
        BadJoint{"LimitGivenText", scene(hinge(R"("connectedBody": "Post", "maxAngle": "wide")")), kFields + "maxAngle",
                 "expected a number"},
        BadJoint{"InATemplateWithoutItsBody",
                 R"({"entities": [], "templates": {"Doll": {"name": "Doll", "components": [{"type": "Rigidbody"}],
                     "children": [{"name": "Leg", "components": [{"type": "ConeTwistJoint", "fields": {"connectedBody": "."}}]}]}}})",
                 "/templates/Doll/children/0/components/0", "ConeTwistJoint on \"Doll/Leg\" needs a Rigidbody"},
        BadJoint{"InATemplateToANamesakeThatIsNotThere",
                 R"({"entities": [], "templates": {"Doll": {"name": "Doll", "components": [{"type": "Rigidbody"}],
                     "children": [{"name": "Leg", "components": [{"type": "Rigidbody"}, {"type": "HingeJoint", "fields": {"connectedBody": "./Hips"}}]}]}}})",
                 "/templates/Doll/children/0/components/1/fields/connectedBody",
                 "no entity at \"./Hips\" in its template"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
