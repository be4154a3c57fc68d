/*
 * Appends JSON to a string the caller owns, which must outlive the writer. Simple texts are copied
 * between quotes; other values go through nlohmann's serializer, which writes to the same string,
 * so both ways can be mixed in one line. Separators between separately written values are up to
 * the caller, through `raw`.
 */
#include "app/timeline/JsonWriter.h"

#include <algorithm>
#include <vector>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// A text that needs no escape and no check of its UTF-8.
bool plain(std::string_view s) {
    // Bytes of a multi-byte UTF-8 character are 0x80 or more, so "é" goes to the serializer. An
    // empty text counts as plain.
    for (const unsigned char c : s)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    return true;
}

} // namespace

JsonWriter::JsonWriter(std::string& out)
    : out_(out), dump_(std::make_unique<Serializer>(nlohmann::detail::output_adapter<char>(out), ' ',
                                                    nlohmann::json::error_handler_t::replace)) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::text(std::string_view s) {
    if (!plain(s)) return dump_->dump(Json(s), false, false, 0);
    out_ += '"';
    out_ += s;
    out_ += '"';
}

// JSON has no infinity or NaN; the serializer writes null for them.
void JsonWriter::number(double d) { dump_->dump(Json(d), false, false, 0); }

void JsonWriter::value(const Json& v) {
    if (v.is_string()) return text(v.get_ref<const std::string&>());
    dump_->dump(v, false, false, 0);
}

void JsonWriter::sortedValue(const Json& v) {
    if (v.is_array()) {
        out_ += '[';
        bool first = true;
        for (const Json& e : v) {
            if (!first) out_ += ',';
            first = false;
            sortedValue(e);
        }
        out_ += ']';
        return;
    }
    if (!v.is_object()) return value(v);
    const auto& members = v.get_ref<const Json::object_t&>();
    // An ordered_json keeps its members as they were inserted. Sorting pointers leaves the value
    // untouched and copies no member: {"b":1,"a":2} comes out as {"a":2,"b":1}.
    std::vector<const Json::object_t::value_type*> sorted;
    sorted.reserve(members.size());
    for (const auto& m : members) sorted.push_back(&m);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    out_ += '{';
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) out_ += ',';
        text(sorted[i]->first);
        out_ += ':';
        sortedValue(sorted[i]->second);
    }
    out_ += '}';
}

} // namespace app
