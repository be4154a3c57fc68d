#include "app/timeline/TraceWriter.h"

#include <fmt/format.h>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// A text that needs no escape and no check of its UTF-8.
bool plain(std::string_view s) {
    for (const unsigned char c : s)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    return true;
}

// The event's own fields first: data that names one of them takes its place, as the merged
// object of old did.
bool dataAfterFields(const Json& data) {
    if (!data.is_object()) return false;
    for (const auto& [k, v] : data.get_ref<const Json::object_t&>())
        if (k == "t" || k == "frame" || k == "scene" || k == "event") return false;
    return true;
}

} // namespace

TraceWriter::TraceWriter()
    : out_(std::make_unique<Serializer>(nlohmann::detail::output_adapter<char>(pending_), ' ',
                                        nlohmann::json::error_handler_t::replace)) {}

TraceWriter::~TraceWriter() = default;

bool TraceWriter::open(const std::filesystem::path& file, std::string& why) {
    if (file_.open(file, true, why)) return true;
    why = "cannot write the trace " + why;
    return false;
}

void TraceWriter::text(std::string_view s) {
    if (!plain(s)) return out_->dump(Json(s), false, false, 0);
    pending_ += '"';
    pending_ += s;
    pending_ += '"';
}

// Written straight into the frame's lines, the bytes that dumping the merged object gives.
void TraceWriter::write(const PlayEvent& e) {
    if (!file_.isOpen()) return;
    if (!dataAfterFields(e.data)) {
        Json j = {{"t", e.time}, {"frame", e.frame}, {"scene", e.scene}, {"event", e.kind}};
        for (const auto& [k, v] : e.data.items()) j[k] = v;
        out_->dump(j, false, false, 0);
        pending_ += '\n';
        return;
    }
    pending_ += "{\"t\":";
    out_->dump(Json(e.time), false, false, 0);
    fmt::format_to(std::back_inserter(pending_), ",\"frame\":{},\"scene\":", e.frame);
    text(e.scene);
    pending_ += ",\"event\":";
    text(e.kind);
    for (const auto& [k, v] : e.data.get_ref<const Json::object_t&>()) {
        pending_ += ',';
        text(k);
        pending_ += ':';
        out_->dump(v, false, false, 0);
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
