/*
 * Serves the live page over HTTP and streams the game to it over WebSockets. A connection starts
 * as an HttpConnection and, on an accepted upgrade, hands its socket to a Socket, which joins the
 * shared list. One page at most is in control; its checked messages wait in the inbox until
 * take(), while broadcast() queues text for every page. All handlers run on the thread that calls
 * runUntil(), so the shared state has no locks and nothing moves between those calls. listen()
 * must succeed before port() or url() is used.
 */
#include "app/serve/PageServer.h"

#include <csignal>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include "app/serve/PageFiles.h"

namespace app {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxHeader = 8 * 1024;

// Equal texts, in time that does not tell how much of them matched.
bool sameSecret(std::string_view a, std::string_view b) {
    // Unequal lengths end at once, so only the content is compared in even time; the caller cuts
    // its text to the expected length first.
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    // Gathers the differing bits of every byte with no early exit. For "ab" and "ac" the last pair
    // leaves 1, so the texts differ.
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

// A file name under three.js's folder: letters, digits, '.', '_', '-' and '/' between names.
bool plainPath(std::string_view p) {
    // A leading slash must go because joining an absolute path to a folder replaces the folder.
    // Two dots are refused anywhere, even inside a name such as "a..b.js".
    if (p.empty() || p.size() > 200 || p.front() == '/' || p.find("..") != std::string_view::npos) return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '/'))
            return false;
    return true;
}

} // namespace

// The state shared by all connections. Connections hold a plain reference to it, so it must
// outlive their handlers.
struct PageServer::Impl {
    struct Socket;

    PageServerOptions options;
    Log log;
    Welcome welcome;
    // Declared ahead of the acceptor and the signal set, which are built on it and have to be
    // destroyed before it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io, SIGINT, SIGTERM};
    bool interrupted = false;
    // Ids only grow and the map is sorted, so the first entry is the page that has been here
    // longest; promote() depends on that.
    std::map<std::uint64_t, std::shared_ptr<Socket>> sockets;
    std::uint64_t nextSocket = 1;
    std::uint64_t controller = 0; // the socket in control; 0: none
    std::vector<PageMessage> inbox;
    std::uint64_t refused = 0;
    // std::less<> allows lookups by string_view without building a string. Map entries stay in
    // place on insertion, so pointers given out by threeFile() remain valid.
    std::map<std::string, std::string, std::less<>> threeCache;

    void refuse(const std::string& why) {
        ++refused;
        log("page: refused " + why);
    }

    void accept();
    void promote();
    const std::string* threeFile(std::string_view name);
};

using Impl = PageServer::Impl;

// One WebSocket page.
struct PageServer::Impl::Socket : std::enable_shared_from_this<PageServer::Impl::Socket> {
    Impl& server;
    std::uint64_t id;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer in;
    // Messages are shared, so one broadcast text is stored once however many pages are sent it.
    std::deque<std::shared_ptr<const std::string>> out;
    bool writing = false, closed = false;

    Socket(Impl& s, std::uint64_t i, tcp::socket&& sock) : server(s), id(i), ws(std::move(sock)) {}

    void start(http::request<http::empty_body> req) {
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // A longer message ends the read with message_too_big, which read() counts as a refusal
        // before it drops the page.
        ws.read_message_max(kMaxPageMessage);
        ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->drop();
            self->joined();
        });
    }

    void joined() {
        server.sockets[id] = shared_from_this();
        // The first page to join while nobody is in control gets it; in watch-only mode none does.
        // The role goes out before the welcome messages, and both are queued before any later
        // broadcast.
        const bool control = !server.options.watchOnly && server.controller == 0;
        if (control) server.controller = id;
        send(std::make_shared<const std::string>(fmt::format(R"({{"t":"role","control":{}}})", control)));
        for (auto& m : server.welcome()) send(std::make_shared<const std::string>(std::move(m)));
        read();
    }

    // Starts one read, whose handler starts the next, so reads never overlap. A closed or broken
    // connection drops the page without counting as a refusal.
    void read() {
        ws.async_read(in, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::message_too_big)
                    self->server.refuse(fmt::format("a message over {} bytes", kMaxPageMessage));
                return self->drop();
            }
            self->received();
            self->read();
        });
    }

    void received() {
        const std::string text = beast::buffers_to_string(in.data());
        // The buffer must be emptied, or the next message would be appended to this one.
        in.consume(in.size());
        PageMessage m;
        std::string why;
        // The empty branch is deliberate: a failed parse has already filled in the reason. A
        // watching page's message is parsed first, so a malformed one is answered with its own
        // fault, not with the lack of control.
        if (!ws.got_text()) why = "a binary message";
        else if (!parsePageMessage(text, m, why)) {
        } else if (server.controller != id) why = "input from a page that only watches";
        if (why.empty()) {
            // With a full inbox the message is discarded without a reply or a count, which bounds
            // memory if take() is not called for a while.
            if (server.inbox.size() < kMaxQueued) server.inbox.push_back(std::move(m));
            return;
        }
        // Cleaned once, before both the log and the reply, because the reply is put together
        // without JSON escaping.
        why = printable(why);
        server.refuse(why);
        send(std::make_shared<const std::string>(fmt::format(R"({{"t":"refused","why":"{}"}})", why)));
    }

    // A reason quotes a little of what the page sent: kept to plain ASCII, fit for the log and a
    // JSON string.
    static std::string printable(std::string_view s) {
        std::string o;
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            // Works byte by byte, so a quote becomes one question mark and a two-byte UTF-8
            // character becomes two.
            o += u < 0x20 || u >= 0x7f || c == '"' || c == '\\' ? '?' : c;
        }
        return o;
    }

    void send(std::shared_ptr<const std::string> m) {
        if (closed) return;
        // A page that falls behind is dropped rather than skipped over: frame messages carry only
        // changes, so a gap would leave its picture wrong.
        if (out.size() >= kMaxQueued) {
            server.log("page: dropped a page that could not keep up with the stream");
            return drop();
        }
        out.push_back(std::move(m));
        // Beast allows one write at a time on a stream. While one is running the message just
        // waits, and the write's handler goes on with the queue.
        if (!writing) write();
    }

    void write() {
        writing = true;
        ws.text(true);
        ws.async_write(asio::buffer(*out.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing = false;
            if (ec) return self->drop();
            self->out.pop_front();
            if (!self->out.empty()) self->write();
        });
    }

    void drop() {
        // Closing the socket makes pending reads and writes fail, and their handlers call this
        // again; the flag lets only the first call act.
        if (closed) return;
        closed = true;
        out.clear();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        // Erasing from the list may release the last other reference, and the lines after it still
        // use this object.
        auto keep = shared_from_this();
        server.sockets.erase(id);
        // Runs after the erase, so the leaving page cannot be picked again.
        if (server.controller == id) server.promote();
    }
};

