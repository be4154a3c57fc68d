// The crosshair's ray and the world-space HUD objects (billboards, spinners), on the HUD test
// scene: a camera at eye height facing an enemy's chest, an ally's chest to its right, a wall to
// its left and open sky behind.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/engine/ui/Image.h"
#include "platform/framework/FPSPlayer.h"
#include "tests/game/GameFixture.h"

namespace {

struct Crosshair {
    glm::vec4 colour;
    float scale;
};

class HudTest : public ::testing::Test {
protected:
    void SetUp() override { g.load("HudTest"); }
    void look(float yaw) {
        g->findPath("MainCamera")->transform().setLocalYaw(yaw);
        g.frames(1);
    }
    Crosshair crosshair() {
        engine::Entity* c = g->findPath("HUD/Crosshair");
        return {c->get<engine::Image>()->color, c->transform().localScale().x};
    }
    gametest::GameWorld g{gametest::GameWorld::kBuildSettings, gametest::GameWorld::kTestScenes};
};

TEST_F(HudTest, TheCrosshairFollowsWhatTheViewMeetsAndStaysPutOnTheSky) {
    const glm::vec4 red(1, 0, 0, 1), white(1, 1, 1, 1);
    struct Step {
        const char* what;
        float yaw;
        glm::vec4 colour;
        float scale;
    };
    const Step steps[] = {
        {"an enemy's body", 0, red, 0.88f},
        {"the sky after a body: left as it was", 180, red, 0.88f},
        {"a wall after a body", 270, white, 0.4234317f},
        {"an ally's body", 90, red, 0.88f},
        {"the wall again", 270, white, 0.4234317f},
        {"the sky after a wall", 180, white, 0.4234317f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        look(s.yaw);
        const Crosshair c = crosshair();
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.colour[i], s.colour[i]);
        EXPECT_FLOAT_EQ(c.scale, s.scale);
    }
}

TEST_F(HudTest, BillboardsFaceTheCameraAndSpinnersTurnAboutTheirOwnAxes) {
    g.frames(1);
    const glm::vec3 eye = g->findPath("MainCamera")->transform().position();
    const engine::Transform& sign = g->findPath("Sign")->transform();
    EXPECT_GT(glm::dot(sign.forward(), glm::normalize(eye - sign.position())), 0.9999f) << "looks at the camera";
    const engine::Transform& label = g->findPath("Label")->transform();
    EXPECT_GT(glm::dot(label.forward(), glm::vec3(0, 0, 1)), 0.9999f) << "faces the way the camera faces";
    look(90);
    EXPECT_GT(glm::dot(label.forward(), glm::vec3(1, 0, 0)), 0.9999f) << "and turns with it";

    // The defaults: 8 degrees per second about its own y and z at once (tipped over, its own axes
    // are not the world's); the shot spinner 90 about y.
    engine::Transform& spinner = g->findPath("Spinner")->transform();
    engine::Transform& shot = g->findPath("Shot")->transform();
    const glm::quat tipped = engine::quatFromEuler(glm::vec3(90, 0, 0));
    spinner.setLocalRotation(tipped);
    shot.setLocalRotation(glm::quat(1, 0, 0, 0));
    g.frames(60);
    const glm::quat perFrame = engine::quatFromEuler(glm::vec3(0, 8, 8) / 60.0f);
    glm::quat want = tipped;
    for (int i = 0; i < 60; ++i) want = want * perFrame;
    EXPECT_GT(std::abs(glm::dot(spinner.localRotation(), want)), 0.99999f);
    EXPECT_NEAR(shot.localYaw(), 90.0f, 0.01f);

    // In slow motion each frame's turn is smaller, and back at full speed full again.
    g->clock().setTimeScale(0.25f);
    g.frames(60);
    const glm::quat slowFrame = engine::quatFromEuler(glm::vec3(0, 8, 8) / 240.0f);
    for (int i = 0; i < 60; ++i) want = want * slowFrame;
    EXPECT_GT(std::abs(glm::dot(spinner.localRotation(), want)), 0.99999f) << "slow motion";
    g->clock().setTimeScale(1.0f);
    g.frames(30);
    for (int i = 0; i < 30; ++i) want = want * perFrame;
    EXPECT_GT(std::abs(glm::dot(spinner.localRotation(), want)), 0.99999f) << "full speed again";
}

} // namespace
