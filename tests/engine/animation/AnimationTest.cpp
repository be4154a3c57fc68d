/*
 * Checks two components that game code drives by name. Animator records the states, bools and
 * triggers it is given, while Animation plays clips whose time passes with the world's frames.
 * Both hold a declared list of names, and a name outside it leaves a line in the world's log and
 * changes nothing. Each fixture builds a fresh world with one entity and fills those lists before
 * a test uses them.
 */
#include "platform/engine/animation/Animation.h"

#include "platform/engine/World.h"
#include "platform/engine/animation/Animator.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 60;

// The members are initialised in the order they are declared, and each needs the one above it: the
// world makes the entity, which then holds the component.
struct AnimatorFixture : ::testing::Test {
    World w;
    Entity& badge = w.createEntity("Badge");
    Animator& anim = badge.add<Animator>();
    AnimatorFixture() {
        anim.states = {"Idle", "POP"};
        anim.bools = {"New Bool"};
        anim.triggers = {"IdleForward"};
    }
};

TEST_F(AnimatorFixture, StatesBoolsAndTriggersAreRecorded) {
    EXPECT_EQ(anim.state(), "") << "nothing played yet";
    anim.Play("POP");
    anim.Play("Idle");
    anim.Play("POP");
    EXPECT_EQ(anim.state(), "POP");
    // The count covers each call that names the state, so playing "POP" again after "Idle" makes
    // 2.
    EXPECT_EQ(anim.timesPlayed("POP"), 2);

    EXPECT_FALSE(anim.GetBool("New Bool"));
    badge.setActive(false); // a hidden badge is still reset
    anim.SetBool("New Bool", true);
    EXPECT_TRUE(anim.GetBool("New Bool"));
    anim.SetBool("New Bool", false);
    EXPECT_FALSE(anim.GetBool("New Bool"));

    anim.SetTrigger("IdleForward");
    anim.SetTrigger("IdleForward");
    // Setting a trigger that is already set still counts, although the flag itself can only be on
    // or off.
    EXPECT_EQ(anim.triggerCount("IdleForward"), 2);
    EXPECT_TRUE(anim.triggerSet("IdleForward"));
    anim.ResetTrigger("IdleForward");
    EXPECT_FALSE(anim.triggerSet("IdleForward"));
    EXPECT_EQ(anim.triggerCount("IdleForward"), 2) << "resetting does not uncount";
}

// Names must match exactly, including case and spaces: "Pop" is not "POP" and "NewBool" is not
// "New Bool". Reading an undeclared name gives false or 0.
TEST_F(AnimatorFixture, UndeclaredNamesAreLoggedAndChangeNothing) {
    anim.Play("POP");
    anim.Play("Pop");
    anim.SetBool("NewBool", true);
    anim.SetBool("IdleForward", true); // a trigger is not a bool
    anim.SetTrigger("IdleFoward");
    EXPECT_EQ(anim.state(), "POP");
    EXPECT_FALSE(anim.GetBool("NewBool"));
    EXPECT_FALSE(anim.GetBool("IdleForward"));
    EXPECT_EQ(anim.triggerCount("IdleFoward"), 0);
    EXPECT_TRUE(w.log().contains("Animator on \"Badge\" has no state \"Pop\""));
    EXPECT_TRUE(w.log().contains("has no bool parameter \"NewBool\""));
    EXPECT_TRUE(w.log().contains("has no trigger \"IdleFoward\""));
}

struct AnimationFixture : ::testing::Test {
    World w;
    Entity& door = w.createEntity("Door");
    Animation* anim = nullptr;
    // The door is inactive while the component is added and its clips are filled in, so that its
    // activation already finds them. The frame at the end lets it start before a test plays
    // anything.
    AnimationFixture() {
        door.setActive(false);
        anim = &door.add<Animation>();
        anim->clips = {{"DoorOpen", 0.5f, false}, {"Spin", 0.25f, true}};
        door.setActive(true);
        w.frame(kFrame); // started
    }
    void run(double seconds) {
        // Rounding keeps the frame count exact, since a quotient such as 0.25 / (1/60) may fall
        // just short of 15 and truncation would then drop a frame.
        for (long i = std::lround(seconds / kFrame); i > 0; --i) w.frame(kFrame);
    }
};

TEST_F(AnimationFixture, AClipPlaysForItsLengthOnGameTime) {
    // The clip lasts 0.5 s, or 30 frames. 15 run first, the 60 frames at time scale 0 add nothing,
    // 12 more reach 0.45 s with the clip still on, and the last 3 end it.
    anim->Play("DoorOpen");
    run(0.25);
    w.clock().setTimeScale(0);
    run(1);
    EXPECT_TRUE(anim->isPlaying("DoorOpen")) << "held with the clock";
    w.clock().setTimeScale(1);
    run(0.2);
    EXPECT_TRUE(anim->isPlaying());
    run(0.05);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->current(), "");

    anim->Play("Spin");
    run(1);
    EXPECT_TRUE(anim->isPlaying("Spin")) << "a looping clip goes on";
    anim->Play("DoorClose");
    EXPECT_TRUE(anim->isPlaying("Spin")) << "an unknown clip replaces nothing";
    EXPECT_TRUE(w.log().contains("Animation on \"Door\" has no clip \"DoorClose\""));
    EXPECT_EQ(anim->timesPlayed("Spin"), 1);
}

TEST_F(AnimationFixture, TheDefaultClipPlaysOnEachActivation) {
    anim->clip = "Spin";
    door.setActive(false);
    EXPECT_FALSE(anim->isPlaying());
    door.setActive(true);
    EXPECT_TRUE(anim->isPlaying("Spin"));
    anim->playAutomatically = false;
    door.setActive(false);
    door.setActive(true);
    EXPECT_FALSE(anim->isPlaying());
    // Only one activation had both the clip set and playAutomatically on. The last one neither
    // starts the clip nor resumes the one that the deactivation stopped.
    EXPECT_EQ(anim->timesPlayed("Spin"), 1);
}

} // namespace
