#include <gtest/gtest.h>

#include "menus/start/Intro.h"
#include "menus/start/SoundSettings.h"
#include "platform/engine/audio/Audio.h"
#include "tests/game/GameFixture.h"

namespace {

TEST(SoundSettings, TheSliderDrivesTheMasterVolumeAndTheButtonsThePause) {
    gametest::GameWorld g;
    g.boot();
    g->settings().setFloat("musicVolume", 0.25f);
    g.load("MainMenu");
    engine::Audio& audio = engine::audioOf(g.world());
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.25f); // the slider reported the stored value
    auto* sound = g->findComponent<game::SoundSettings>();
    ASSERT_NE(sound, nullptr);
    sound->volumeSilder->setValue(0.75f);
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.75f);
    EXPECT_FLOAT_EQ(g->settings().getFloat("musicVolume", 0), 0.75f);
    sound->Musicoff();
    EXPECT_TRUE(audio.paused());
    sound->Musicon();
    EXPECT_FALSE(audio.paused());
}

// The scene's curves: the black screen stays up, the first text shows in the first half and the
// second text in the second, each on all four channels.
TEST(Intro, EachImageFollowsItsOwnCurve) {
    gametest::GameWorld g;
    g.boot();
    g.load("MainMenu"); // the intro's first frame: t = 0
    auto* intro = g->findComponent<game::Intro>();
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->_fadeGO.get(), g->findPath("Menu/Intro/FadeBlack"));
    const glm::vec4 clear(0), white(1), black(0, 0, 0, 1);
    struct Step {
        int frames;
        glm::vec4 fade, text1, text2;
    };
    const Step steps[] = {
        {0, black, clear, clear},
        {48, black, white, clear}, // t = 0.2
        {96, black, clear, white}, // t = 0.6
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frames);
        g.frames(s.frames);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(intro->_fade->color[i], s.fade[i], 1e-4);
            EXPECT_NEAR(intro->_text1->color[i], s.text1[i], 1e-4);
            EXPECT_NEAR(intro->_text2->color[i], s.text2[i], 1e-4);
        }
    }
}

} // namespace
