// Weak references, missing references caught at the boundary of the work that made them, and
// class-wide instance slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/SceneEvent.h"
#include "platform/engine/World.h"

namespace enginetest_refs {

// The object the references point at. Each one puts itself in the class-wide slot when it is
// created, so a later object replaces an earlier one there, and pokes shows which object a call
// really reached.
class TestRefTarget : public engine::Component {
public:
    static engine::InstanceSlot<TestRefTarget> instance;
    int pokes = 0;
    void onCreate() override { instance.set(this); }
    void Poke() { ++pokes; }
};
engine::InstanceSlot<TestRefTarget> TestRefTarget::instance;
ENGINE_COMPONENT(TestRefTarget) {
    // Registering the slot lets the type registry reach the same object by type name; the
    // InstanceSlot test compares both ways of looking it up.
    t.slot(TestRefTarget::instance);
    t.op("Poke", &TestRefTarget::Poke);
}

// Reads through `target` from whichever hook or deferred work the test picks.
class TestRefUser : public engine::Component {
public:
    engine::Ref<TestRefTarget> target;
    std::string when; // the hook that reads
    int reached = 0;  // statements after the read that ran

    void onCreate() override { readIf("onCreate"); }
    void onStart() override { readIf("onStart"); }
    void onUpdate() override { readIf("onUpdate"); }
    void onLateUpdate() override { readIf("onLateUpdate"); }
    void Read() { read(); }
    // The read comes after the first suspension, so the exception leaves a resumed sequence in a
    // later frame and not the startSequence call itself.
    engine::Sequence reading() {
        co_await nextFrame();
        read();
    }

private:
    // The values "delayed", "byName", "event" and "sequence" match no hook, so in those cases the
    // hooks stay quiet and only the work started by the test reads.
    void readIf(const char* hook) {
        if (when == hook) read();
    }
    // Going through a gone target throws at the arrow, before the counter moves, so reached stays
    // 0 exactly when the work stopped at the read.
    void read() {
        target->Poke();
        ++reached;
    }
};
ENGINE_COMPONENT(TestRefUser) { t.op("Read", &TestRefUser::Read); }

// Sits on an entity of its own and counts its hooks, which shows whether other components still
// get their turn in a frame where one fails.
class TestRefCounter : public engine::Component {
public:
    int updates = 0, lateUpdates = 0;
    void onUpdate() override { ++updates; }
    void onLateUpdate() override { ++lateUpdates; }
};
ENGINE_COMPONENT(TestRefCounter) {}

TEST(Ref, IsGoneAfterItsTargetIsDestroyedAndAReusedSlotDoesNotReviveIt) {
    engine::World world;
    engine::Entity& a = world.createEntity("A");
    auto& target = a.add<TestRefTarget>();
    engine::Ref<engine::Entity> toEntity(&a);
    engine::Ref<TestRefTarget> toComponent(&target);
    engine::Ref<engine::Entity> never;
    // The slot numbers are noted while both objects are alive, because after the frame that
    // carries out the destroy neither may be touched.
    const auto entitySlot = a.handleIndex(), componentSlot = target.handleIndex();
    EXPECT_EQ(toEntity.get(), &a);
    EXPECT_EQ(toComponent.get(), &target);
    EXPECT_FALSE(never.assigned());

    a.destroy();
    EXPECT_TRUE(toEntity) << "destroy waits for the end of the frame";
    world.frame(0.1);
    EXPECT_FALSE(toEntity);
    EXPECT_FALSE(toComponent);
    // assigned() still tells a reference whose target is gone from one that was not set, although
    // both give no object.
    EXPECT_TRUE(toComponent.assigned());

    // New objects take the freed slots back; the old references must stay gone.
    std::vector<engine::Entity*> fresh;
    bool reused = false;
    for (int i = 0; i < 8 && !reused; ++i) {
        engine::Entity& e = world.createEntity("B" + std::to_string(i));
        auto& c = e.add<TestRefTarget>();
        // All four pairings count as reuse, so the test does not depend on whether entities and
        // components take each other's slots. The loop stops at the first match, or after eight
        // tries.
        reused = e.handleIndex() == entitySlot || c.handleIndex() == entitySlot || e.handleIndex() == componentSlot ||
            c.handleIndex() == componentSlot;
        fresh.push_back(&e);
    }
    ASSERT_TRUE(reused) << "the freed slots were not handed out again";
    EXPECT_EQ(toEntity.get(), nullptr);
    EXPECT_EQ(toComponent.get(), nullptr);
    // A reference made now finds the newest entity, while the ones made before the destroy stay
    // empty.
    EXPECT_EQ(engine::Ref<engine::Entity>(fresh.back()).get(), fresh.back());
}

TEST(Ref, ReferencesMadeBeforeTheTableGrewStillFindTheirObjects) {
    engine::World world;
    // Enough objects for several new chunks of the table, whatever it held before.
    constexpr int kCount = 3 * 4096 + 17;
    std::vector<engine::Entity*> made;
    std::vector<engine::Ref<engine::Entity>> refs;
    for (int i = 0; i < kCount; ++i) {
        made.push_back(&world.createEntity("E" + std::to_string(i)));
        refs.emplace_back(made.back());
    }
    // Every even index is destroyed, so afterwards refs[0] must be empty and refs[1] must still
    // give made[1]. The pointers in made at even indices dangle from the next frame on and are not
    // used again.
    for (int i = 0; i < kCount; i += 2) made[static_cast<std::size_t>(i)]->destroy();
    world.frame(0.1);
    // Mismatches are summed into one number, so that a broken table gives one failure and not
    // thousands.
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (refs[k].get() != (i % 2 == 0 ? nullptr : made[k])) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Ref, ReadingThroughAGoneOrUnsetReferenceThrowsMissingReference) {
    engine::World world;
    engine::Ref<TestRefTarget> unset;
    EXPECT_THROW(unset->Poke(), engine::MissingReference);
    EXPECT_THROW((void)*unset, engine::MissingReference);
    engine::Entity& a = world.createEntity("A");
    engine::Ref<TestRefTarget> gone(&a.add<TestRefTarget>());
    a.destroy();
    world.frame(0.1);
    // The message matters here as well as the type, so the exception is caught by hand; FAIL
    // covers the case where nothing is thrown.
    try {
        gone->Poke();
        FAIL() << "no exception";
    } catch (const engine::MissingReference& e) {
        EXPECT_STREQ(e.what(), "the referenced object was destroyed");
    }
}

// Each kind of work that reads through a destroyed reference: the failure is logged with the
// component and operation, the work stops at the read, and the rest of the frame goes on.
struct MissingCase {
    const char* when;
    const char* operation;
};

class MissingReferenceAtTheBoundary : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingReferenceAtTheBoundary, IsLoggedWithComponentAndOperationAndTheFrameGoesOn) {
    engine::World world;
    const std::string when = GetParam().when;
    engine::Entity& targetEntity = world.createEntity("Target");
    targetEntity.add<TestRefTarget>();
    engine::Entity& other = world.createEntity("Other");
    auto& counter = other.add<TestRefCounter>();
    engine::Entity& holder = world.createEntity("Holder");
    // The parent gives the user the path "Holder/User", so the expected log line proves that the
    // full path is written and not just the name.
    engine::Entity& userEntity = world.createEntity("User", &holder);
    userEntity.setActive(false); // so that onCreate comes after the target is gone
    auto& user = userEntity.add<TestRefUser>();
    // The reference is set while the target is alive; the frame below then turns it into a gone
    // reference, not an unset one.
    user.target = targetEntity.get<TestRefTarget>();
    user.when = when;
    engine::SceneEvent event;
    ASSERT_TRUE(event.bind(userEntity, "TestRefUser", "Read"));
    targetEntity.destroy();
    world.frame(0.1);
    ASSERT_FALSE(user.target);
    // The setup frame has already been counted, so the checks at the end work with the difference.
    const int updatesBefore = counter.updates;

