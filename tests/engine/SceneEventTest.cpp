// Scene events made in code: binding order, failing listeners and arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"

namespace enginetest_events {

// Every listener appends here, so one vector shows both who ran and in what order: an entry opens
// with the entity's name. It outlives each test's world, which is why SetUp has to clear it.
std::vector<std::string> journal;

class TestEventListener : public engine::Component {
public:
    void Ping() { journal.push_back(entity().name() + ".Ping"); }
    // Records its entry before throwing, so the journal proves the listener was reached even
    // though the call failed.
    void Fail() {
        journal.push_back(entity().name() + ".Fail");
        throw std::runtime_error("listener broke");
    }
    void Take(int n) { journal.push_back(entity().name() + ".Take " + std::to_string(n)); }
};
// The strings given to op are the names that bind takes, and they appear again after the type name
// in the log, as in "TestEventListener.Fail".
ENGINE_COMPONENT(TestEventListener) {
    t.op("Ping", &TestEventListener::Ping);
    t.op("Fail", &TestEventListener::Fail);
    t.op("Take", &TestEventListener::Take);
}

class TestEventOwner : public engine::Component {
public:
    engine::SceneEvent happened;
};
ENGINE_COMPONENT(TestEventOwner) { t.event("happened", &TestEventOwner::happened); }

class Events : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    engine::Entity& listener(const std::string& name) {
        engine::Entity& e = world.createEntity(name);
        e.add<TestEventListener>();
        return e;
    }
    engine::World world;
};

TEST_F(Events, ListenersRunInBindingOrderAndAFailingOneDoesNotStopTheNext) {
    engine::Entity& a = listener("A");
    engine::Entity& b = listener("B");
    auto& owner = world.createEntity("Owner").add<TestEventOwner>();
    auto& ev = owner.happened;
    ASSERT_TRUE(ev.bind(b, "TestEventListener", "Ping"));
    ASSERT_TRUE(ev.bind(a, "TestEventListener", "Fail"));
    // The 7 is kept with the binding: invoke() is called with no value, and the journal still
    // reads "A.Take 7".
    ASSERT_TRUE(ev.bind(a, "TestEventListener", "Take", 7));
    ASSERT_TRUE(ev.bind(b, "TestEventListener", "Ping"));
    ev.invoke();
    EXPECT_EQ(journal, (std::vector<std::string>{"B.Ping", "A.Fail", "A.Take 7", "B.Ping"}));
    EXPECT_EQ(world.log().count("Failure in TestEventListener.Fail on \"A\": listener broke"), 1u);
}

TEST_F(Events, AGoneListenerIsLoggedWithTheEventsOwnerAndTheRestStillRun) {
    engine::Entity& gone = listener("Gone");
    engine::Entity& stays = listener("Stays");
    engine::Entity& bare = world.createEntity("Bare");
    auto& owner = world.createEntity("Owner").add<TestEventOwner>();
    ASSERT_TRUE(owner.happened.bind(gone, "TestEventListener", "Ping"));
    ASSERT_TRUE(owner.happened.bind(stays, "TestEventListener", "Ping"));
    // bind refuses an entity without the component, so the binding to "Bare" has to be forged:
    // copy the good one to "Stays", then point the copy's target elsewhere.
    owner.happened.bindings.push_back(owner.happened.bindings.back());
    owner.happened.bindings.back().target = &bare;
    gone.destroy();
    world.frame(0.1);
    owner.happened.invoke();
    EXPECT_EQ(journal, (std::vector<std::string>{"Stays.Ping"}));
    EXPECT_TRUE(world.log().contains("Missing reference in TestEventOwner.TestEventListener.Ping on \"Owner\": the "
                                     "listener's entity was destroyed"));
    EXPECT_TRUE(world.log().contains("on \"Owner\": \"Bare\" has no TestEventListener"));
}

TEST_F(Events, BindRefusesUnknownTypesOperationsAndEntitiesWithoutTheComponent) {
    engine::Entity& a = listener("A");
    engine::Entity& bare = world.createEntity("Bare");
    engine::SceneEvent ev;
    EXPECT_FALSE(ev.bind(a, "NoSuchType", "Ping"));
    EXPECT_FALSE(ev.bind(a, "TestEventListener", "NoSuchOp"));
    EXPECT_FALSE(ev.bind(bare, "TestEventListener", "Ping"));
    // A refused bind must leave nothing half-made in the event.
    EXPECT_TRUE(ev.empty());
}

TEST_F(Events, AnArgumentOfTheWrongKindFailsThatListenerOnly) {
    engine::Entity& a = listener("A");
    engine::SceneEvent ev;
    // bind accepts an argument of the wrong kind, and the mismatch shows only at invoke. Of the
    // three bindings, "seven" fails, 2.0f is whole and arrives as 2, and 2.5f fails instead of
    // being cut to 2. One journal entry is therefore expected.
    ASSERT_TRUE(ev.bind(a, "TestEventListener", "Take", std::string("seven")));
    ASSERT_TRUE(ev.bind(a, "TestEventListener", "Take", 2.0f));
    ASSERT_TRUE(ev.bind(a, "TestEventListener", "Take", 2.5f));
    ev.invoke();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Take 2"}));
    EXPECT_TRUE(
        world.log().contains("Failure in TestEventListener.Take on \"A\": expected a whole number, got \"seven\""));
    EXPECT_TRUE(world.log().contains("Failure in TestEventListener.Take on \"A\": expected a whole number, got 2.5"));
}

} // namespace enginetest_events
