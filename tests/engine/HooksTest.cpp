// Hook order of components: creation, activation through the hierarchy, enabling, start,
// update, late update and destruction, including changes made while a frame runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace enginetest_hooks {

// Builds small entity trees, changes them from the test body or from inside a hook, and compares
// the exact order of hook calls. A recorder appends its hooks here and can then run a test's own
// code, which is how changes in the middle of a frame are made. take() hands over the entries and
// empties the list, so an expectation covers what happened since the take() before it. A take()
// with an unused result throws away the entries of the set-up.
std::vector<std::string> journal;

// Writes "<entity>.<hook>" for every hook; `act` runs test code from inside a hook.
class TestHookRecorder : public engine::Component {
public:
    std::function<void(TestHookRecorder&, const std::string& hook)> act;

    void onCreate() override { note("create"); }
    void onActivate() override { note("activate"); }
    void onDeactivate() override { note("deactivate"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onDestroy() override { note("destroy"); }
    void onAppPause(bool paused) override { note(paused ? "pause" : "resume"); }

private:
    void note(const std::string& hook) {
        // Written before act runs, so entries caused by act come after the hook that caused them.
        journal.push_back(entity().name() + "." + hook);
        if (act) act(*this, hook);
    }
};
ENGINE_COMPONENT(TestHookRecorder) {}

using Journal = std::vector<std::string>;

class Hooks : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }

    engine::Entity& make(const std::string& name, engine::Entity* parent = nullptr, bool active = true) {
        engine::Entity& e = world.createEntity(name, parent);
        // Set before the component is added; the other way round, the recorder of an inactive
        // entity would already have been created and activated.
        e.setActive(active);
        e.add<TestHookRecorder>();
        return e;
    }
    // The entity must carry a recorder, as the pointer is not checked.
    static TestHookRecorder& rec(engine::Entity& e) { return *e.get<TestHookRecorder>(); }
    Journal take() { return std::exchange(journal, {}); }

    engine::World world;
};

// A phase covers the whole tree, parent first, before the next one begins: both starts, then both
// updates, then both late updates.
TEST_F(Hooks, ComponentsOfActiveEntitiesAreCreatedAndActivatedAtOnceAndStartBeforeTheirFirstUpdate) {
    engine::Entity& a = make("A");
    make("A1", &a);
    EXPECT_EQ(take(), (Journal{"A.create", "A.activate", "A1.create", "A1.activate"}));
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"A.start", "A1.start", "A.update", "A1.update", "A.late", "A1.late"}));
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"A.update", "A1.update", "A.late", "A1.late"}));
}

TEST_F(Hooks, InactiveEntitiesAreCreatedAtTheirFirstActivationOnly) {
    engine::Entity& p = make("P", nullptr, false);
    // C is active itself but sits under the inactive P, so it raises nothing until P is shown.
    engine::Entity& c = make("C", &p);
    world.frame(0.1);
    EXPECT_EQ(take(), Journal{});
    p.setActive(true);
    EXPECT_EQ(take(), (Journal{"P.create", "P.activate", "C.create", "C.activate"}));
    p.setActive(false);
    p.setActive(true);
    EXPECT_EQ(take(), (Journal{"P.deactivate", "C.deactivate", "P.activate", "C.activate"}));
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"P.start", "C.start", "P.update", "C.update", "P.late", "C.late"}));
    // Started once, however often it is hidden and shown again.
    c.setActive(false);
    world.frame(0.1);
    c.setActive(true);
    world.frame(0.1);
    EXPECT_EQ(
        take(),
        (Journal{"C.deactivate", "P.update", "P.late", "C.activate", "P.update", "C.update", "P.late", "C.late"}));
}

// Each change of the hierarchy, from a tree where R > M > L with all three live and active.
struct HierarchyCase {
    const char* name;
    std::function<void(engine::Entity& r, engine::Entity& m, engine::Entity& l, engine::World& w)> change;
    Journal expected;
    // Whether L is active with its parents taken into account, not just by its own flag.
    bool lActiveAfter;
};

class HierarchyChanges : public Hooks, public ::testing::WithParamInterface<HierarchyCase> {};

