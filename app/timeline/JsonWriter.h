#pragma once
// JSON text written straight onto the end of a string, in the bytes nlohmann's dump() gives
// (no spaces, UTF-8 kept, broken UTF-8 replaced), without building the object first: the
// trace's lines and the replay page's events.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void text(std::string_view s);
    void number(double d);
    void value(const nlohmann::ordered_json& v);
    // With every object's keys in order, as the value turned into a nlohmann::json dumps.
    void sortedValue(const nlohmann::ordered_json& v);
    void raw(std::string_view s) { out_ += s; }
    void raw(char c) { out_ += c; }

private:
    using Serializer = nlohmann::detail::serializer<nlohmann::ordered_json>;

    std::string& out_;
    std::unique_ptr<Serializer> dump_; // kept for its buffers
};

} // namespace app
