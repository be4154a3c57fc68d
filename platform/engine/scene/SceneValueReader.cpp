/*
 * Walks a field's type description and its JSON together and builds a SceneValue tree.
 * readSceneValue settles plain kinds itself, hands whole numbers, paths, curves and event bindings
 * to the helpers above it, and calls itself for list elements and record fields. An error inside a
 * list, record or event stays in its own slot, so the siblings are still read. Paths and template
 * names are only stored as text here; component types, operations and record fields are already
 * looked up. bytesOf recurses over a finished tree to estimate its memory.
 */
#include "platform/engine/scene/SceneValueReader.h"

#include <cstdint>

#include <fmt/format.h>

#include "platform/engine/Registry.h"
#include "platform/engine/scene/SceneLibrary.h"

namespace engine {

using scenejson::floatOf;
using scenejson::json;
using scenejson::jsonType;
using scenejson::shortValue;

namespace {

using Kind = SceneValue::Kind;

// A 32-bit whole number (floats go through floatOf).
SceneValue wholeNumber(const json& j) {
    // Judged by how the number is stored, not by its value: 2.0 is a float in the JSON and is
    // refused.
    if (!j.is_number_integer()) return SceneValue::invalid("expected a whole number, got " + shortValue(j));
    // Above 2^63 a number is unsigned and would read as a small negative long long.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > INT32_MAX
                               : j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX)
        return SceneValue::invalid("the number is out of range for a 32-bit integer");
    return SceneValue(j.get<int>());
}

// Null is accepted and gives a default value, which lets a scene write "no entity" without an
// error. Whether the path leads anywhere is not tested here.
SceneValue entityPath(const json& j) {
    if (j.is_null()) return {};
    if (!j.is_string()) return SceneValue::invalid("expected an entity path, got " + shortValue(j));
    return SceneValue::of(Kind::Path, j.get<std::string>());
}

// The operation's declared argument kind decides what is accepted. Nothing is converted between
// kinds, so a quoted "5" for an Int is an error.
SceneValue argument(ArgKind kind, const json& j) {
    switch (kind) {
    case ArgKind::None: return SceneValue::invalid("this operation takes no argument");
    case ArgKind::Int: return wholeNumber(j);
    case ArgKind::Float: {
        float f;
        if (!floatOf(j, f)) return SceneValue::invalid("expected a number, got " + shortValue(j));
        return SceneValue(f);
    }
    case ArgKind::Bool:
        if (!j.is_boolean()) return SceneValue::invalid("expected true or false");
        return SceneValue(j.get<bool>());
    case ArgKind::Text:
        if (!j.is_string()) return SceneValue::invalid("expected a text");
        return SceneValue::of(Kind::Text, j.get<std::string>());
    case ArgKind::Entity: return entityPath(j);
    }
    return SceneValue::invalid("unknown argument kind");
}

// The first error that prevents further reading goes into `invalid` and ends the binding, leaving
// the later members at their defaults. A reader of the result must therefore look at `invalid`
// before using type, op or target.
SceneBinding binding(const json& b) {
    SceneBinding out;
    // The order matters: indexing a const JSON object with a missing key is undefined, so
    // contains() has to come before b["type"] and b["op"].
    if (!b.is_object() || !b.contains("target") || !b.contains("type") || !b.contains("op") || !b["type"].is_string() ||
        !b["op"].is_string()) {
        out.invalid = SceneValue::invalid("a binding needs \"target\", \"type\" and \"op\"");
        return out;
    }
    // Unknown keys do not end the binding. They are gathered before the type lookup so that they
    // are kept even when that lookup fails.
    for (auto& [k, v] : b.items())
        if (k != "target" && k != "type" && k != "op" && k != "arg")
            out.keyErrors.push_back(SceneValue::invalid("unknown key \"" + k + "\"", "/" + k));
    out.type = Registry::global().find(b["type"].get<std::string>());
    if (!out.type) {
        out.invalid = SceneValue::invalid("unknown component type \"" + b["type"].get<std::string>() + "\"", "/type");
        return out;
    }
    out.op = out.type->op(b["op"].get<std::string>());
    if (!out.op) {
        out.invalid = SceneValue::invalid(
            fmt::format("{} has no operation \"{}\"", out.type->name, b["op"].get<std::string>()), "/op");
        return out;
    }
    out.target = entityPath(b["target"]);
    // A written "arg" fixes the argument, and writing one for an operation that takes none makes
    // `arg` invalid. Without it, an operation that does take an argument is marked to receive the
    // one passed by the event.
    if (b.contains("arg")) {
        out.hasArg = true;
        out.arg = argument(out.op->arg, b["arg"]);
    } else {
        out.passArgument = out.op->arg != ArgKind::None;
    }
    return out;
}

// Unlike a list, a curve is all or nothing: the first bad key replaces the whole curve with an
// error located at that key, such as "/2" for the third. An empty array gives a curve without
// keys.
SceneValue curve(const json& j) {
    if (!j.is_array()) return SceneValue::invalid("expected an array of curve keys");
    if (j.size() > SceneLibrary::kMaxListLength) return SceneValue::invalid("too many curve keys");
    SceneValue out;
    out.kind = Kind::Curve;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        // The zeros stand in for the two numbers a short key leaves out: [1, 5] becomes {1, 5, 0,
        // 0}. Three numbers are refused.
        float kv[4] = {0, 0, 0, 0};
        bool good = k.is_array() && (k.size() == 2 || k.size() == 4);
        for (std::size_t n = 0; good && n < k.size(); ++n) good = floatOf(k[n], kv[n]);
        if (!good)
            return SceneValue::invalid("expected [time, value] or [time, value, in, out]", fmt::format("/{}", i));
        AnimationCurve::Key key{kv[0], kv[1], kv[2], kv[3]};
        // Only a step back in time is refused, so two keys may share a time: 0, 1, 1 passes, while
        // 0, 2, 1 fails at "/2".
        if (!out.curve.keys.empty() && key.time < out.curve.keys.back().time)
            return SceneValue::invalid("curve keys must be in time order", fmt::format("/{}", i));
        out.curve.keys.push_back(key);
    }
    return out;
}

} // namespace

