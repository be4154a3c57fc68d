/*
 * Turns events into JSON lines held in memory and puts them on disk at endFrame() or close(); a
 * failed write is remembered and makes close() return false.
 */
#include "app/play/TraceWriter.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace app {

bool TraceWriter::open(const std::filesystem::path& file, std::string& why) {
    out_ = std::fopen(file.c_str(), "w");
    if (!out_) {
        why = fmt::format("cannot write the trace \"{}\": {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

TraceWriter::~TraceWriter() { close(); }

bool TraceWriter::close() {
    if (!out_) return !failed_;
    endFrame();
    if (std::fclose(out_) != 0) failed_ = true;
    out_ = nullptr;
    return !failed_;
}

void TraceWriter::write(const PlayEvent& e) {
    if (!out_) return;
    nlohmann::ordered_json j = {{"t", e.time}, {"frame", e.frame}, {"scene", e.scene}, {"event", e.kind}};
    // The event's own data comes last, so a key such as "scene" in it replaces the value set
    // above.
    for (const auto& [k, v] : e.data.items()) j[k] = v;
    pending_ += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    pending_ += '\n';
}

void TraceWriter::endFrame() {
    if (!out_ || pending_.empty()) return;
    if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() || std::fflush(out_) != 0)
        failed_ = true;
    // Dropped even after a failed write, so no line is written twice.
    pending_.clear();
}

} // namespace app
