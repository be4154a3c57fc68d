#include "platform/engine/store/Settings.h"

#include "platform/engine/Log.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Settings;

// The game loop in miniature: every frame derives all keys from one frame number and commits.
[[noreturn]] void writeFramesUntilKilled(const fs::path& file, pid_t parent, int readyFd) {
    // Never outlive a test run that died before it could kill us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(5);
    Log log;
    Settings s(log);
    if (!s.open(file)) ::_exit(3);
    int frame = s.getInt("Frame", 0);
    for (bool told = false;; told = true) {
        ++frame;
        s.setInt("Frame", frame);
        s.setInt("A", frame * 2);
        s.setText("B", std::to_string(frame));
        s.setFloat("C", static_cast<float>(frame) * 0.5f);
        s.commit();
        if (s.dirtyCount() != 0) ::_exit(4);
        // Ready once a frame is committed, so every kill lands among committing frames even
        // on a busy machine.
        if (!told && ::write(readyFd, "r", 1) != 1) ::_exit(6);
    }
}

TEST(SettingsCrash, KilledWriterAlwaysLeavesAFinishedFrame) {
    const testsupport::TempDir scratch("settings-crash");
    const fs::path& dir = scratch.path();
    const fs::path file = dir / "progress.db";

    std::mt19937 rng(424242);
    std::uniform_int_distribution<int> delayUs(500, 10000);
    const pid_t parent = ::getpid();
    int last = 0;
    int advanced = 0;
    int inFrames = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Every fifth kill may land while the writer is still opening or creating the store.
        const bool inStartup = kill % 5 == 0;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            writeFramesUntilKilled(file, parent, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool opened = inStartup || ::read(ready[0], &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(opened && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        Log log;
        Settings s(log);
        ASSERT_TRUE(s.open(file));
        for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Info) << line.text;
        const int frame = s.getInt("Frame", 0);
        if (frame == 0) {
            EXPECT_EQ(s.size(), 0u);
        } else {
            EXPECT_EQ(s.size(), 4u);
            EXPECT_EQ(s.getInt("A", -1), frame * 2);
            EXPECT_EQ(s.getText("B", ""), std::to_string(frame));
            EXPECT_EQ(s.getFloat("C", -1.0f), static_cast<float>(frame) * 0.5f);
        }
        ASSERT_GE(frame, last) << "a committed frame was lost";
        if (!inStartup) {
            ++inFrames;
            if (frame > last) ++advanced;
        }
        last = frame;
    }
    // Each writer committed a frame before it was killed.
    EXPECT_EQ(advanced, inFrames);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

} // namespace
