/*
 * Checks web addresses, records the accepted ones and hands them to a launcher, if one is set. The
 * system browser launcher starts a child process and keeps its pid in children_. Finished children
 * are collected by reap, at each frame end and once more on destruction, without ever waiting for
 * one that still runs.
 */
#include "platform/engine/Device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

Device& deviceOf(World& world) { return world.ownedService<Device>(); }

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be given in lower case.
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text would count
// as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// For log lines: control characters of a refused address shown as '?'.
std::string printable(std::string_view s) {
    std::string out(s.substr(0, 200));
    std::replace_if(out.begin(), out.end(), isControl, '?');
    if (s.size() > 200) out += "...";
    return out;
}

} // namespace

bool Device::isWebAddress(std::string_view url) {
    std::size_t rest;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (rest == url.size() || url[rest] == '/') return false; // no host
    return std::none_of(url.begin(), url.end(), isControl);
}

bool Device::openUrl(std::string_view url) {
    if (!isWebAddress(url)) {
        world_.log().warningf("Refused to open \"{}\": only http and https addresses are opened", printable(url));
        return false;
    }
    opened_.emplace_back(url);
    world_.log().infof("Opening web link {}", url);
    if (launcher_) launcher_({"xdg-open", std::string(url)});
    return true;
}

bool Device::opened(std::string_view url) const {
    return std::find(opened_.begin(), opened_.end(), url) != opened_.end();
}

void Device::useSystemBrowser() {
    launcher_ = [this](const std::vector<std::string>& argv) {
        pid_t pid = spawnProgram(argv);
        if (pid < 0) world_.log().warningf("Could not start {}: {}", argv.front(), std::strerror(errno));
        else children_.push_back(pid);
    };
}

pid_t Device::spawnProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<std::string> copies = argv; // posix_spawnp takes non-const strings
    std::vector<char*> args;
    args.reserve(copies.size() + 1);
    for (auto& a : copies) args.push_back(a.data());
    // The argument array must end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = -1;
    int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns its error instead of setting errno, so it is copied there for callers.
    if (err != 0) {
        errno = err;
        return -1;
    }
    return pid;
}

void Device::reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running, so the pid stays. ECHILD means there is no such child
        // left to wait for, so the pid is dropped too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

Device::~Device() { reap(); }

} // namespace engine
