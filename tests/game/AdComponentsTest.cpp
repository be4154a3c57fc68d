/*
 * Runs two small ad building blocks inside engine worlds, stepping the frames by hand. The picker
 * is tried with 3000 seeds and judged by which of its entries is active after a frame. The
 * singleton is followed through its life: made on demand, found among placed components, and
 * refused once its instance is destroyed. Its behaviour is read from the world's log as well as
 * from the returned pointer, so each singleton case builds its own world and its message counts
 * start from zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ads/RandomAdPicker.h"
#include "ads/Singleton.h"
#include "platform/engine/World.h"

namespace {

constexpr double kStep = 1.0 / 60;

// RandomAdPicker picks by the seeded random source: over many seeds each of three entries comes up
// about a third of the time, exactly one of them each time; an empty list shows nothing.
TEST(RandomAdPicker, ShowsOneOfThreeEntriesEachAboutAThirdOfTheTime) {
    engine::World w;
    constexpr int kRuns = 3000;
    std::array<int, 3> shown{};
    for (int run = 0; run < kRuns; ++run) {
        // The seeds are fixed at 0 to 2999, so the tally repeats from one test run to the next and
        // the tolerance below cannot fail by chance.
        w.random().reseed(static_cast<std::uint64_t>(run));
        engine::Entity& root = w.createEntity("HouseAds");
        auto& r = root.add<game::RandomAdPicker>();
        for (int i = 0; i < 3; ++i) {
            engine::Entity& e = w.createEntity("Ad" + std::to_string(i), &root);
            // All three start inactive, so an entry found active after the frame was switched on
            // by the picker.
            e.setActive(false);
            r.ADS.emplace_back(&e);
        }
        w.frame(kStep);
        int active = 0;
        for (int i = 0; i < 3; ++i)
            if (r.ADS[static_cast<std::size_t>(i)]->activeSelf()) {
                ++active;
                ++shown[static_cast<std::size_t>(i)];
            }
        ASSERT_EQ(active, 1) << "run " << run;
        root.destroy();
        w.frame(kStep);
    }
    // Over 3000 runs the tolerance lets each entry come up between 880 and 1120 times, around the
    // expected 1000.
    for (int n : shown) EXPECT_NEAR(static_cast<double>(n) / kRuns, 1.0 / 3, 0.04);

    engine::Entity& empty = w.createEntity("Empty");
    empty.add<game::RandomAdPicker>();
    w.frame(kStep);
    EXPECT_EQ(w.log().count("RandomADS"), 0u); // a failure would be logged with the component's name
}

class SoloProbe : public game::Singleton<SoloProbe> {};
ENGINE_COMPONENT(SoloProbe) {}

TEST(Singleton, MakesOneSurvivingInstanceWhenNoneIsInTheScenesAndKeepsIt) {
    engine::World w;
    SoloProbe* first = game::Singleton<SoloProbe>::Instance(w);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->entity().name(), "~SoloProbe");
    EXPECT_TRUE(first->entity().survivesSceneLoads());
    EXPECT_EQ(w.log().count("[Singleton] An instance of SoloProbe is needed in the scene, so '~SoloProbe' was created "
                            "with keepAcrossSceneLoads."),
              1u);
    EXPECT_EQ(game::Singleton<SoloProbe>::Instance(w), first); // the second request: same one, logged once
    // Counting the bare prefix also catches any different singleton message that the second
    // request might have logged.
    EXPECT_EQ(w.log().count("[Singleton]"), 1u);
    EXPECT_EQ(w.findComponents<SoloProbe>().size(), 1u);
}

TEST(Singleton, UsesWhatTheScenesHoldAndSaysSoWhenThereAreTwo) {
    struct Case {
        int placed;
        const char* logged;
    };
    const Case cases[] = {
        {1, "[Singleton] Using instance already created: Placed0"},
        {2,
         "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning the "
         "scene might fix it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed);
        engine::World w;
        SoloProbe* firstPlaced = nullptr;
        for (int i = 0; i < c.placed; ++i) {
            auto& p = w.createEntity("Placed" + std::to_string(i)).add<SoloProbe>();
            // With two placed, the expected answer is still Placed0; the second one only changes
            // which message is logged.
            if (!firstPlaced) firstPlaced = &p;
        }
        EXPECT_EQ(game::Singleton<SoloProbe>::Instance(w), firstPlaced);
        EXPECT_EQ(w.log().count(c.logged), 1u);
        EXPECT_EQ(w.find("~SoloProbe"), nullptr);
    }
}

TEST(Singleton, OnceAnInstanceIsDestroyedEveryRequestReturnsNone) {
    engine::World w;
    SoloProbe* made = game::Singleton<SoloProbe>::Instance(w);
    ASSERT_NE(made, nullptr);
    made->entity().destroy();
    w.frame(kStep);
    // Both requests must log the refusal, hence the count of 2 below.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(game::Singleton<SoloProbe>::Instance(w), nullptr);
    EXPECT_EQ(
        w.log().count("[Singleton] Instance 'SoloProbe' already destroyed on application quit. Won't create again - "
                      "returning null."),
        2u);
    EXPECT_EQ(w.findComponents<SoloProbe>(true).size(), 0u);
    // Another world starts afresh.
    engine::World next;
    EXPECT_NE(game::Singleton<SoloProbe>::Instance(next), nullptr);
}

} // namespace
