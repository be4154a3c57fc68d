/*
 * Writes play events to a file as JSON lines through C stdio; write errors are remembered in a
 * flag instead of stopping the run.
 */
#include "app/TraceWriter.h"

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

TraceWriter::~TraceWriter() {
    if (out_) std::fclose(out_);
}

void TraceWriter::write(const PlayEvent& e) {
    if (!out_) return;
    nlohmann::ordered_json j = {{"t", e.time}, {"frame", e.frame}, {"scene", e.scene}, {"event", e.kind}};
    // The event's own fields follow the four common ones; one with the same name replaces the
    // common value.
    for (const auto& [k, v] : e.data.items()) j[k] = v;
    // Bytes that are not valid UTF-8 are replaced, since dump would otherwise throw.
    const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) failed_ = true;
    pending_ = true;
}

void TraceWriter::endFrame() {
    if (!out_ || !pending_) return;
    pending_ = false;
    if (std::fflush(out_) != 0) failed_ = true;
}

} // namespace app