SceneValue readSceneValue(const TypeDesc& d, const json& j) {
    switch (d.kind) {
    case FieldKind::Int: return wholeNumber(j);
    case FieldKind::Float: {
        float f;
        if (!floatOf(j, f)) return SceneValue::invalid("expected a number, got " + shortValue(j));
        return SceneValue(f);
    }
    case FieldKind::Bool:
        if (!j.is_boolean()) return SceneValue::invalid("expected true or false, got " + shortValue(j));
        return SceneValue(j.get<bool>());
    case FieldKind::Text:
        if (!j.is_string()) return SceneValue::invalid("expected a text, got " + shortValue(j));
        return SceneValue::of(Kind::Text, j.get<std::string>());
    case FieldKind::Vec3:
    case FieldKind::Vec4: {
        std::size_t n = d.kind == FieldKind::Vec3 ? 3 : 4;
        SceneValue v;
        v.kind = Kind::Vec;
        // A Vec4 may be written with three numbers, and its fourth component then keeps the value
        // a new SceneValue has. A Vec3 needs exactly three.
        bool good = j.is_array() && (j.size() == n || (n == 4 && j.size() == 3));
        for (std::size_t i = 0; good && i < j.size(); ++i) good = floatOf(j[i], v.vec[static_cast<int>(i)]);
        if (!good)
            return SceneValue::invalid(std::string(n == 3 ? "expected [x, y, z]" : "expected [r, g, b, a]") + ", got " +
                                       shortValue(j));
        return v;
    }
    case FieldKind::Entity:
    case FieldKind::Component: return entityPath(j);
    case FieldKind::Template:
        if (j.is_null()) return {};
        if (!j.is_string()) return SceneValue::invalid("expected a template name, got " + shortValue(j));
        return SceneValue::of(Kind::Template, j.get<std::string>());
    case FieldKind::Event: {
        if (!j.is_array()) return SceneValue::invalid("expected an array of event bindings");
        SceneValue v;
        v.kind = Kind::Event;
        // Each entry gets a binding even when it is faulty, so positions in `bindings` match the
        // array and can serve as the index in a location.
        for (const json& b : j) v.bindings.push_back(binding(b));
        return v;
    }
    case FieldKind::Curve: return curve(j);
    case FieldKind::List: {
        if (!j.is_array()) return SceneValue::invalid("expected an array, got " + jsonType(j));
        if (j.size() > SceneLibrary::kMaxListLength)
            return SceneValue::invalid(fmt::format("more than {} entries", SceneLibrary::kMaxListLength));
        SceneValue v;
        v.kind = Kind::List;
        v.items.reserve(j.size());
        // A bad element stays in the list as an invalid item, which keeps the indexes equal to
        // those in the file. The recursion ends because every call goes one level deeper into the
        // JSON.
        for (const json& e : j) v.items.push_back(readSceneValue(*d.elem, e));
        return v;
    }
    case FieldKind::Record: {
        const RecordInfo* r = d.record();
        if (!r) return SceneValue::invalid("the record type is not registered");
        if (!j.is_object())
            return SceneValue::invalid("expected an object of " + r->name + " fields, got " + jsonType(j));
        SceneValue v;
        v.kind = Kind::Record;
        for (auto& [k, e] : j.items()) {
            // Unknown names and stored properties get an entry with a null field pointer and the
            // error as its value. Users of `entries` must test the pointer before following it.
            const FieldInfo* f = r->field(k);
            if (!f || f->isProperty())
                v.entries.push_back({k, nullptr, SceneValue::invalid(r->name + " has no field \"" + k + "\"")});
            else v.entries.push_back({k, f, readSceneValue(*f->desc, e)});
        }
        return v;
    }
    }
    return SceneValue::invalid("unknown field kind");
}

// An estimate that uses lengths, not capacities. Each nested value adds its own sizeof through the
// recursion: a list of three plain integers counts as four SceneValues.
std::size_t bytesOf(const SceneValue& v) {
    std::size_t n =
        sizeof(SceneValue) + v.text.size() + v.at.size() + v.curve.keys.size() * sizeof(AnimationCurve::Key);
    for (auto& i : v.items) n += bytesOf(i);
    for (auto& e : v.entries) n += 64 + e.key.size() + bytesOf(e.value);
    for (auto& b : v.bindings) n += sizeof(SceneBinding) + bytesOf(b.target) + bytesOf(b.arg);
    return n;
}

} // namespace engine
