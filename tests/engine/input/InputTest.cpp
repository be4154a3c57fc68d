/*
 * Checks when input set from outside becomes visible to game code. Keys and axes set between
 * frames wait until the input step of the next frame, then hold the same values for its update and
 * late update. A small component writes down what each hook reads, and the fixture returns those
 * lines frame by frame for comparison.
 */
#include "platform/engine/input/Input.h"

#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads the input as game code does, in its start, update and late update.
class InputReader : public engine::Component {
public:
    std::vector<std::string> seen; // one entry per hook that ran
    // Builds a line such as "update down held 0.000000": a word appears only if its query is true,
    // and the axis value always ends the line.
    void read(const char* hook) {
        auto& in = engine::inputOf(world());
        std::string s = hook;
        if (in.keyDown("Jump")) s += " down";
        if (in.key("Jump")) s += " held";
        if (in.keyUp("Jump")) s += " up";
        s += ' ';
        s += std::to_string(in.axis("Horizontal"));
        seen.push_back(s);
    }
    void onStart() override { read("start"); }
    void onUpdate() override { read("update"); }
    void onLateUpdate() override { read("late"); }
};

ENGINE_COMPONENT(InputReader) {}

namespace {

using namespace engine;

struct InputFixture : ::testing::Test {
    World w;
    Input& input = inputOf(w);
    InputReader& reader = w.createEntity("Reader").add<InputReader>();
    // Clearing first leaves only this frame's lines. The first frame of a test also has a "start"
    // line, so tests that compare with both() run one frame beforehand.
    std::vector<std::string> frame() {
        reader.seen.clear();
        w.frame(1.0 / 60);
        return reader.seen;
    }
};

std::vector<std::string> both(const std::string& s) { return {"update " + s, "late " + s}; }

TEST_F(InputFixture, EachEdgeIsSeenInOneFrameOnly) {
    const std::string none = std::to_string(0.0f);
    input.setKey("Jump", true);
    EXPECT_FALSE(input.key("Jump")) << "taken in at the next frame's input step";
    EXPECT_FALSE(input.keyDown("Jump"));
    // Starts run before the input step: the new frame's edge is not theirs yet.
    EXPECT_EQ(frame(),
              (std::vector<std::string>{"start " + none, "update down held " + none, "late down held " + none}));
    EXPECT_FALSE(input.keyDown("Jump")) << "between frames";
    // The edge ends with its frame, but the held state stays until a release is taken in.
    EXPECT_TRUE(input.key("Jump"));
    EXPECT_EQ(frame(), both("held " + none));
    input.setKey("Jump", true); // already held: no new edge
    EXPECT_EQ(frame(), both("held " + none));
    input.setKey("Jump", false);
    EXPECT_EQ(frame(), both("up " + none));
    EXPECT_EQ(frame(), both(none));
}

TEST_F(InputFixture, ATapBetweenTwoFramesShowsBothEdges) {
    frame();
    input.setKey("Jump", true);
    input.setKey("Jump", false);
    // Both edges survive although the key is already up again when the frame takes them in, so a
    // quick tap is not lost. There is no "held", since that tells the state at the end.
    EXPECT_EQ(frame(), both("down up " + std::to_string(0.0f)));
    EXPECT_EQ(frame(), both(std::to_string(0.0f)));
}

TEST_F(InputFixture, AxesHoldTheirValueForTheWholeFrame) {
    frame();
    input.setAxis("Horizontal", 0.5f);
    EXPECT_EQ(input.axis("Horizontal"), 0) << "until the input step";
    EXPECT_EQ(frame(), both(std::to_string(0.5f)));
    EXPECT_EQ(frame(), both(std::to_string(0.5f))) << "held until set again";
    EXPECT_EQ(input.axis("Mouse X"), 0) << "never set";
}

TEST_F(InputFixture, MouseButtonsAreKeysByName) {
    input.setKey("mouse 0", true);
    frame();
    // The button number is matched to the key named "mouse " and that number, so both ways of
    // asking read one state.
    EXPECT_TRUE(input.mouseButton(0));
    EXPECT_FALSE(input.mouseButton(1));
    input.setCursorLock(CursorLockMode::Locked);
    input.setCursorVisible(false);
    EXPECT_EQ(input.cursorLock(), CursorLockMode::Locked);
    EXPECT_FALSE(input.cursorVisible());
    EXPECT_EQ(&inputOf(w), &input) << "one input per world";
}

} // namespace
