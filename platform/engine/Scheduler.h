#pragma once
// Delayed calls: an operation of a component called by its registered name once game time
// reaches its due time. Hiding the entity cancels nothing; a destroyed component's calls are
// dropped. Calls fire in due order (ties in scheduling order); a call scheduled while calls are
// firing waits for the next frame even when it is already due.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"

namespace engine {

class Component;
struct OpInfo;

class Scheduler {
public:
    void schedule(Component& target, const OpInfo& op, double due);
    void cancel(const Component& target);
    void cancel(const Component& target, std::string_view op);
    bool pending(const Component& target, std::string_view op) const;
    std::size_t size() const { return heap_.size() + held_.size(); }
    void clear() {
        heap_.clear();
        held_.clear();
    }

    // Frame step 7: calls `fire` for every call due at `now`, in order.
    void runDue(double now, const std::function<void(Component&, const OpInfo&)>& fire);

private:
    struct Entry {
        double due;
        std::uint64_t seq;
        RefBase target;
        const OpInfo* op;
    };
    static bool later(const Entry& a, const Entry& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
    template <class Pred> void drop(Pred pred);
    std::vector<Entry> heap_;
    std::vector<Entry> held_; // scheduled while calls fire; back into the heap once they are done
    std::uint64_t seq_ = 0;
};

} // namespace engine
