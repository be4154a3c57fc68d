#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "tests/support/TempDir.h"

namespace engine {

class SceneTriggerCount : public Component {
public:
    int enters = 0, exits = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
    void onTriggerExit(Collider&) override { ++exits; }
};
ENGINE_COMPONENT(SceneTriggerCount) {}

namespace {

// A yard: a floor, a zone, and crates dropped through the zone onto the floor, all from a scene
// file, so the fields come in through the registry as a designer writes them.
const char* kYard = R"({
  "entities": [
    { "name": "Floor", "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "fields": { "size": [20, 1, 20] } } ] },
    { "name": "Zone", "position": [0, 2.5, 0],
      "components": [ { "type": "BoxCollider", "fields": { "size": [4, 1, 4], "isTrigger": true } },
                      { "type": "SceneTriggerCount" } ] },
    { "name": "Crate", "count": 4, "position": [0.2, 4, 0.1], "rotation": [10, 20, 30],
      "components": [ { "type": "BoxCollider", "fields": { "size": [0.8, 0.8, 0.8] } },
                      { "type": "Rigidbody", "fields": { "mass": 2, "angularDrag": 0.1 } } ],
      "children": [ { "name": "Knob", "position": [0, 0.6, 0],
                      "components": [ { "type": "SphereCollider", "fields": { "radius": 0.2, "center": [0, 0.05, 0] } } ] } ] },
    { "name": "Pole", "position": [3, 1, 0],
      "components": [ { "type": "CapsuleCollider", "fields": { "radius": 0.3, "height": 2, "direction": 1 } } ] }
  ]
})";

class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "manifest.json") << R"({ "startup": "Yard", "scenes": { "Yard": "yard.json" } })";
        std::ofstream(dir / "yard.json") << kYard;
    }

    WorldOptions options() const {
        WorldOptions o;
        o.scenesDir = dir;
        return o;
    }

    // Loads the yard and plays it; the crates' poses each frame, and the zone's counts.
    std::vector<float> play(World& w) {
        w.loadScene("Yard");
        std::vector<float> poses;
        for (int f = 0; f < 150; ++f) {
            w.frame(0.02);
            for (auto* rb : w.findComponents<Rigidbody>()) {
                const Transform& t = rb->entity().transform();
                poses.insert(poses.end(),
                             {t.localPosition().x, t.localPosition().y, t.localPosition().z, t.localRotation().w});
            }
        }
        auto* zone = w.findComponent<SceneTriggerCount>();
        poses.push_back(float(zone ? zone->enters : -1));
        poses.push_back(float(zone ? zone->exits : -1));
        return poses;
    }

    testsupport::TempDir tmp{"fps-physics-scene"};
    std::filesystem::path dir = tmp.path();
};

TEST_F(PhysicsScene, ASceneLoadGivesTheSameRunEveryTime) {
    World w(options());
    std::vector<float> first = play(w);
    ASSERT_EQ(w.sceneName(), "Yard");
    // Four crates fell through the zone and came to rest on the floor; their knobs, children with
    // colliders of their own, are part of their bodies, and each collider enters and leaves.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2], 8.0f);
    EXPECT_EQ(first[first.size() - 1], 8.0f);
    for (auto* rb : w.findComponents<Rigidbody>()) {
        EXPECT_LT(rb->entity().transform().localPosition().y, 1.2f);
        EXPECT_GT(rb->entity().transform().localPosition().y, 0.3f);
        EXPECT_EQ(rb->entity().child("Knob")->get<Collider>()->attachedRigidbody(), rb);
    }
    EXPECT_EQ(play(w), first) << "a reload in the same world";
    World other(options());
    EXPECT_EQ(play(other), first) << "another world";
}

} // namespace
} // namespace engine
