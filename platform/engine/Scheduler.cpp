#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"

namespace engine {

void Scheduler::schedule(Component& target, const OpInfo& op, double due) {
    heap_.push_back({due, seq_++, RefBase(&target), &op});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

void Scheduler::cancel(const Component& target) {
    RefBase r(&target);
    for (auto& e : heap_)
        if (e.target == r) e.op = nullptr;
}

void Scheduler::cancel(const Component& target, std::string_view op) {
    RefBase r(&target);
    for (auto& e : heap_)
        if (e.op && e.target == r && e.op->name == op) e.op = nullptr;
}

bool Scheduler::pending(const Component& target, std::string_view op) const {
    RefBase r(&target);
    return std::any_of(heap_.begin(), heap_.end(),
                       [&](const Entry& e) { return e.op && e.target == r && e.op->name == op; });
}

void Scheduler::runDue(double now, const std::function<void(Component&, const OpInfo&)>& fire) {
    const std::uint64_t cutoff = seq_;
    while (!heap_.empty() && heap_.front().due <= now + kTimeEpsilon && heap_.front().seq < cutoff) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Entry e = heap_.back();
        heap_.pop_back();
        if (!e.op) continue;
        if (auto* c = static_cast<Component*>(e.target.object())) fire(*c, *e.op);
    }
}

} // namespace engine
