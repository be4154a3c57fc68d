/*
 * Counts the fixed steps a World hands to a registered service over many frames and checks the
 * total against game time, which is frame length times time scale.
 */
#include <gtest/gtest.h>

#include "platform/engine/World.h"

namespace engine {
namespace {

struct StepCounter : Service {
    int steps = 0;
    void onFixedStep(float) override { ++steps; }
};

TEST(PhysicsStep, StepsFollowGameTimeExactly) {
    struct Case {
        double frame;
        float timeScale;
        int frames;
        int steps;
        bool onePerFrame;
    };
    // With a step of 0.02, 6000 frames of 1/60 make 100 seconds, so 5000 steps; at half speed 1000
    // frames of 0.02 make 10 seconds, so 500.
    const Case cases[] = {
        {0.02, 1.0f, 5000, 5000, true}, // one step every frame, never none then two
        {1.0 / 60.0, 1.0f, 6000, 5000, false},
        {0.02, 0.5f, 1000, 500, false},
        {0.02, 0.0f, 100, 0, false},
    };
    for (const Case& c : cases) {
        World w;
        StepCounter counter;
        w.addService(&counter);
        w.clock().setTimeScale(c.timeScale);
        bool even = true;
        for (int i = 0; i < c.frames; ++i) {
            int before = counter.steps;
            w.frame(c.frame);
            even = even && counter.steps == before + 1;
        }
        // The counter is destroyed before the world, so it is taken out first.
        w.removeService(&counter);
        EXPECT_EQ(counter.steps, c.steps) << c.frame << " x " << c.timeScale;
        EXPECT_TRUE(even || !c.onePerFrame) << c.frame;
    }
}

} // namespace
} // namespace engine