    userEntity.setActive(true);
    // At most one of these four lines starts work; for the hook cases, activating the entity is
    // enough. The delay of 0.05 is shorter than one 0.1 frame, so the delayed calls come due
    // within the two frames below.
    if (when == "delayed") user.callLater(&TestRefUser::Read, 0.05f);
    if (when == "byName") user.callLater("Read", 0.05f);
    if (when == "event") event.invoke();
    if (when == "sequence") user.startSequence(user.reading());
    world.frame(0.1);
    world.frame(0.1);

    EXPECT_EQ(user.reached, 0);
    const std::string line = std::string("Missing reference in TestRefUser.") + GetParam().operation +
        " on \"Holder/User\": the referenced object was destroyed";
    // The per-frame hooks fail once in each of the two frames, which also shows that a failing
    // component keeps being updated. The other kinds of work run once and log once.
    EXPECT_EQ(world.log().count(line), when == "onUpdate" || when == "onLateUpdate" ? 2u : 1u)
        << (world.log().lines().empty() ? "" : world.log().lines().back().text);
    EXPECT_EQ(counter.updates, updatesBefore + 2);
    // Comparing with updatesBefore works for both counters, because the setup frame raised each of
    // them equally.
    EXPECT_EQ(counter.lateUpdates, updatesBefore + 2);
}