TEST_P(HierarchyChanges, RaiseTheHooksOfEveryEntityWhoseActiveInHierarchyChanges) {
    engine::Entity& r = make("R");
    engine::Entity& m = make("M", &r);
    engine::Entity& l = make("L", &m);
    world.frame(0.1);
    take();
    GetParam().change(r, m, l, world);
    EXPECT_EQ(take(), GetParam().expected);
    EXPECT_EQ(l.activeInHierarchy(), GetParam().lActiveAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, HierarchyChanges,
    ::testing::Values(
        HierarchyCase{"RootHiddenReachesEveryDescendant",
                      [](auto& r, auto&, auto&, auto&) { r.setActive(false); },
                      {"R.deactivate", "M.deactivate", "L.deactivate"},
                      false},
        HierarchyCase{"HiddenTwiceIsOneChange",
                      [](auto& r, auto&, auto&, auto&) {
                          r.setActive(false);
                          r.setActive(false);
                      },
                      {"R.deactivate", "M.deactivate", "L.deactivate"},
                      false},
        HierarchyCase{"ChildHiddenUnderHiddenParentRaisesNothingMore",
                      [](auto&, auto& m, auto& l, auto&) {
                          // Hiding M takes L with it, so hiding L then raises nothing. When M is
                          // shown again, L stays hidden by its own flag.
                          m.setActive(false);
                          l.setActive(false);
                          m.setActive(true);
                      },
                      {"M.deactivate", "L.deactivate", "M.activate"},
                      false},
        HierarchyCase{"ShownAgainWithTheParent",
                      [](auto& r, auto&, auto&, auto&) {
                          r.setActive(false);
                          r.setActive(true);
                      },
                      {"R.deactivate", "M.deactivate", "L.deactivate", "R.activate", "M.activate", "L.activate"},
                      true},
        HierarchyCase{"MovedUnderAnInactiveParent",
                      [](auto&, auto&, auto& l, auto& w) {
                          // Has no recorder, so it writes no entries itself.
                          engine::Entity& hidden = w.createEntity("Hidden");
                          hidden.setActive(false);
                          l.setParent(&hidden);
                      },
                      {"L.deactivate"},
                      false},
        HierarchyCase{"MovedOutFromUnderAnInactiveParent",
                      [](auto&, auto& m, auto& l, auto&) {
                          m.setActive(false);
                          // L's own flag stayed on, so as a root it is active again while M
                          // remains hidden.
                          l.setParent(nullptr);
                      },
                      {"M.deactivate", "L.deactivate", "L.activate"},
                      true},
        HierarchyCase{"ACycleIsRefused", [](auto& r, auto&, auto& l, auto&) { r.setParent(&l); }, {}, true},
        HierarchyCase{"ComponentDisabledAndEnabled",
                      [](auto&, auto& m, auto&, auto&) {
                          // m has a deduced type in this generic lambda, so the template keyword
                          // is needed to parse get<...>. Switching a component leaves its entity
                          // active, so L is not touched.
                          m.template get<TestHookRecorder>()->setEnabled(false);
                          m.template get<TestHookRecorder>()->setEnabled(true);
                      },
                      {"M.deactivate", "M.activate"},
                      true},
        HierarchyCase{"ComponentToggledWhileItsEntityIsHiddenRaisesOnlyTheEntityHooks",
                      [](auto&, auto& m, auto&, auto&) {
                          // Hiding M has already deactivated its recorder, so disabling that adds
                          // nothing. Showing M reaches L but skips the disabled recorder, whose
                          // activate comes last, when it is enabled.
                          m.setActive(false);
                          m.template get<TestHookRecorder>()->setEnabled(false);
                          m.setActive(true);
                          m.template get<TestHookRecorder>()->setEnabled(true);
                      },
                      {"M.deactivate", "L.deactivate", "L.activate", "M.activate"},
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// The component was activated when added, so disabling it writes one deactivate. The pending start
// is not lost: it runs in the first frame after enabling.
TEST_F(Hooks, ADisabledComponentIsCreatedButNeitherActivatedNorStartedUntilEnabled) {
    engine::Entity& e = world.createEntity("E");
    auto& r = e.add<TestHookRecorder>();
    take();
    r.setEnabled(false);
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"E.deactivate"}));
    r.setEnabled(true);
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"E.activate", "E.start", "E.update", "E.late"}));
}

// Other updates last, so A and B have already updated when destroy is called. They still get their
// late update, and removal follows: A gets deactivate and destroy together before B gets its own
// pair.
TEST_F(Hooks, DestroyIsDeferredToStepTenAndTakesTheSubtreeParentsFirst) {
    engine::Entity& a = make("A");
    engine::Entity& b = make("B", &a);
    make("Hidden", &b, false); // never created: no hooks at all
    engine::Entity& other = make("Other");
    // Turns false once its entity is gone, where a plain pointer would dangle.
    engine::Ref<engine::Entity> ra(&a), rb(&b);
    world.frame(0.1);
    take();
    rec(other).act = [&](TestHookRecorder&, const std::string& hook) {
        // The hook runs again in the next frame, when A no longer exists, so ra is tested first.
        if (hook == "update" && ra) ra->destroy();
    };
    world.frame(0.1);
    EXPECT_EQ(take(),
              (Journal{"A.update", "B.update", "Other.update", "A.late", "B.late", "Other.late", "A.deactivate",
                       "A.destroy", "B.deactivate", "B.destroy"}));
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_EQ(world.findPath("A"), nullptr);
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"Other.update", "Other.late"}));
}

