#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"

namespace engine {

void Scheduler::schedule(Component& target, const OpInfo& op, double due) {
    heap_.push_back({due, seq_++, RefBase(&target), &op});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

// Cancelled calls leave at once: a component that cancels and reschedules every frame would
// otherwise grow the heap until the far due times came round.
template <class Pred> void Scheduler::drop(Pred pred) {
    if (std::erase_if(heap_, pred) > 0) std::make_heap(heap_.begin(), heap_.end(), later);
    std::erase_if(held_, pred);
}

void Scheduler::cancel(const Component& target) {
    RefBase r(&target);
    drop([&](const Entry& e) { return e.target == r; });
}

void Scheduler::cancel(const Component& target, std::string_view op) {
    RefBase r(&target);
    drop([&](const Entry& e) { return e.target == r && e.op->name == op; });
}

bool Scheduler::pending(const Component& target, std::string_view op) const {
    RefBase r(&target);
    auto match = [&](const Entry& e) { return e.target == r && e.op->name == op; };
    return std::any_of(heap_.begin(), heap_.end(), match) || std::any_of(held_.begin(), held_.end(), match);
}

void Scheduler::runDue(double now, const std::function<void(Component&, const OpInfo&)>& fire) {
    const std::uint64_t cutoff = seq_;
    while (!heap_.empty() && heap_.front().due <= now + kTimeEpsilon) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Entry e = heap_.back();
        heap_.pop_back();
        // Scheduled by a call fired here: set aside for the next frame without holding back
        // the calls that are due behind it.
        if (e.seq >= cutoff) {
            held_.push_back(e);
            continue;
        }
        if (auto* c = static_cast<Component*>(e.target.object())) fire(*c, *e.op);
    }
    for (auto& e : held_) {
        heap_.push_back(e);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    held_.clear();
}

} // namespace engine
