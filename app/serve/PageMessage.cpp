/*
 * Turns the text of one page message into a PageMessage, or into a reason for refusing it.
 * parsePageMessage checks the size, the JSON and the type, then runs a chain of small checks for
 * that type, which stops at the first failure and keeps its reason. The field check has to lead
 * each chain, because the later ones read fields with at(), which throws when a field is absent.
 * The result is built aside and handed over only when everything passed.
 */
#include "app/serve/PageMessage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace app {

namespace {

using Json = nlohmann::json;

// Matched exactly, case included: "Jump" passes and "jump" does not. The size must equal the
// number of names, as spare entries would be empty and let an empty name through.
constexpr std::array<std::string_view, 18> kKeys = {"mouse 0", "mouse 1", "Jump", "left shift", "right shift", "tab",
                                                    "c",       "q",       "f",    "1",          "2",           "3",
                                                    "4",       "5",       "6",    "7",          "8",           "9"};
constexpr std::array<std::string_view, 2> kAxes = {"Horizontal", "Vertical"};
constexpr double kMaxLook = 1000; // per message; more is no hand on a mouse

// Demands exactly the given fields: the first pass finds extras, the second finds gaps.
// {"t":"close","id":3} fails on "id".
bool only(const Json& j, std::initializer_list<const char*> fields, std::string& why) {
    for (const auto& item : j.items())
        if (const std::string& k = item.key();
            std::none_of(fields.begin(), fields.end(), [&](const char* f) { return k == f; })) {
            // Cut to 40 bytes to keep the reason short. The cut may split a UTF-8 character, so
            // the text needs cleaning before it is sent on.
            why = fmt::format("unknown field \"{}\"", k.substr(0, 40));
            return false;
        }
    for (const char* f : fields)
        if (!j.contains(f)) {
            why = fmt::format("no field \"{}\"", f);
            return false;
        }
    return true;
}

bool number(const Json& j, const char* field, double lo, double hi, float& out, std::string& why) {
    const Json& v = j.at(field);
    // Both ends of the range are allowed, and whole numbers pass too. The test is made on the
    // double, before it is narrowed to float.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
        why = fmt::format("\"{}\" must be a number from {} to {}", field, lo, hi);
        return false;
    }
    out = static_cast<float>(v.get<double>());
    return true;
}

bool id(const Json& j, int& out, std::string& why) {
    const Json& v = j.at("id");
    // 12.0 is refused, being a float in JSON terms. An unsigned value too big for long long turns
    // negative and fails the first bound; the upper bound keeps the cast to int exact.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1'000'000'000) {
        why = "\"id\" must be a whole number of at least 0";
        return false;
    }
    out = static_cast<int>(v.get<long long>());
    return true;
}

bool name(const Json& j, bool (*allowed)(std::string_view), const char* what, std::string& out, std::string& why) {
    const Json& v = j.at("name");
    // The type test must come first, as get_ref throws on anything but a string.
    if (!v.is_string() || !allowed(v.get_ref<const std::string&>())) {
        why = fmt::format("\"name\" is not a {} the game reads", what);
        return false;
    }
    out = v.get<std::string>();
    return true;
}

} // namespace

bool pageKey(std::string_view n) { return std::find(kKeys.begin(), kKeys.end(), n) != kKeys.end(); }
bool pageAxis(std::string_view n) { return std::find(kAxes.begin(), kAxes.end(), n) != kAxes.end(); }

bool parsePageMessage(std::string_view text, PageMessage& out, std::string& why) {
    if (text.size() > kMaxPageMessage) {
        why = fmt::format("message of {} bytes is over the limit of {}", text.size(), kMaxPageMessage);
        return false;
    }
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value. Valid
    // JSON such as [1] is caught by the object test.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    const auto t = j.find("t");
    if (t == j.end() || !t->is_string()) {
        why = "no message type \"t\"";
        return false;
    }
    const std::string& type = t->get_ref<const std::string&>();
    PageMessage m;
    bool ok = false;
    if (type == "key") {
        m.kind = PageMessage::Kind::Key;
        ok = only(j, {"t", "name", "down"}, why) && name(j, pageKey, "key", m.name, why);
        // Assigns inside the condition: a failed earlier check skips this and keeps its own
        // reason, otherwise ok takes the result of the type test.
        if (ok && !(ok = j.at("down").is_boolean())) why = "\"down\" must be true or false";
        if (ok) m.down = j.at("down").get<bool>();
    } else if (type == "axis") {
        m.kind = PageMessage::Kind::Axis;
        ok = only(j, {"t", "name", "v"}, why) && name(j, pageAxis, "axis", m.name, why) &&
            number(j, "v", -1, 1, m.x, why);
    } else if (type == "look") {
        m.kind = PageMessage::Kind::Look;
        ok = only(j, {"t", "x", "y"}, why) && number(j, "x", -kMaxLook, kMaxLook, m.x, why) &&
            number(j, "y", -kMaxLook, kMaxLook, m.y, why);
    } else if (type == "click") {
        m.kind = PageMessage::Kind::Click;
        ok = only(j, {"t", "id"}, why) && id(j, m.id, why);
    } else if (type == "slide") {
        m.kind = PageMessage::Kind::Slide;
        // The slider's own minimum and maximum are not consulted here, so the receiver still has
        // to apply them.
        ok = only(j, {"t", "id", "v"}, why) && id(j, m.id, why) && number(j, "v", -1e6, 1e6, m.x, why);
    } else if (type == "close") {
        m.kind = PageMessage::Kind::Close;
        ok = only(j, {"t"}, why);
    } else {
        why = fmt::format("unknown message type \"{}\"", type.substr(0, 40));
    }
    // On refusal out stays as it was. On success why is never written, which PageServer relies on
    // when it tests it for empty.
    if (ok) out = std::move(m);
    return ok;
}

} // namespace app
