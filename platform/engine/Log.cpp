/*
 * Passes each line to the sink, stores it, then hands the stored copy to the listeners.
 */
#include "platform/engine/Log.h"

#include <spdlog/spdlog.h>

namespace engine {

void Log::write(LogLevel level, std::string text) {
    if (sink_) {
        switch (level) {
        case LogLevel::Debug: sink_->debug(text); break;
        case LogLevel::Info: sink_->info(text); break;
        case LogLevel::Warning: sink_->warn(text); break;
        case LogLevel::Error: sink_->error(text); break;
        }
    }
    // Dropping the older half at once keeps erasing rare: with a limit of 1000, the 1001st write
    // removes 500 lines and leaves 501.
    if (maxLines_ != 0 && lines_.size() >= maxLines_)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() / 2));
    // Moved only now, as the sink reads the text above.
    lines_.push_back({level, std::move(text)});
    for (auto& l : listeners_) l(lines_.back());
}

std::size_t Log::count(std::string_view needle) const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

} // namespace engine
