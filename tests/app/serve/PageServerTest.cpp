// The server of the live page, from outside as a browser or anyone else on the machine reaches
// it: the token on every path, the Origin rule on the socket, one controlling page, the size
// limit and malformed messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "app/serve/PageServer.h"

namespace app {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

// The tests build their paths as "/" + token + "/", 34 characters in all, and compare log lines
// against this text.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// The server has no thread of its own here: it moves only while the test's thread is inside
// runUntil. Client work that waits for an answer therefore has to go through whileServing, or it
// would block with nobody to answer it.
class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(false); }
    // May be called again within a test to replace the server that SetUp started; the port is then
    // new, so host_ is set again too.
    void start(bool watchOnly) {
        server_.reset();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        three_ = fs::temp_directory_path() / ("fps-pageserver-" + std::to_string(getpid()));
        fs::create_directories(three_);
        std::ofstream(three_ / "three.module.js") << "export const REVISION = 'test';\n";
        PageServerOptions o;
        o.watchOnly = watchOnly;
        // Port 0 lets the system pick a free one; the real number is known only after listen.
        o.port = 0;
        o.token = kToken;
        o.threeDir = three_;
        // The first callback collects the log lines for later checks, the second supplies the
        // welcome that a new page reads right after its control message.
        server_.emplace(
            o, [this](const std::string& line) { logged_.push_back(line); },
            [] { return std::vector<std::string>{R"({"t":"scene","name":"X","objs":[]})"}; });
        std::string why;
        ASSERT_TRUE(server_->listen(why)) << why;
        host_ = "127.0.0.1:" + std::to_string(server_->port());
    }
    void TearDown() override {
        // The server goes before the directory it serves three.js from.
        server_.reset();
        fs::remove_all(three_);
    }

    // Runs `client` on its own thread while this one serves, as the game's loop would.
    template <class F> auto whileServing(F client) {
        // The client uses blocking calls, so it needs a second thread. The reference captures in
        // the callers hold because the result is awaited before this returns.
        auto f = std::async(std::launch::async, client);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Serving in slices of 5 ms lets the loop notice soon that the client has finished.
        while (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < until)
            server_->runUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        // An exception thrown in the client, such as a failed connect, is rethrown here on the
        // test's thread.
        return f.get();
    }
    void serveFor(std::chrono::milliseconds d) { server_->runUntil(std::chrono::steady_clock::now() + d); }

    // One plain request; as a browser's socket upgrade from a page at `origin` when one is given.
    http::response<http::string_body> get(const std::string& target, const std::string* origin = nullptr) {
        return whileServing([&] {
            asio::io_context io;
            beast::tcp_stream s(io);
            s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
            http::request<http::empty_body> req(http::verb::get, target, 11);
            req.set(http::field::host, host_);
            // There are three cases: null sends a plain GET, an empty string sends an upgrade with
            // no Origin header, and other text sends an upgrade with that Origin.
            if (origin) {
                req.set(http::field::connection, "Upgrade");
                req.set(http::field::upgrade, "websocket");
                req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
                req.set(http::field::sec_websocket_version, "13");
                if (!origin->empty()) req.set(http::field::origin, *origin);
            }
            http::write(s, req);
            beast::flat_buffer b;
            http::response<http::string_body> res;
            // A 101 answer has no body, so this read ends after its header and does not wait for
            // socket frames.
            http::read(s, b, res);
            return res;
        });
    }

    // io stands before ws because the stream is built on it and must be destroyed first.
    struct Page {
        asio::io_context io;
        websocket::stream<beast::tcp_stream> ws{io};
        beast::flat_buffer buffer;
        std::string read() {
            // A read appends to the buffer, so the previous message is dropped first; otherwise
            // two JSON texts would run together and fail to parse.
            buffer.consume(buffer.size());
            ws.read(buffer);
            return beast::buffers_to_string(buffer.data());
        }
    };
    // Opens the socket with that path and Origin; none when the upgrade was refused.
    std::unique_ptr<Page> open(const std::string& target, const std::string& origin) {
        auto page = std::make_unique<Page>();
        const bool ok = whileServing([&] {
            beast::get_lowest_layer(page->ws).connect(
                tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
            // The decorator changes the upgrade request as it is built, so it must be set before
            // the handshake.
            page->ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) {
                if (!origin.empty()) r.set(http::field::origin, origin);
            }));
            // With an error code a refused upgrade becomes a null page instead of an exception; a
            // failed connect still throws.
            beast::error_code ec;
            page->ws.handshake(host_, target, ec);
            return !ec;
        });
        return ok ? std::move(page) : nullptr;
    }
    std::string readOn(Page& p) {
        return whileServing([&] { return p.read(); });
    }
    void write(Page& p, const std::string& text) {
        whileServing([&] {
            p.ws.text(true);
            p.ws.write(asio::buffer(text));
            return 0;
        });
        // The write returns once the bytes are handed to the system, perhaps before the server has
        // read them. This extra time lets the message arrive, so that take() straight afterwards
        // shows its effect.
        serveFor(std::chrono::milliseconds(50));
    }

    fs::path three_;
    std::optional<PageServer> server_;
    std::vector<std::string> logged_;
    std::string host_;
};