// Hiding already raised the deactivate, so removal does not repeat it.
TEST_F(Hooks, DestroyingAnInactiveEntityRaisesOnlyOnDestroy) {
    engine::Entity& a = make("A");
    world.frame(0.1);
    a.setActive(false);
    take();
    a.destroy();
    a.destroy(); // twice is once
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"A.destroy"}));
}

TEST_F(Hooks, AnEntityDestroyingItselfInUpdateFinishesTheFrameAndADestroyHookMayDestroyMore) {
    engine::Entity& a = make("A");
    engine::Entity& b = make("B");
    world.frame(0.1);
    take();
    rec(a).act = [&](TestHookRecorder& self, const std::string& hook) {
        if (hook == "update") self.entity().destroy();
        // Called in the middle of the removal step, which has to pick up B as well: B goes in the
        // same frame, with its late update already done.
        if (hook == "destroy") b.destroy();
    };
    world.frame(0.1);
    EXPECT_EQ(take(),
              (Journal{"A.update", "B.update", "A.late", "B.late", "A.deactivate", "A.destroy", "B.deactivate",
                       "B.destroy"}));
    EXPECT_TRUE(world.roots().empty());
}

// B gets create and activate inside A's update but no update or late update in that frame, since
// it has not started. The added flag keeps A's later updates from adding a second recorder.
TEST_F(Hooks, ComponentsAddedDuringAFrameAreCreatedAtOnceAndStartNextFrame) {
    engine::Entity& a = make("A");
    engine::Entity& b = world.createEntity("B");
    world.frame(0.1);
    take();
    bool added = false;
    rec(a).act = [&](TestHookRecorder&, const std::string& hook) {
        if (hook == "update" && !added) {
            added = true;
            b.add<TestHookRecorder>();
        }
    };
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"A.update", "B.create", "B.activate", "A.late"}));
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"B.start", "A.update", "B.update", "A.late", "B.late"}));
}

// A component added while the start step is running is not taken into that step. It waits for the
// start step of the next frame and is not updated before then.
TEST_F(Hooks, AComponentAddedInOnStartStartsTheFrameAfter) {
    engine::Entity& a = world.createEntity("A");
    auto& r = a.add<TestHookRecorder>();
    r.act = [&](TestHookRecorder&, const std::string& hook) {
        if (hook == "start") make("Late");
    };
    take();
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"A.start", "Late.create", "Late.activate", "A.update", "A.late"}));
    world.frame(0.1);
    EXPECT_EQ(take(), (Journal{"Late.start", "A.update", "Late.update", "A.late", "Late.late"}));
}

// The 64 recorders that E0 gains in its pause hook get no pause notice themselves, and Hidden gets
// none because it was never created.
TEST_F(Hooks, AppPauseReachesEveryCreatedComponentOnceEvenWhenAHookBuildsEntities) {
    for (int i = 0; i < 3; ++i) make("E" + std::to_string(i));
    make("Hidden", nullptr, false);
    rec(*world.findPath("E0")).act = [&](TestHookRecorder& self, const std::string& hook) {
        // Enough new roots and components to move the containers being walked.
        if (hook == "pause")
            for (int i = 0; i < 64; ++i) {
                world.createEntity("New" + std::to_string(i));
                self.entity().add<TestHookRecorder>();
            }
    };
    take();
    world.setPaused(true);
    world.setPaused(true); // no second notice
    Journal pauses;
    // The new recorders also wrote create and activate lines, which are left out of the
    // comparison.
    for (auto& line : take())
        if (line.ends_with(".pause")) pauses.push_back(line);
    EXPECT_EQ(pauses, (Journal{"E0.pause", "E1.pause", "E2.pause"}));
    world.setPaused(false);
    // E1 still has one recorder, while E0 by now carries 65 that write under the same name.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "E1.resume"), 1);
}

} // namespace enginetest_hooks

namespace enginetest_hooks {

// A parent's hooks already see the new state of its whole subtree, on activation and at load.
TEST_F(Hooks, AParentsActivationHooksSeeItsChildrenAlreadyActive) {
    engine::Entity& a = make("A", nullptr, false);
    engine::Entity& child = make("A1", &a);
    std::vector<bool> seen;
    rec(a).act = [&](TestHookRecorder&, const std::string& hook) {
        if (hook == "activate" || hook == "deactivate") seen.push_back(child.activeInHierarchy());
    };
    a.setActive(true);
    a.setActive(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(take(), (Journal{"A.create", "A.activate", "A1.create", "A1.activate", "A.deactivate", "A1.deactivate"}));
}

} // namespace enginetest_hooks
