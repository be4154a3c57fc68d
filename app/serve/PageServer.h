#pragma once
// The web server of `serve`: one page, its script, three.js and one WebSocket, on one thread
// that the game's loop lends it between frames (runUntil), so nothing it does races the game.
//
// Safety: every path starts with the run's token (/TOKEN/, /TOKEN/page.js, /TOKEN/three/...,
// /TOKEN/ws); anything else is 403 and says nothing more. A WebSocket upgrade must come from a
// page of this server (its Origin is "http://" and the Host it asked for); any other is 403.
// Requests are GET only, their headers at most 8 KB. The first page on the socket controls the
// game; pages that join while it is there only watch, until it leaves. A page's message over
// kMaxPageMessage bytes closes that page's socket (too big); a malformed one is refused with
// a reply to that page; either is logged through `log`, without the message, and the game
// never sees it. A page that cannot keep up with the stream (more than kMaxQueued messages
// waiting) is dropped. The token is never logged.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/serve/PageMessage.h"

namespace app {

struct PageServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 8080; // 0: any free one
    std::string token;
    std::filesystem::path threeDir; // three.module.js lives here
    bool watchOnly = false;         // no page controls (the built-in player plays)
};

class PageServer {
public:
    static constexpr std::size_t kMaxQueued = 600; // ten seconds of frames

    using Log = std::function<void(const std::string&)>;
    // A page joined: what it must be sent first (the present scene and screen).
    using Welcome = std::function<std::vector<std::string>()>;

    PageServer(PageServerOptions options, Log log, Welcome welcome);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds and listens; false with the reason.
    bool listen(std::string& why);
    unsigned short port() const;
    // http://ADDRESS:PORT/TOKEN/
    std::string url() const;

    // Serves until the time comes (or until stop was asked for); a Ctrl-C or termination
    // signal sets interrupted().
    void runUntil(std::chrono::steady_clock::time_point until);
    bool interrupted() const;

    // To every page on the socket.
    void broadcast(const std::string& message);
    // The controlling page's messages since the last call, in order.
    std::vector<PageMessage> take();
    std::size_t pages() const;
    std::uint64_t refused() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// 32 hex digits from the system's random source.
std::string newToken();

} // namespace app