TEST_F(PageServerTest, EveryPathNeedsTheRunsToken) {
    const std::string t = std::string("/") + kToken + "/";
    // Two of the refused targets are near misses: one token differs only in its last character,
    // and the substr case drops that character, leaving 31 of 32. With the right token, a path
    // containing ".." gets 404 even though it would resolve to a file that exists.
    struct Case {
        std::string target;
        unsigned status;
    } cases[] = {
        {"/", 403},
        {"/index.html", 403},
        {"/page.js", 403},
        {"/ws", 403},
        {"/0123456789abcdef0123456789abcdee/", 403},
        {t.substr(0, t.size() - 2) + "/", 403},
        {"/three/three.module.js", 403},
        {t, 200},
        {t + "?x=1", 200},
        {t + "page.js", 200},
        {t + "three/three.module.js", 200},
        {t + "three/../three/three.module.js", 404},
        {t + "three/nothere.js", 404},
        {t + "nothere.js", 404},
    };
    for (const auto& c : cases) {
        const auto res = get(c.target);
        EXPECT_EQ(res.result_int(), c.status) << c.target;
        if (c.status == 403) {
            EXPECT_EQ(res.body().find("fpsgame"), std::string::npos) << c.target;
        }
    }
    EXPECT_NE(get(t).body().find("page.js"), std::string::npos);
    EXPECT_EQ(get(t + "three/three.module.js").body(), "export const REVISION = 'test';\n");
    // This covers the requests that carried the right token as well as the refused ones.
    for (const auto& l : logged_) EXPECT_EQ(l.find(kToken), std::string::npos) << l;
}

TEST_F(PageServerTest, TheSocketNeedsTheTokenAndThePagesOwnOrigin) {
    const std::string ws = std::string("/") + kToken + "/ws";
    const std::string own = "http://" + host_;
    // One foreign origin starts with "localhost" and ends in the right port, so comparing only the
    // start or the end would let it through. A missing Origin is refused like a wrong one.
    struct Case {
        std::string target, origin;
        unsigned status;
    } cases[] = {
        {"/ws", own, 403},
        {"/wrongtoken/ws", own, 403},
        {ws, "http://evil.example", 403},
        {ws, "http://localhost.evil.example:" + std::to_string(server_->port()), 403},
        {ws, "null", 403},
        {ws, "", 403},
        {ws, own, 101},
    };
    // Each case runs twice: the raw request shows the exact status, and the WebSocket client shows
    // whether a socket really opens.
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.target, &c.origin).result_int(), c.status) << c.target << " from " << c.origin;
        EXPECT_EQ(open(c.target, c.origin) != nullptr, c.status == 101) << c.target << " from " << c.origin;
    }
}

