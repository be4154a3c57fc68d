#pragma once
// Device services of a world: opening web links, quitting, network reachability.
//
// openUrl opens only an absolute http or https address (the scheme in any letter case, then
// "://" and a host; no control characters). Anything else (file:, javascript:, a bare path)
// is refused with a log line and not recorded. Every link accepted is recorded in order, for
// tests and scenarios. It then goes to the launcher: none by default, so headless runs and
// tests open nothing; the program calls useSystemBrowser(), which starts `xdg-open` with the
// address as its one argument through posix_spawnp — never a shell, so nothing in the address
// is ever interpreted. A browser that cannot be started is logged; the game does not learn of it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/engine/World.h"

namespace engine {

class Device : public Service {
public:
    // Receives the program and its arguments, argv[0] first.
    using Launcher = std::function<void(const std::vector<std::string>& argv)>;

    explicit Device(World& world) : world_(world) {}
    ~Device() override;

    // False when refused.
    bool openUrl(std::string_view url);
    static bool isWebAddress(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    bool opened(std::string_view url) const;

    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    void useSystemBrowser();
    // Starts a program found on PATH with exactly these arguments, no shell; its pid, or -1
    // with errno set.
    static pid_t spawnProgram(const std::vector<std::string>& argv);

    void quit() { world_.quit(); }
    bool quitRequested() const { return world_.quitRequested(); }
    bool networkReachable() const { return world_.networkReachable(); }
    void setNetworkReachable(bool on) { world_.setNetworkReachable(on); }

    void onFrameEnd() override { reap(); }

private:
    void reap();

    World& world_;
    Launcher launcher_;
    std::vector<std::string> opened_;
    std::vector<pid_t> children_; // browsers started, waited for without blocking
};

// The world's device service, made on first use.
Device& deviceOf(World& world);

} // namespace engine
