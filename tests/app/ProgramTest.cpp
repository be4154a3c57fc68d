#include "app/Program.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "scenes");
        write("scenes/manifest.json", R"({ "startup": "Boot", "scenes": { "Boot": "boot.json" } })");
        write("scenes/boot.json", R"({ "entities": [ { "name": "Keeper", "components": [ { "type": "TestProbe" } ] } ] })");
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    // Runs the program; its standard output in `out_`.
    int program(std::vector<std::string> args) {
        args.insert(args.begin(), "fpsgame");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        int rc = runProgram(static_cast<int>(argv.size()), argv.data());
        out_ = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string scenes() const { return (dir_ / "scenes").string(); }

    testsupport::TempDir tmp_{"fps-program"};
    fs::path dir_ = tmp_.path();
    std::string out_;
};

TEST_F(ProgramTest, CheckPrintsEveryErrorWithItsFileAndPlace) {
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 0);
    EXPECT_EQ(out_, "1 scene checked, 0 errors\n");

    write("scenes/manifest.json", R"({ "startup": "Boot", "scenes": { "Boot": "boot.json", "Bad": "bad.json", "Gone": "gone.json" } })");
    write("scenes/bad.json", R"({ "entities": [ { "name": "X", "components": [ { "type": "TestProbe", "fields": { "delay": "slow" } } ] } ] })");
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 1);
    EXPECT_NE(out_.find("bad.json: /entities/0/components/0/fields/delay: "), std::string::npos) << out_;
    EXPECT_NE(out_.find("gone.json: "), std::string::npos) << out_;
    EXPECT_NE(out_.find("3 scenes checked, 2 errors"), std::string::npos) << out_;

    write("scenes/manifest.json", "{ not json");
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 1);
    EXPECT_NE(out_.find("manifest.json"), std::string::npos) << out_;
}

TEST_F(ProgramTest, RunExitCodes) {
    write("pass.scn", "boot\nexpect scene \"Boot\"\n");
    write("fail.scn", "expect time == 1\n");
    write("error.scn", "bogus\n");
    const std::string p = (dir_ / "pass.scn").string(), f = (dir_ / "fail.scn").string(), e = (dir_ / "error.scn").string();
    EXPECT_EQ(program({"run", "--scenes", scenes(), p}), 0);
    EXPECT_EQ(out_, "1 passed, 0 failed\n");
    EXPECT_EQ(program({"run", "--scenes", scenes(), p, f}), 1);
    EXPECT_EQ(program({"run", "--scenes", scenes(), f, e, p}), 2);
    EXPECT_NE(out_.find("1 passed, 1 failed"), std::string::npos) << out_;
    EXPECT_EQ(program({"run", "--help"}), 0);
    EXPECT_NE(out_.find("--data-dir"), std::string::npos);
    EXPECT_EQ(program({"run", "--scenes", scenes()}), 2); // no FILE
    EXPECT_EQ(program({"run", "--fps", "0", p}), 2);
    EXPECT_EQ(program({}), 2);
}

TEST_F(ProgramTest, PlayRunsTheStartUpSceneOnTheDataFolder) {
    const fs::path data = dir_ / "data" / "nested";
    EXPECT_EQ(program({"play", "--scenes", scenes(), "--data-dir", data.string(), "--seconds", "2"}), 0);
    EXPECT_NE(out_.find("Boot") , std::string::npos) << out_;
    EXPECT_NE(out_.find("scene \"Boot\""), std::string::npos) << out_;
    EXPECT_NE(out_.find("stopped: the time limit of 2 s"), std::string::npos) << out_;
    EXPECT_NE(out_.find("(120 frames)"), std::string::npos) << out_;
    EXPECT_TRUE(fs::exists(data / "progress.db"));
    EXPECT_EQ(fs::directory_iterator(data) == fs::directory_iterator(), false);
    // The game log keeps the timeline's lines, from before the first frame on.
    std::stringstream log;
    log << std::ifstream(data / "game.log").rdbuf();
    EXPECT_NE(log.str().find("Scene \"Boot\" loaded"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Settings: opened"), std::string::npos) << log.str();
}

TEST_F(ProgramTest, AnUnusableDataFolderStopsBeforeAnythingStarts) {
    write("plainfile", "x");
    const std::string bad = (dir_ / "plainfile" / "data").string();
    EXPECT_NE(program({"play", "--scenes", scenes(), "--data-dir", bad}), 0);
    EXPECT_EQ(out_.find("Scene"), std::string::npos) << out_;
    write("s.scn", "boot\n");
    EXPECT_NE(program({"run", "--scenes", scenes(), "--data-dir", bad, (dir_ / "s.scn").string()}), 0);
    EXPECT_EQ(out_, "");
}

} // namespace
} // namespace app
