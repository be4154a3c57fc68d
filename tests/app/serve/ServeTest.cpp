// `serve` as a whole, with the built-in player at the controls: the address comes first, the
// run ends by itself, its recording plays again to the same end, and the token stays secret.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/scenario/ScenarioRunner.h"
#include "app/serve/Serve.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // The process id separates parallel test processes and the counter separates tests within
        // one process, giving names that end in "-0", "-1" and so on.
        dir_ = fs::temp_directory_path() / ("fps-serve-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir_ / "data");
        o_.play.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o_.play.game.buildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
        o_.play.game.dataDir = dir_ / "data";
        // The system picks a free port, so the test learns it only from the printed address.
        o_.port = 0;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& f) {
        // Binary mode keeps the bytes as they are on disk for the token search.
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    ServeOptions o_;
};

TEST_F(ServeTest, AnAutopilotSessionIsARecordingThatPlaysAgainToTheSameEnd) {
    o_.autopilot = true;
    o_.speed = 30;
    o_.play.seconds = 40; // into the first level
    o_.record = dir_ / "session.scn";
    std::ostringstream out, err;
    ASSERT_EQ(serve(o_, out, err), 0) << err.str();

    const std::string text = out.str();
    // The address must be the whole first line, since regex_match allows nothing before or after
    // it. The match also points into this string, so it has to stay alive while m is used.
    const std::string first = text.substr(0, text.find('\n'));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(http://127\.0\.0\.1:[0-9]+/([0-9a-f]{32})/)"))) << first;
    const std::string token = m[1];
    EXPECT_NE(text.find("stopped: the time limit of 40 s"), std::string::npos);
    EXPECT_NE(text.find("summary after 40.000 s"), std::string::npos);

    const std::string script = read(o_.record);
    EXPECT_NE(script.find("\nboot\n"), std::string::npos);
    EXPECT_NE(script.find("click \"Menu/Campaign\""), std::string::npos);
    EXPECT_NE(script.find("input \"Mouse X\""), std::string::npos);
    EXPECT_NE(script.find("expect scene \"Subway\""), std::string::npos);
    // The token was printed once, as the address, and went nowhere else.
    EXPECT_EQ(text.find(token, text.find(token) + 1), std::string::npos);
    EXPECT_EQ(script.find(token), std::string::npos);
    // The run's data directory is searched at every depth.
    for (const auto& f : fs::recursive_directory_iterator(dir_ / "data"))
        if (f.is_regular_file()) {
            EXPECT_EQ(read(f.path()).find(token), std::string::npos) << f.path();
        }

    std::ostringstream runOut;
    GameOptions fresh = o_.play.game;
    // The replay must not be pointed at the data the first run saved, or it could start from a
    // different state than the recording did.
    fresh.dataDir.clear();
    ScenarioRunner replay(fresh, runOut);
    replay.runFile(o_.record);
    EXPECT_EQ(replay.failed(), 0u) << runOut.str();
    EXPECT_EQ(replay.errors(), 0u) << runOut.str();
    // Zero failures alone would also hold for a script that checks nothing, so a minimum number of
    // passed expectations is required.
    EXPECT_GE(replay.passed(), 4u);
}

TEST_F(ServeTest, ItCannotStartWithoutItsPortOrThreeJs) {
    // Each case must return 1, name its reason on err and leave out empty, so not even the address
    // is printed. The "nothree" directory does not exist, because SetUp creates only "data".
    struct Case {
        std::string listen;
        fs::path three;
        std::string says;
    } cases[] = {
        {"not-an-address", "/usr/share/javascript/three", "is not an IP address"},
        {"127.0.0.1", dir_ / "nothree", "three.js is not installed"},
    };
    for (const auto& c : cases) {
        o_.listen = c.listen;
        o_.threeDir = c.three;
        // Keeps the test short should serve start after all.
        o_.play.seconds = 1;
        std::ostringstream out, err;
        EXPECT_EQ(serve(o_, out, err), 1) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << c.says; // nothing ran
    }
}

} // namespace
} // namespace app