namespace {

// One HTTP connection, until it becomes a WebSocket or ends.
struct HttpConnection : std::enable_shared_from_this<HttpConnection> {
    Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::empty_body>> parser;

    HttpConnection(Impl& s, tcp::socket&& sock) : server(s), stream(std::move(sock)) {}

    void read() {
        // A parser serves a single message, so each request gets a new one.
        parser.emplace();
        parser->header_limit(kMaxHeader);
        parser->body_limit(0);
        // Set again for each request, so it also limits how long a kept connection may sit idle.
        stream.expires_after(std::chrono::seconds(30));
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                // Ordinary endings such as a timeout or a closed connection are not counted; the
                // rest are logged as refusals.
                if (ec != http::error::end_of_stream && ec != beast::error::timeout && ec != asio::error::eof &&
                    ec != asio::error::operation_aborted && ec != asio::error::connection_reset)
                    self->server.refuse("a request that is not plain HTTP");
                beast::error_code ignored;
                self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->handle(self->parser->release());
        });
    }

    void reply(http::status status, std::string_view type, std::string body, bool keepAlive) {
        // The write refers to the response until it completes, so the handler holds it too. 11
        // stands for HTTP/1.1.
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::server, "fpsgame");
        res->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        res->set(http::field::cache_control, "no-store");
        res->set("X-Content-Type-Options", "nosniff");
        res->set("Referrer-Policy", "no-referrer");
        res->keep_alive(keepAlive);
        res->body() = std::move(body);
        // Works out Content-Length from the body, so it has to follow the line that sets it.
        res->prepare_payload();
        http::async_write(stream, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            if (ec) return;
            if (!res->keep_alive()) {
                beast::error_code ignored;
                self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read();
        });
    }

    // The log gets the real reason while the client sees the same text for every cause, and the
    // connection is not kept.
    void forbidden(const std::string& why) {
        server.refuse(why);
        reply(http::status::forbidden, "text/plain; charset=utf-8", "403 Forbidden\n", false);
    }

    void handle(http::request<http::empty_body> req) {
        const std::string target(req.target());
        const std::string prefix = "/" + server.options.token + "/";
        // Drops the query: "/TOKEN/page.js?x=1" leaves "page.js" once the prefix is cut. Both
        // views point into target, which must stay alive while they are used.
        const std::string_view path = std::string_view(target).substr(0, target.find('?'));
        if (path.size() < prefix.size() || !sameSecret(path.substr(0, prefix.size()), prefix))
            return forbidden("a request without the run's token");
        const std::string_view rest = path.substr(prefix.size());
        if (websocket::is_upgrade(req)) {
            if (rest != "ws") return forbidden("an upgrade to something other than the socket");
            const auto origin = req[http::field::origin];
            const auto host = req[http::field::host];
            if (host.empty() || origin != "http://" + std::string(host))
                return forbidden("a socket from a foreign origin");
            // Takes the socket away from this connection, so nothing may read or reply on stream
            // afterwards.
            auto sock = std::make_shared<Impl::Socket>(server, server.nextSocket++, stream.release_socket());
            sock->start(std::move(req));
            return;
        }
        if (req.method() != http::verb::get) return forbidden("a request other than GET");
        const bool keep = req.keep_alive();
        if (rest.empty() || rest == "index.html") rest_file("index.html", keep);
        else if (rest.substr(0, 6) == "three/") {
            // The name is checked before threeFile() sees it, because threeFile() itself tests
            // only the ending.
            const std::string* f = plainPath(rest.substr(6)) ? server.threeFile(rest.substr(6)) : nullptr;
            if (!f) return reply(http::status::not_found, "text/plain; charset=utf-8", "404 Not Found\n", keep);
            reply(http::status::ok, "text/javascript; charset=utf-8", *f, keep);
        } else rest_file(rest, keep);
    }

    void rest_file(std::string_view name, bool keep) {
        if (auto f = pageFile(name)) return reply(http::status::ok, f->type, std::string(f->body), keep);
        reply(http::status::not_found, "text/plain; charset=utf-8", "404 Not Found\n", keep);
    }
};

} // namespace

