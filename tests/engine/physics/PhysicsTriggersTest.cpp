/*
 * Checks which trigger events the physics delivers, to whom and in what order, by having probe
 * components write each event into one static journal. A test places a trigger box and something
 * to overlap it, runs frames of one physics step each, and compares the journal with the lines it
 * expects, or just asks whether it is empty. The fixture offers a world and ready-made entities;
 * the table-driven tests build a fresh world per case and clear the journal themselves, because it
 * outlives both worlds and tests.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/World.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/CharacterController.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/SphereCollider.h"

namespace engine {

// Writes every trigger event it gets into one shared journal: "Zone enter Ball" is the Zone
// entity hearing that Ball's collider entered.
class TriggerProbe : public Component {
public:
    static std::vector<std::string> journal;
    bool deactivateOnEnter = false;

    void onTriggerEnter(Collider& other) override {
        note("enter", other);
        // The event is noted first, so the journal shows the enter ahead of whatever the
        // deactivation causes.
        if (deactivateOnEnter) entity().setActive(false);
    }
    void onTriggerStay(Collider& other) override { note("stay", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }

private:
    void note(const char* what, Collider& other) {
        journal.push_back(entity().name() + " " + what + " " + other.entity().name());
    }
};
std::vector<std::string> TriggerProbe::journal;

ENGINE_COMPONENT(TriggerProbe) {}

namespace {

using Journal = std::vector<std::string>;

class PhysicsTriggers : public ::testing::Test {
protected:
    void SetUp() override { TriggerProbe::journal.clear(); }

    // Stands at the origin, so by default it reaches from -1 to 1 on each axis.
    Entity& zone(glm::vec3 size = glm::vec3(2.0f), glm::vec3 euler = glm::vec3(0.0f)) {
        Entity& e = world.createEntity("Zone");
        e.transform().setLocalEuler(euler);
        auto& box = e.add<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        e.add<TriggerProbe>();
        return e;
    }
    // A sphere with a kinematic body unless told otherwise.
    Entity& ball(glm::vec3 at, float radius = 0.5f, bool body = true) {
        Entity& e = world.createEntity("Ball");
        e.transform().setLocalPosition(at);
        e.add<SphereCollider>().radius = radius;
        // Passing false leaves the ball without a body, so that the caller can add a dynamic one.
        if (body) e.add<Rigidbody>().isKinematic = true;
        e.add<TriggerProbe>();
        return e;
    }
    // One physics step per frame.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(0.02);
    }
    Journal take() {
        Journal j;
        // The swap also empties the shared journal, so the next call returns only what came after
        // this one.
        j.swap(TriggerProbe::journal);
        return j;
    }

    World world;
};

TEST_F(PhysicsTriggers, EnterStayExitReachBothSidesInOrder) {
    zone();
    Entity& b = ball({-3.2f, 0, 0});
    std::vector<Journal> perStep;
    for (int i = 0; i < 16; ++i) {
        // The ball's radius of 0.5 and the zone's half size of 1 make them touch while x is within
        // 1.5 of the centre. At index 4 x is -1.2, the enter; indices 5 to 10 are stays; at index
        // 11 x is 1.6, the exit.
        b.transform().setLocalPosition(b.transform().localPosition() +
                                       glm::vec3(0.4f, 0, 0)); // -2.8 ... 3.2; touching from -1.2 to 1.2
        step();
        perStep.push_back(take());
    }
    const Journal enter{"Zone enter Ball", "Ball enter Zone"}, stay{"Zone stay Ball", "Ball stay Zone"},
        exit{"Zone exit Ball", "Ball exit Zone"}, none;
    std::vector<Journal> expected{none, none, none, none, enter, stay, stay, stay,
                                  stay, stay, stay, exit, none,  none, none, none};
    EXPECT_EQ(perStep, expected);
}

TEST_F(PhysicsTriggers, RealShapesDecideNotBoundingBoxes) {
    // A box turned 45 degrees has a bounding box far larger than itself. Each mover runs parallel
    // to one of its faces, 0.56 away, through that bounding box: it never touches the box, while
    // the same run past the unturned box cuts its corner.
    enum class Mover { Sphere, Box, Capsule };
    struct Case {
        Mover mover;
        float yaw;
        bool touches;
    };
    // The path x + z = 2.2 passes 2.2 / 1.414 = 1.56 from the centre, and a face of the turned box
    // is 1 away, which leaves the 0.56. The unturned box has a corner at (1, 1), only 0.14 from
    // the path, so a mover reaching 0.2 touches it.
    const Case cases[] = {{Mover::Sphere, 45, false}, {Mover::Sphere, 0, true},    {Mover::Box, 45, false},
                          {Mover::Box, 0, true},      {Mover::Capsule, 45, false}, {Mover::Capsule, 0, true}};
    for (const Case& c : cases) {
        World w;
        Entity& z = w.createEntity("Zone");
        z.transform().setLocalEuler({0, c.yaw, 0});
        auto& box = z.add<BoxCollider>();
        box.size = glm::vec3(2.0f);
        box.isTrigger = true;
        z.add<TriggerProbe>();
        Entity& b = w.createEntity("Mover");
        if (c.mover == Mover::Sphere) b.add<SphereCollider>().radius = 0.2f;
        if (c.mover == Mover::Box) b.add<BoxCollider>().size = glm::vec3(0.4f);
        if (c.mover == Mover::Capsule) {
            auto& cap = b.add<CapsuleCollider>();
            cap.radius = 0.2f;
            cap.height = 3.0f; // standing up through the zone
        }
        b.add<Rigidbody>().isKinematic = true;
        // The journal is shared by all the cases, so lines from the previous mover would count as
        // a touch for this one.
        TriggerProbe::journal.clear();
        // Steps of 0.05 are fine enough to put a mover beside the corner, near (1.1, 1.1), instead
        // of jumping past it.
        for (float t = 0.3f; t <= 1.9f; t += 0.05f) {
            b.transform().setLocalPosition({2.2f - t, 0, t}); // on the line x + z = 2.2
            w.frame(0.02);
        }
        EXPECT_EQ(!TriggerProbe::journal.empty(), c.touches) << "mover " << int(c.mover) << " yaw " << c.yaw;
    }
}

TEST_F(PhysicsTriggers, ContactsNeedABodyOrAControllerOnOneSide) {
    struct Case {
        const char* name;
        bool body, kinematic, controller, ignored;
        bool expectEnter;
    };
    // Only the zone carries a probe here, so a contact shows as the single line "Zone enter Ball"
    // whatever kind of collider the other side has.
    const Case cases[] = {
        {"static collider", false, false, false, false, false},
        {"kinematic body", true, true, false, false, true},
        {"dynamic body", true, false, false, false, true},
        {"character controller", false, false, true, false, true},
        {"ignored pair", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        World w;
        w.physics().setGravity(glm::vec3(0.0f)); // the dynamic body stays put
        Entity& z = w.createEntity("Zone");
        auto& box = z.add<BoxCollider>();
        box.size = glm::vec3(2.0f);
        box.isTrigger = true;
        z.add<TriggerProbe>();
        Entity& other = w.createEntity("Ball");
        // A controller is itself a collider, so one pointer serves both kinds when the pair is to
        // be ignored.
        Collider* col = nullptr;
        if (c.controller) col = &other.add<CharacterController>();
        else col = &other.add<SphereCollider>();
        if (c.body) other.add<Rigidbody>().isKinematic = c.kinematic;
        // The pair is excluded before the first step; the two already overlap, so that step would
        // otherwise report the enter.
        if (c.ignored) w.physics().ignoreCollision(box, *col);
        TriggerProbe::journal.clear();
        w.frame(0.02);
        EXPECT_EQ(TriggerProbe::journal == Journal{"Zone enter Ball"}, c.expectEnter) << c.name;
    }
}

TEST_F(PhysicsTriggers, LeavingTheWorldInsideDeliversExits) {
    struct Case {
        const char* name;
        void (*leave)(Entity& zone, Entity& ball);
        Journal expected;
    };
    // A side that is deactivated or disabled still hears its own exit, unlike one that is being
    // destroyed. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer.
    const Case cases[] = {
        {"ball deactivated", [](Entity&, Entity& b) { b.setActive(false); }, {"Zone exit Ball", "Ball exit Zone"}},
        {"ball collider disabled",
         [](Entity&, Entity& b) { b.get<SphereCollider>()->setEnabled(false); },
         {"Zone exit Ball", "Ball exit Zone"}},
        // Destruction waits for the end of the frame; the ball, being destroyed, hears nothing.
        {"ball destroyed", [](Entity&, Entity& b) { b.destroy(); }, {"Zone stay Ball", "Zone exit Ball"}},
        {"zone deactivated", [](Entity& z, Entity&) { z.setActive(false); }, {"Zone exit Ball", "Ball exit Zone"}},
        {"zone's parent deactivated",
         [](Entity& z, Entity&) {
             // The zone itself is not switched off: it drops out only because its new parent does,
             // and that has to count as leaving too.
             Entity& p = z.world().createEntity("Parent");
             z.setParent(&p, true);
             p.setActive(false);
         },
         {"Zone exit Ball", "Ball exit Zone"}},
    };
    for (const Case& c : cases) {
        World w;
        Entity& z = w.createEntity("Zone");
        auto& box = z.add<BoxCollider>();
        box.size = glm::vec3(2.0f);
        box.isTrigger = true;
        z.add<TriggerProbe>();
        Entity& b = w.createEntity("Ball");
        b.add<SphereCollider>();
        b.add<Rigidbody>().isKinematic = true;
        b.add<TriggerProbe>();
        // Makes the contact that each case then breaks; its enter lines are cleared away so that
        // only the leaving is compared.
        w.frame(0.02);
        TriggerProbe::journal.clear();
        c.leave(z, b);
        w.frame(0.02); // a destroyed ball goes at the end of this frame
        // A second frame gives the destroyed ball's exit time to arrive, and for the other cases
        // shows that the exits are not repeated.
        w.frame(0.02);
        EXPECT_EQ(TriggerProbe::journal, c.expected) << c.name;
    }
}

TEST_F(PhysicsTriggers, ComingBackEntersAgain) {
    zone();
    Entity& b = ball({0, 0, 0});
    step();
    b.setActive(false);
    // Two steps, so that a second exit for the absent ball would show up in the journal.
    step(2);
    b.setActive(true);
    // The earlier contact ended with the exit, so the overlap counts as new and gives an enter,
    // not a stay.
    step();
    EXPECT_EQ(take(),
              (Journal{"Zone enter Ball", "Ball enter Zone", "Zone exit Ball", "Ball exit Zone", "Zone enter Ball",
                       "Ball enter Zone"}));
}

TEST_F(PhysicsTriggers, ATriggerThatHidesItselfOnEnterGetsItsExitAndTheOtherSideNothing) {
    // The zone switches itself off while its own enter is being delivered, before the ball has
    // been told. The ball's enter is then dropped, and having heard no enter it gets no exit
    // either.
    zone().get<TriggerProbe>()->deactivateOnEnter = true;
    ball({0, 0, 0});
    step(3);
    EXPECT_EQ(take(), (Journal{"Zone enter Ball", "Zone exit Ball"}));
}

TEST_F(PhysicsTriggers, TriggersFollowTheirEntityAndSeeSleepingBodies) {
    // A dynamic ball comes to rest on a floor and falls asleep; the zone then moves onto it.
    Entity& floor = world.createEntity("Floor");
    // Puts the floor's top at y 0, so a ball of radius 0.5 with its centre at 0.5 starts out
    // resting on it.
    floor.transform().setLocalPosition({0, -0.5f, 0});
    floor.add<BoxCollider>().size = {20, 1, 20};
    Entity& b = ball({0, 0.5f, 0}, 0.5f, false);
    b.add<Rigidbody>();
    Entity& z = zone();
    // The zone is created at the origin, over the ball, so it has to be moved away before the
    // first step or the enter would come too early.
    z.transform().setLocalPosition({6, 0.5f, 0});
    step(150);
    ASSERT_TRUE(b.get<Rigidbody>()->isSleeping());
    // The zone overlaps the floor all this time, but neither has a body, so that pair gives no
    // events.
    ASSERT_TRUE(take().empty());
    // Only the zone is written to. It now reaches from -0.5 to 1.5 on x and covers the ball, which
    // is still asleep and has not moved.
    z.transform().setLocalPosition({0.5f, 0.5f, 0});
    step();
    EXPECT_EQ(take(), (Journal{"Zone enter Ball", "Ball enter Zone"}));
}

TEST_F(PhysicsTriggers, DirectDeliveryReachesBothSidesAndChangesNoTracking) {
    Entity& z = zone();
    Entity& b = ball({10, 0, 0}); // far away
    // Calls the delivery by hand, the trigger first and the collider that met it second; both
    // probes hear it although the two are nowhere near each other.
    world.physics().deliverTrigger(TriggerPhase::Enter, *z.get<BoxCollider>(), *b.get<SphereCollider>());
    world.physics().deliverTrigger(TriggerPhase::Stay, *z.get<BoxCollider>(), *b.get<SphereCollider>());
    EXPECT_EQ(take(), (Journal{"Zone enter Ball", "Ball enter Zone", "Zone stay Ball", "Ball stay Zone"}));
    // Had the delivered enter been recorded as a contact, these steps would find the pair apart
    // and send exits.
    step(3); // no contact was made, so none is lost
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTriggers, ManyContactsComeInCreationOrder) {
    // Two zones and two balls overlapping all round: trigger by creation, then the other.
    for (int i = 0; i < 2; ++i) {
        Entity& z = world.createEntity(fmt::format("Zone{}", i));
        auto& box = z.add<BoxCollider>();
        box.size = glm::vec3(4.0f);
        box.isTrigger = true;
        z.add<TriggerProbe>();
    }
    for (int i = 0; i < 2; ++i) {
        Entity& b = world.createEntity(fmt::format("Ball{}", i));
        // The balls carry no probe, so the journal holds the zones' side alone. All four contacts
        // begin in the same step, which makes their order depend on how the physics sorts them and
        // not on when they started.
        b.add<SphereCollider>();
        b.add<Rigidbody>().isKinematic = true;
    }
    step();
    EXPECT_EQ(take(), (Journal{"Zone0 enter Ball0", "Zone0 enter Ball1", "Zone1 enter Ball0", "Zone1 enter Ball1"}));
}

} // namespace
} // namespace engine
