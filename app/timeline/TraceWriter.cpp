#include "app/timeline/TraceWriter.h"

#include <fmt/format.h>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The event's own fields first: data that names one of them takes its place, as the merged
// object of old did.
bool dataAfterFields(const Json& data) {
    if (!data.is_object()) return false;
    for (const auto& [k, v] : data.get_ref<const Json::object_t&>())
        if (k == "t" || k == "frame" || k == "scene" || k == "event") return false;
    return true;
}

} // namespace

bool TraceWriter::open(const std::filesystem::path& file, std::string& why) {
    if (file_.open(file, true, why)) return true;
    why = "cannot write the trace " + why;
    return false;
}

// Written straight into the frame's lines, the bytes that dumping the merged object gives.
void TraceWriter::write(const PlayEvent& e) {
    if (!file_.isOpen()) return;
    if (!dataAfterFields(e.data)) {
        Json j = {{"t", e.time}, {"frame", e.frame}, {"scene", e.scene}, {"event", e.kind}};
        for (const auto& [k, v] : e.data.items()) j[k] = v;
        json_.value(j);
        pending_ += '\n';
        return;
    }
    pending_ += "{\"t\":";
    json_.number(e.time);
    fmt::format_to(std::back_inserter(pending_), ",\"frame\":{},\"scene\":", e.frame);
    json_.text(e.scene);
    pending_ += ",\"event\":";
    json_.text(e.kind);
    for (const auto& [k, v] : e.data.get_ref<const Json::object_t&>()) {
        pending_ += ',';
        json_.text(k);
        pending_ += ':';
        json_.value(v);
    }
    pending_ += "}\n";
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
