/*
 * Checks sound as bookkeeping: which clips were started, how far each has played and how loud it
 * would be. Sources on entities and sounds at a position both go through the world's one Audio
 * service, which counts starts, knows clip lengths and holds the master volume and global pause.
 * Playing time moves on with each world frame even when game time is stopped, but stands still
 * while the sound or the world is paused. The fixture makes the world and its service first, and
 * tests then add sources and run frames.
 */
#include "platform/engine/audio/Audio.h"

#include "platform/engine/World.h"
#include "platform/engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 60;

struct AudioFixture : ::testing::Test {
    World w;
    Audio& audio = audioOf(w);
    // Each source gets an entity of its own, and the clip is set after the component is added, so
    // nothing plays until a test calls Play.
    AudioSource& source(const char* name, const char* clip) {
        auto& s = w.createEntity(name).add<AudioSource>();
        s.clip = clip;
        return s;
    }
    void run(double seconds) {
        for (long i = std::lround(seconds / kFrame); i > 0; --i) w.frame(kFrame);
    }
};

TEST_F(AudioFixture, CountsEveryStartOfEachClip) {
    auto& music = source("Music", "Theme");
    auto& kill = source("Kill", "DoubleKill");
    auto& silent = source("Silent", "");
    music.Play();
    music.Play();
    kill.Play();
    kill.PlayOneShot("TripleKill");
    audio.playClipAtPoint("DoubleKill", {1, 2, 3});
    audio.playClipAtPoint("", {0, 0, 0});
    silent.Play();
    silent.PlayOneShot("");

    // Playing a clip again while it plays is a new start. "DoubleKill" gets one start from its
    // source and one at a position, and the total is 2 + 2 + 1 = 5, as the three calls with an
    // empty clip count nothing.
    EXPECT_EQ(audio.played("Theme"), 2);
    EXPECT_EQ(audio.played("DoubleKill"), 2);
    EXPECT_EQ(audio.played("TripleKill"), 1);
    EXPECT_EQ(audio.played("Nothing"), 0);
    EXPECT_EQ(audio.playedTotal(), 5);
    EXPECT_FALSE(silent.isPlaying()) << "no clip, no sound";
    EXPECT_EQ(kill.clip, "DoubleKill") << "a one-shot leaves the source's clip";
    ASSERT_EQ(audio.pointSounds().size(), 1u);
    EXPECT_EQ(audio.pointSounds()[0].position, glm::vec3(1, 2, 3));
}

// After 0.4 s both clips still play. At 0.6 s the clip of 0.5 s is over but the one-shot of 1 s is
// not. At 1.1 s that has ended too, and the loop is 1.1 - 2 × 0.5 = 0.1 s into its third round.
TEST_F(AudioFixture, ClipsEndByThemselvesUnlessTheyLoop) {
    audio.setClipLength("Shot", 0.5f);
    auto& once = source("Once", "Shot");
    auto& looping = source("Loop", "Shot");
    looping.loop = true;
    once.Play();
    looping.Play();
    once.PlayOneShot("Long");  // the default length, 1 s
    w.clock().setTimeScale(0); // game time stopped: sound goes on
    run(0.4);
    EXPECT_TRUE(once.isPlaying());
    EXPECT_NEAR(once.time(), 0.4f, 1e-4);
    run(0.2);
    EXPECT_TRUE(once.isPlaying()) << "its one-shot still plays";
    EXPECT_EQ(once.time(), 0) << "the clip itself has ended";
    run(0.5);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 0.1f, 1e-3);
}

TEST_F(AudioFixture, GlobalPauseAndBackgroundHoldEverySound) {
    auto& music = source("Music", "Theme");
    // The music must outlast the second of sound this test lets through; the point sound keeps the
    // default length of 1 s and is meant to end with it.
    audio.setClipLength("Theme", 10);
    music.Play();
    audio.playClipAtPoint("Boom", {0, 0, 0});
    run(0.5);
    audio.setPaused(true);
    run(2);
    // A global pause leaves a source playing but silent and held in place, unlike Pause on the
    // source itself, after which isPlaying is false.
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.5f, 1e-4);
    EXPECT_EQ(music.audibleVolume(), 0);
    EXPECT_EQ(audio.pointSounds().size(), 1u) << "a sound at a position is held too";
    audio.setPaused(false);
    w.setPaused(true); // the application in the background
    run(1);
    EXPECT_NEAR(music.time(), 0.5f, 1e-4);
    w.setPaused(false);
    run(0.5);
    EXPECT_NEAR(music.time(), 1.0f, 1e-4);
    // The sound had 0.5 s before the two pauses and gets 0.5 s after them, which makes up its
    // whole second.
    EXPECT_TRUE(audio.pointSounds().empty());
}

TEST_F(AudioFixture, MasterVolumeScalesWhatIsHeard) {
    auto& music = source("Music", "Theme");
    music.volume = 0.5f;
    EXPECT_EQ(music.audibleVolume(), 0) << "not playing";
    music.Play();
    struct Case {
        float set, master;
    };
    // The master volume is held to 0 to 1, and NaN must become 0. That needs a case of its own,
    // because std::clamp would pass NaN through and spoil each volume multiplied by it.
    const Case cases[] = {{0.4f, 0.4f}, {1.5f, 1}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        audio.setMasterVolume(c.set);
        EXPECT_EQ(audio.masterVolume(), c.master);
        EXPECT_FLOAT_EQ(music.audibleVolume(), 0.5f * c.master);
    }
}

TEST_F(AudioFixture, PauseStopAndActivationOfASource) {
    auto& music = source("Music", "Theme");
    music.Play();
    run(0.25);
    music.Pause();
    EXPECT_FALSE(music.isPlaying());
    run(0.25);
    music.UnPause();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.25f, 1e-4) << "held while paused";
    music.Stop();
    EXPECT_FALSE(music.isPlaying());

    Entity& e = w.createEntity("Ambience");
    // The entity is inactive while the clip and playOnAwake are set, so that the activation below
    // finds both in place.
    e.setActive(false);
    auto& amb = e.add<AudioSource>();
    amb.clip = "Wind";
    amb.playOnAwake = true;
    e.setActive(true);
    EXPECT_TRUE(amb.isPlaying());
    e.setActive(false);
    EXPECT_FALSE(amb.isPlaying()) << "deactivation stops a source";
    amb.Play();
    amb.PlayOneShot("Gust");
    EXPECT_FALSE(amb.isPlaying()) << "an inactive source plays nothing";
    EXPECT_TRUE(w.log().contains("AudioSource on \"Ambience\" cannot play"));
    EXPECT_EQ(audio.played("Gust"), 0);
    e.setActive(true);
    // The two activations are the only starts: the Play refused while the entity was inactive is
    // not counted.
    EXPECT_EQ(audio.played("Wind"), 2) << "plays on each activation";

    e.destroy();
    run(kFrame * 2); // a destroyed source drops out of the service without harm
    EXPECT_EQ(audio.played("Wind"), 2);
}

} // namespace
