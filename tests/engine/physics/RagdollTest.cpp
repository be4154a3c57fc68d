// The game's ragdoll soldier: alive its parts are kinematic and their joints idle; shot dead it
// falls as one body of jointed parts, pushed by the blow, and comes to rest asleep.
#include <algorithm>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "combat/CharacterDamage.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Joint.h"
#include "platform/engine/physics/Rigidbody.h"

namespace {

// Spawns the soldier above a floor, lets it stand, kills it in one of four ways and steps the
// world until its bodies sleep. Corpse keeps the world together with each joint's rest anchor as
// seen from the connected body, and worstGap compares these with the present poses, so a joint
// pulled apart shows as a distance. The hips' place has to be read before the damage is dealt,
// since the fall is measured from it. Frames last 0.02 s, so 50 of them make a second.
constexpr double kStep = 0.02;
const glm::vec3 kAttacker(0, 1.5f, 10); // in front of the soldier, who faces +z

void gatherJoints(engine::Entity& e, std::vector<engine::Joint*>& out) {
    for (engine::Joint* j : e.getAll<engine::Joint>()) out.push_back(j);
    for (const auto& c : e.children()) gatherJoints(*c, out);
}

// The fourth component of 1 makes this a point, so the entity's translation applies as well as its
// rotation and scale.
glm::vec3 at(const engine::Entity& e, glm::vec3 local) {
    return glm::vec3(e.transform().localToWorld() * glm::vec4(local, 1.0f));
}

// joints and held run in parallel: entry i of one belongs to entry i of the other.
struct Corpse {
    engine::World w{options()};
    engine::Entity* soldier = nullptr;
    game::CharacterDamage* damage = nullptr;
    std::vector<engine::Joint*> joints;
    std::vector<glm::vec3> held; // each joint's anchor in its connected body's space, at rest

    static engine::WorldOptions options() {
        engine::WorldOptions o;
        o.scenesDir = FPS_SOURCE_DIR "/scenes";
        return o;
    }

    Corpse() {
        engine::Entity& floor = w.createEntity("Floor");
        floor.transform().setLocalPosition(glm::vec3(0, -0.5f, 0));
        floor.add<engine::BoxCollider>().size = {40, 1, 40};
        soldier = w.spawn(w.findTemplate("SoldierRagdoll"), {0, 0, 0});
        damage = soldier->get<game::CharacterDamage>();
        gatherJoints(*soldier, joints);
        for (engine::Joint* j : joints) {
            const engine::Entity& other = j->connectedBody->entity();
            // Example without rotation: a body at (0, 1, 0) and an anchor at world (0, 1.3, 0)
            // give (0, 0.3, 0). Once the body lies at (2, 0.5, 0), the anchor belongs at (2, 0.8,
            // 0).
            held.push_back(glm::vec3(glm::inverse(other.transform().localToWorld()) *
                                     glm::vec4(at(j->entity(), j->anchor), 1.0f)));
        }
        // Runs after the anchors are stored, so held describes the pose as spawned.
        w.frame(kStep);
    }

    // Walks child names from below the soldier: "Hips/Chest" looks up "Hips", then "Chest" from
    // index 5. A name that is not found ends the walk and gives null.
    engine::Rigidbody* part(const char* path) {
        engine::Entity* e = soldier;
        std::string p = path;
        for (std::size_t s = 0; e && s != std::string::npos;) {
            const std::size_t next = p.find('/', s);
            e = e->child(p.substr(s, next == std::string::npos ? next : next - s));
            s = next == std::string::npos ? next : next + 1;
        }
        return e ? e->get<engine::Rigidbody>() : nullptr;
    }

    // How far apart the two sides of the worst joint are.
    float worstGap() const {
        // Without joints the result would stay 0 and look perfect, which is why the test first
        // asserts that there are ten.
        float worst = 0;
        for (std::size_t i = 0; i < joints.size(); ++i)
            worst = std::max(worst,
                             glm::length(at(joints[i]->entity(), joints[i]->anchor) -
                                         at(joints[i]->connectedBody->entity(), held[i])));
        return worst;
    }
};

struct DeathCase {
    const char* name;
    const char* hit; // the part the shot hits, if any
    bool explosion;
};

class RagdollDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(RagdollDeath, FallsJoinedAlongTheBlowAndSleeps) {
    const DeathCase& c = GetParam();
    Corpse r;
    ASSERT_EQ(r.damage->bodies.size(), 11u) << "hips, chest, head, upper and lower arms and legs";
    ASSERT_EQ(r.joints.size(), 10u);
    for (engine::Joint* j : r.joints) EXPECT_FALSE(j->inWorld()) << "alive, the parts are kinematic";
    for (int i = 0; i < 30; ++i) r.w.frame(kStep);
    EXPECT_LT(r.worstGap(), 1e-4f) << "standing, the parts keep their places";

    const glm::vec3 hips0 = r.part("Hips")->entity().transform().position();
    // Damage equal to the hit points left is what kills. The blow points to -z, away from the
    // attacker at z = 10.
    r.damage->ApplyDamage(r.damage->hitPoints, {0, 0, -1}, kAttacker, nullptr, true, c.explosion,
                          c.hit ? r.part(c.hit) : nullptr, 2);
    float gap = 0;
    bool acting = false;
    int frames = 0;
    auto asleep = [&] {
        return std::all_of(r.damage->bodies.begin(), r.damage->bodies.end(),
                           [](const auto& b) { return b->isSleeping(); });
    };
    // Sleep in the first 50 frames does not end the loop. A ragdoll that stays awake stops it at
    // 600 frames, 12 seconds.
    for (; frames < 600 && !(frames > 50 && asleep()); ++frames) {
        r.w.frame(kStep);
        gap = std::max(gap, r.worstGap());
        // Stays true once all ten joints were in the world in the same frame.
        acting |= std::all_of(r.joints.begin(), r.joints.end(), [](auto* j) { return j->inWorld(); });
    }
    EXPECT_TRUE(acting) << "dead, every joint holds";
    EXPECT_LT(gap, 0.1f) << "the parts stay joined, even as a blast tears at them";
    EXPECT_LT(r.worstGap(), 0.02f) << "and lie joined";
    EXPECT_TRUE(asleep()) << "at rest after " << frames << " frames";
    EXPECT_LT(frames, 300) << "and soon";
    const glm::vec3 hips = r.part("Hips")->entity().transform().position();
    EXPECT_LT(hips.y, 0.45f) << "lying on the floor";
    EXPECT_GT(hips.y, 0.05f) << "not through it";
    // Shot from the front or blown away from the attacker: it ends up further back.
    EXPECT_LT(hips.z, hips0.z - 0.1f);
    for (const auto& b : r.damage->bodies)
        EXPECT_GT(b->entity().transform().position().y, 0.0f) << b->entity().name() << " above the floor";
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollDeath,
                         ::testing::Values(DeathCase{"ShotInTheChest", "Hips/Chest", false},
                                           DeathCase{"ShotInTheHead", "Hips/Chest/Head", false},
                                           DeathCase{"ShotInAnArm", "Hips/Chest/LeftUpperArm/LeftLowerArm", false},
                                           DeathCase{"BlownUp", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
