#pragma once
// The game log. Every line is kept in memory (tests and scenarios search it for fixed texts)
// and forwarded to an optional spdlog logger (console or the log file in the data folder).
// Debug lines are for per-frame chatter: the sink gets them at its debug level, which a normal
// game log leaves out.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void debug(std::string text) { write(LogLevel::Debug, std::move(text)); }
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    template <class... A> void infof(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> void warningf(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> void errorf(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }

    void write(LogLevel level, std::string text);

    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines containing `needle`, as `expect logcount` counts them.
    std::size_t count(std::string_view needle) const;
    bool contains(std::string_view needle) const { return count(needle) > 0; }
    // Forgets the lines kept so far; the sink has already written them.
    void clear() { lines_.clear(); }

    void setSink(std::shared_ptr<spdlog::logger> sink) { sink_ = std::move(sink); }
    // Called for every line, after it is kept (the timeline of `play` listens here).
    void addListener(std::function<void(const LogLine&)> listener) { listeners_.push_back(std::move(listener)); }
    // Bounds the memory of very long runs; 0 keeps everything.
    void setMaxLines(std::size_t n) { maxLines_ = n; }

private:
    std::vector<LogLine> lines_;
    std::shared_ptr<spdlog::logger> sink_;
    std::vector<std::function<void(const LogLine&)>> listeners_;
    std::size_t maxLines_ = 0;
};

} // namespace engine