// Each handler waits for the next connection, and a single failed accept does not end the chain.
// Closing the acceptor does, through operation_aborted.
void Impl::accept() {
    acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) std::make_shared<HttpConnection>(*this, std::move(sock))->read();
        accept();
    });
}

void Impl::promote() {
    // The longest-watching page takes over, so a page that stayed is not left watching nobody.
    controller = sockets.empty() || options.watchOnly ? 0 : sockets.begin()->first;
    // What is still queued came from the page that left, so it must not be played as the new
    // controller's input.
    inbox.clear();
    if (controller)
        sockets.begin()->second->send(std::make_shared<const std::string>(R"({"t":"role","control":true})"));
}

// Reads a file on first use and serves it from memory from then on, so later changes on disk are
// not seen. Failed lookups are not remembered and are tried again.
const std::string* Impl::threeFile(std::string_view name) {
    if (auto it = threeCache.find(name); it != threeCache.end()) return &it->second;
    if (name.size() < 3 || name.substr(name.size() - 3) != ".js") return nullptr;
    std::ifstream f(options.threeDir / std::string(name), std::ios::binary);
    if (!f) return nullptr;
    std::ostringstream s;
    s << f.rdbuf();
    return &threeCache.emplace(std::string(name), s.str()).first->second;
}

PageServer::PageServer(PageServerOptions options, Log log, Welcome welcome) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->log = std::move(log);
    impl_->welcome = std::move(welcome);
}

// Closes the sockets directly instead of through drop(), which would erase from the map during the
// walk and hand control to another page.
PageServer::~PageServer() {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& [id, s] : impl_->sockets) beast::get_lowest_layer(s->ws).socket().close(ignored);
    impl_->sockets.clear();
    impl_->io.stop();
}

bool PageServer::listen(std::string& why) {
    Impl& s = *impl_;
    beast::error_code ec;
    const auto addr = asio::ip::make_address(s.options.address, ec);
    if (ec) {
        why = fmt::format("--listen \"{}\" is not an IP address", s.options.address);
        return false;
    }
    const tcp::endpoint ep(addr, s.options.port);
    s.acceptor.open(ep.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so the first error is the one reported.
    // Address reuse must be set before the bind to affect it.
    if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(ep, ec);
    if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        why = fmt::format("cannot listen on {}:{}: {}", s.options.address, s.options.port, ec.message());
        return false;
    }
    // Only sets a flag, for the caller to poll with interrupted(). The handler runs inside
    // runUntil(), so a signal shows up there and not at once.
    s.signals.async_wait([&s](beast::error_code e, int) {
        if (!e) s.interrupted = true;
    });
    s.accept();
    return true;
}

// Asks the bound socket and not the options, so port 0 yields the port the system chose.
unsigned short PageServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string PageServer::url() const {
    const auto addr = impl_->acceptor.local_endpoint().address();
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    const std::string host = addr.is_v6() ? "[" + addr.to_string() + "]" : addr.to_string();
    return fmt::format("http://{}:{}/{}/", host, port(), impl_->options.token);
}

void PageServer::runUntil(std::chrono::steady_clock::time_point until) {
    // A context that was stopped or ran out of work returns at once from later runs until it is
    // restarted.
    impl_->io.restart();
    impl_->io.poll(); // what is ready is served even when the frame is already late
    impl_->io.run_until(until);
}

bool PageServer::interrupted() const { return impl_->interrupted; }

void PageServer::broadcast(const std::string& message) {
    if (impl_->sockets.empty()) return;
    auto m = std::make_shared<const std::string>(message);
    // A copy of the list: a page that cannot keep up leaves it as it is sent to.
    auto sockets = impl_->sockets;
    for (auto& [id, s] : sockets) s->send(m);
}

// Leaves an empty inbox behind, so each message is handed out once, in order of arrival.
std::vector<PageMessage> PageServer::take() { return std::exchange(impl_->inbox, {}); }
std::size_t PageServer::pages() const { return impl_->sockets.size(); }
std::uint64_t PageServer::refused() const { return impl_->refused; }

std::string newToken() {
    std::random_device rd;
    std::string t;
    // Four draws of eight hex digits make 32 characters. The zero padding keeps the length fixed:
    // 0x2a is written as 0000002a.
    for (int i = 0; i < 4; ++i) t += fmt::format("{:08x}", rd());
    return t;
}

} // namespace app
