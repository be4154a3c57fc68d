#pragma once
// A list of handlers for one SDK callback, like the delegates a game subscribes to.
//
// Handlers run in the order they were added. A handler added while the list is being raised
// waits for the next raise; one removed meanwhile is skipped. The back end wraps each call so
// that a failing handler is logged and the next one still runs.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sdk {

template <class... Args> class Callbacks {
public:
    using Handler = std::function<void(Args...)>;
    using Id = std::uint64_t;

    Id add(Handler h) {
        entries_.push_back({nextId_, std::move(h)});
        return nextId_++;
    }
    Callbacks& operator+=(Handler h) {
        add(std::move(h));
        return *this;
    }
    void remove(Id id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // `wrap` is called with a no-argument callable per handler.
    template <class Wrap, class... V> void raise(Wrap&& wrap, const V&... values) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (!registered(e.id)) continue;
            wrap([&] { e.handler(values...); });
        }
    }

private:
    struct Entry {
        Id id;
        Handler handler;
    };
    bool registered(Id id) const {
        return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    }
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

} // namespace sdk
