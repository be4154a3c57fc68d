#include "app/timeline/TraceWriter.h"

#include <fmt/format.h>

namespace app {

bool TraceWriter::open(const std::filesystem::path& file, std::string& why) {
    if (file_.open(file, true, why)) return true;
    why = "cannot write the trace " + why;
    return false;
}

void TraceWriter::write(const PlayEvent& e) {
    if (!file_.isOpen()) return;
    nlohmann::ordered_json j = {{"t", e.time}, {"frame", e.frame}, {"scene", e.scene}, {"event", e.kind}};
    for (const auto& [k, v] : e.data.items()) j[k] = v;
    pending_ += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    pending_ += '\n';
}

void TraceWriter::endFrame() {
    if (!file_.isOpen()) return;
    if (pending_.empty()) {
        file_.retry();
        return;
    }
    file_.appendLines(std::move(pending_));
    pending_.clear();
}

bool TraceWriter::close() {
    endFrame();
    return !failed();
}

} // namespace app