// The second text is the operation name expected in the log: a delayed call by pointer, one by
// name and a scene event all report "Read", while a sequence reports just "sequence".
INSTANTIATE_TEST_SUITE_P(Engine, MissingReferenceAtTheBoundary,
                         ::testing::Values(MissingCase{"onCreate", "onCreate"}, MissingCase{"onStart", "onStart"},
                                           MissingCase{"onUpdate", "onUpdate"},
                                           MissingCase{"onLateUpdate", "onLateUpdate"}, MissingCase{"delayed", "Read"},
                                           MissingCase{"byName", "Read"}, MissingCase{"event", "Read"},
                                           MissingCase{"sequence", "sequence"}),
                         [](const auto& info) { return std::string(info.param.when); });

TEST(Guard, ReturnsWhetherTheWorkRanThroughAndNamesOtherFailuresToo) {
    engine::World world;
    engine::Entity& e = world.createEntity("E");
    auto& c = e.add<TestRefCounter>();
    EXPECT_TRUE(world.guard(&c, "Fine", [] {}));
    EXPECT_FALSE(world.guard(&c, "Throws", [] { throw std::runtime_error("boom"); }));
    // Without a component the log line carries only the name of the work, with no type and no
    // entity path.
    EXPECT_FALSE(world.guard(nullptr, "main-thread callback", [] { throw engine::MissingReference("gone"); }));
    EXPECT_TRUE(world.log().contains("Failure in TestRefCounter.Throws on \"E\": boom"));
    EXPECT_TRUE(world.log().contains("Missing reference in main-thread callback: gone"));
}

TEST(InstanceSlot, TheNewestObjectWinsAndADestroyedOneLeavesTheSlotEmpty) {
    engine::World world;
    engine::Entity& first = world.createEntity("First");
    auto& older = first.add<TestRefTarget>();
    EXPECT_EQ(TestRefTarget::instance.get(), &older);
    engine::Entity& second = world.createEntity("Second");
    auto& newer = second.add<TestRefTarget>();
    EXPECT_EQ(TestRefTarget::instance.get(), &newer);
    // The registry must show the newest object too, since it reads the slot registered for the
    // type.
    EXPECT_EQ(engine::Registry::global().find("TestRefTarget")->instance(), &newer);

    second.destroy();
    world.frame(0.1);
    EXPECT_FALSE(TestRefTarget::instance) << "the older object does not come back";
    EXPECT_EQ(TestRefTarget::instance.get(), nullptr);
    try {
        TestRefTarget::instance->Poke();
        FAIL() << "no exception";
    } catch (const engine::MissingReference& e) {
        EXPECT_STREQ(e.what(), "the instance slot is empty");
    }
}

TEST(InstanceSlot, IsSafeAcrossWorldsBuiltOneAfterAnother) {
    engine::Ref<TestRefTarget> fromFirstWorld;
    {
        // The inner scope ends the first world while the static slot and the outer reference live
        // on; both must notice that their object went with it.
        engine::World first;
        fromFirstWorld = &first.createEntity("A").add<TestRefTarget>();
        EXPECT_TRUE(TestRefTarget::instance);
    }
    EXPECT_FALSE(TestRefTarget::instance);
    EXPECT_FALSE(fromFirstWorld);

    engine::World second;
    // The fillers come first, so that slots freed by the first world can be taken by other objects
    // before the new target exists. The old reference must match none of them.
    for (int i = 0; i < 4; ++i) second.createEntity("Filler" + std::to_string(i)).add<TestRefCounter>();
    auto& now = second.createEntity("B").add<TestRefTarget>();
    EXPECT_EQ(TestRefTarget::instance.get(), &now);
    EXPECT_FALSE(fromFirstWorld);
    TestRefTarget::instance->Poke();
    EXPECT_EQ(now.pokes, 1);
}

} // namespace enginetest_refs
