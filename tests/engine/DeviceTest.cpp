/*
 * Covers the way from openUrl to a launched program: which addresses pass, how an address becomes
 * an argument vector, and how a child process is spawned. The fixture swaps the launcher for a
 * recorder, so its tests start no browser and compare the arguments directly. The DeviceSpawn
 * tests start real programs and judge them by exit status or by files left in a temporary
 * directory.
 */
#include "platform/engine/Device.h"

#include "platform/engine/World.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Has a valid start followed by characters a shell would act on, such as ; $( ) | & and quotes, so
// it is accepted and must come through unchanged.
const std::string kTricky = "https://example.com/a;touch /tmp/x $(id) `id` | cat & \"q\" 'q'";

struct DeviceFixture : ::testing::Test {
    World w;
    // Bound to w, so w has to be declared first.
    Device& device = deviceOf(w);
    std::vector<std::vector<std::string>> launched;
    DeviceFixture() {
        device.setLauncher([this](const std::vector<std::string>& argv) { launched.push_back(argv); });
    }
};

TEST_F(DeviceFixture, OnlyWebAddressesAreOpened) {
    const char* accepted[] = {"https://play.google.com/store/apps/details?id=com.game", "http://example.com",
                              "HTTPS://EXAMPLE.COM/Privacy"};
    // These break different rules: another scheme, no host after the slashes, no scheme or no
    // slashes, empty text, a line break, or a leading dash, which a program could take for an
    // option.
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "ftp://example.com",
                             "https://",
                             "http:///etc/passwd",
                             "www.example.com",
                             "https:example.com",
                             "",
                             "https://example.com/a\nInjected log line",
                             "-https://example.com"};
    for (const char* url : accepted) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(device.openUrl(url));
        EXPECT_TRUE(device.opened(url));
        ASSERT_FALSE(launched.empty());
        EXPECT_EQ(launched.back(), (std::vector<std::string>{"xdg-open", url}));
    }
    const std::size_t launches = launched.size();
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        // Emptied per address so that a message from an earlier one cannot satisfy the check
        // below.
        w.log().clear();
        EXPECT_FALSE(device.openUrl(url));
        EXPECT_FALSE(device.opened(url));
        EXPECT_TRUE(w.log().contains("Refused to open"));
    }
    EXPECT_EQ(launched.size(), launches) << "nothing refused reaches the launcher";
    EXPECT_FALSE(w.log().contains("\nInjected")) << "a refused address cannot forge a log line";
    EXPECT_EQ(device.openedUrls().size(), std::size(accepted));
}

TEST_F(DeviceFixture, AnAddressIsOneArgumentWhateverItHolds) {
    EXPECT_TRUE(device.openUrl(kTricky));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", kTricky}));
    EXPECT_EQ(device.openedUrls(), std::vector<std::string>{kTricky});
}

TEST(DeviceSpawn, ArgumentsReachTheProgramAsGivenWithNoShell) {
    const testsupport::TempDir tmp("device-test");
    const fs::path& dir = tmp.path();
    // If a shell read this, the ; part and the $( ) part would each create a file, which is what
    // the last checks on dir look for.
    const std::string arg =
        "https://example.com/a;touch " + (dir / "pwned").string() + " $(touch " + (dir / "pwned2").string() + ")";
    // `test A = A` succeeds only when both arrive as single, unchanged arguments.
    pid_t pid = Device::spawnProgram({"test", arg, "=", arg});
    ASSERT_GT(pid, 0);
    int status = -1;
    // The spawned program is a direct child, so the test collects it here; status holds the exit
    // result only once this returns the pid.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));

    EXPECT_EQ(Device::spawnProgram({"no-such-program-fpsgame"}), -1);
    EXPECT_EQ(Device::spawnProgram({}), -1);
}

// The system browser path end to end, with a stand-in `xdg-open` first on PATH that writes
// down how many arguments it got and the first one.
TEST(DeviceSpawn, SystemBrowserGetsTheAddressAsItsOnlyArgument) {
    const testsupport::TempDir tmp("device-browser");
    const fs::path& dir = tmp.path();
    {
        std::ofstream s(dir / "xdg-open");
        // The script writes args.tmp and then renames it. A rename within one directory is atomic,
        // so the polling loop below cannot see args half written.
        s << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\n"
             "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);
    const std::string url = "https://example.com/a;touch " + (dir / "pwned").string();
    {
        World w;
        Device& device = deviceOf(w);
        device.useSystemBrowser();
        EXPECT_TRUE(device.openUrl(url));
        // Waits up to 1000 * 10 ms, ten seconds, since the browser runs beside the test.
        for (int i = 0; i < 1000 && !fs::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.frame(1.0 / 60); // reaps the finished browser
    }
    ::setenv("PATH", saved.c_str(), 1);
    std::ifstream in(dir / "args");
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

} // namespace
