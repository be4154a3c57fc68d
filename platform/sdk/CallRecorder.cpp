/*
 * Logs SDK calls in order and keeps a running total per name, so count() need not scan the log.
 */
#include "platform/sdk/CallRecorder.h"

#include "platform/engine/Clock.h"

namespace sdk {

void CallRecorder::record(std::string_view name, std::string detail) {
    auto it = counts_.find(name);
    if (it == counts_.end()) it = counts_.emplace(std::string(name), 0).first;
    ++it->second;
    calls_.push_back({std::string(name), std::move(detail), clock_.frameCount()});
    // Listeners run last, so they already see the call in the log and the count.
    for (auto& l : listeners_) l(calls_.back());
}

std::size_t CallRecorder::count(std::string_view name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

} // namespace sdk