TEST_F(PageServerTest, OnePageControlsAndTheOthersWatch) {
    const std::string ws = std::string("/") + kToken + "/ws", own = "http://" + host_;
    auto first = open(ws, own);
    ASSERT_TRUE(first);
    EXPECT_EQ(json::parse(readOn(*first))["control"], true);
    EXPECT_EQ(json::parse(readOn(*first))["t"], "scene"); // the welcome
    auto second = open(ws, own);
    ASSERT_TRUE(second);
    EXPECT_EQ(json::parse(readOn(*second))["control"], false);
    // Takes the welcome off the socket, so that the next read on this page gets the refusal.
    readOn(*second);
    EXPECT_EQ(server_->pages(), 2u);

    write(*second, R"({"t":"key","name":"mouse 0","down":true})");
    EXPECT_TRUE(server_->take().empty());
    EXPECT_EQ(json::parse(readOn(*second))["t"], "refused");
    write(*first, R"({"t":"key","name":"mouse 0","down":true})");
    // Taking also empties the queue, which is why the later look message is again counted as one.
    auto got = server_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "mouse 0");

    // The page in control leaves: the one that watched takes over.
    whileServing([&] {
        // A close waits for the other side's close frame, so the server has to run meanwhile.
        first->ws.close(websocket::close_code::normal);
        return 0;
    });
    // Gives the server time to drop the first page and pass control on.
    serveFor(std::chrono::milliseconds(50));
    EXPECT_EQ(json::parse(readOn(*second))["control"], true);
    write(*second, R"({"t":"look","x":1.5,"y":0})");
    EXPECT_EQ(server_->take().size(), 1u);

    server_->broadcast(R"({"t":"f","fr":7})");
    EXPECT_EQ(json::parse(readOn(*second))["fr"], 7);
}

TEST_F(PageServerTest, WhileTheBuiltInPlayerPlaysEveryPageWatches) {
    // Replaces the server from SetUp, before host_ is read for the origin below.
    start(true);
    const std::string ws = std::string("/") + kToken + "/ws", own = "http://" + host_;
    auto page = open(ws, own);
    ASSERT_TRUE(page);
    // Even the first and only page is not given control.
    EXPECT_EQ(json::parse(readOn(*page))["control"], false);
    readOn(*page);
    write(*page, R"({"t":"key","name":"mouse 0","down":true})");
    EXPECT_TRUE(server_->take().empty());
    EXPECT_EQ(json::parse(readOn(*page))["t"], "refused");
}

TEST_F(PageServerTest, BadMessagesAreRefusedAndTheRestGoesOn) {
    const std::string ws = std::string("/") + kToken + "/ws", own = "http://" + host_;
    auto page = open(ws, own);
    ASSERT_TRUE(page);
    readOn(*page);
    readOn(*page);
    // In turn: text that is not JSON, JSON that is not an object, a key name that is not accepted,
    // and an axis value far too large. Each must queue nothing and still be answered.
    for (const std::string bad :
         {"{bad", "[]", R"({"t":"key","name":"rm -rf","down":true})", R"({"t":"axis","name":"Horizontal","v":1e9})"}) {
        write(*page, bad);
        EXPECT_TRUE(server_->take().empty()) << bad;
        EXPECT_EQ(json::parse(readOn(*page))["t"], "refused") << bad;
    }
    // The page is still heard after them.
    write(*page, R"({"t":"click","id":3})");
    EXPECT_EQ(server_->take().size(), 1u);

    // Over the size limit: that page is cut off, and nothing of it reaches the game.
    const std::uint64_t before = server_->refused();
    // The padding alone is kMaxPageMessage long, so the whole text is over the limit. The message
    // is otherwise a well-formed look, which leaves its size as the reason for the refusal.
    write(*page, R"({"t":"look","x":1,"y":1,"pad":")" + std::string(kMaxPageMessage, 'x') + "\"}");
    const beast::error_code closed = whileServing([&] {
        beast::error_code ec;
        // The close frame ends this read with error::closed, and only then does reason() hold the
        // code the server gave.
        page->ws.read(page->buffer, ec);
        return ec;
    });
    EXPECT_EQ(closed, websocket::error::closed);
    EXPECT_EQ(page->ws.reason().code, websocket::close_code::too_big);
    EXPECT_TRUE(server_->take().empty());
    EXPECT_GT(server_->refused(), before);
    serveFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server_->pages(), 0u);
    // Another page is served as before.
    auto next = open(ws, own);
    ASSERT_TRUE(next);
    // With no page left, the newcomer gets control at once.
    EXPECT_EQ(json::parse(readOn(*next))["control"], true);
    ASSERT_FALSE(logged_.empty());
    // A run of four x's could come only from the padding, so this shows that the oversized text
    // was not copied into the log.
    for (const auto& l : logged_) EXPECT_EQ(l.find("xxxx"), std::string::npos) << l;
}

} // namespace
} // namespace app
