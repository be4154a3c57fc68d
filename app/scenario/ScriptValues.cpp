/*
 * Brings script literals and engine values into one comparable shape, judges a comparison between
 * two of them and renders them for messages. Observed::of keeps a number as a double beside any
 * engine value it came from; compare tries the doubles first, then the held types, and explains a
 * refusal in why.
 */
#include "app/scenario/ScriptValues.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/engine/Entity.h"

namespace app {

engine::Value toValue(const Literal& l) {
    if (auto n = std::get_if<Number>(&l)) {
        // The range test comes before the cast because converting an out-of-range double to int is
        // undefined; 3000000000 goes on to float instead.
        if (n->integral && n->value >= std::numeric_limits<int>::min() && n->value <= std::numeric_limits<int>::max())
            return static_cast<int>(n->value);
        return static_cast<float>(n->value);
    }
    if (auto b = std::get_if<bool>(&l)) return *b;
    return std::get<std::string>(l);
}

Observed Observed::of(const engine::Value& v) {
    Observed o;
    o.value = v;
    if (auto i = std::get_if<int>(&v)) o.number = *i;
    else if (auto f = std::get_if<float>(&v)) o.number = *f;
    return o;
}

Observed Observed::of(const Literal& l) {
    // Goes round toValue, which would narrow the number to float: 0.1 stays a double and value
    // stays empty.
    if (auto n = std::get_if<Number>(&l)) return of(n->value);
    return of(toValue(l));
}

namespace {

const char* kindOf(const Observed& o) {
    if (o.number) return "a number";
    switch (o.value.index()) {
    case 0: return "nothing";
    case 3: return "a boolean";
    case 4: return "a text";
    case 5: return "a vector";
    case 6: return "a colour";
    case 7: return "an entity";
    default: return "a value";
    }
}

bool nearlyEqual(double a, double b) {
    if (std::floor(a) == a && std::floor(b) == b) return a == b;
    // The 1e-9 serves values near zero, the rest scales: 100.5 and 100.50005 differ by 0.00005,
    // within about 0.0001, so they are equal.
    return std::fabs(a - b) <= 1e-9 + 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// The caller supplies eq so that its tolerance also governs ordering: 0.1f widened is slightly
// above 0.1, yet > is false and >= is true.
template <class T> bool ordered(const T& a, CompareOp op, const T& b, bool eq) {
    switch (op) {
    case CompareOp::Eq: return eq;
    case CompareOp::Ne: return !eq;
    case CompareOp::Lt: return a < b && !eq;
    case CompareOp::Le: return a < b || eq;
    case CompareOp::Gt: return b < a && !eq;
    case CompareOp::Ge: return b < a || eq;
    }
    return false;
}

bool equalityOnly(CompareOp op) { return op == CompareOp::Eq || op == CompareOp::Ne; }

} // namespace

std::optional<bool> compare(const Observed& got, CompareOp op, const Observed& want, std::string& why) {
    if (got.number && want.number)
        return ordered(*got.number, op, *want.number, nearlyEqual(*got.number, *want.number));
    auto* gs = std::get_if<std::string>(&got.value);
    auto* ws = std::get_if<std::string>(&want.value);
    if (gs && ws) return ordered(*gs, op, *ws, *gs == *ws);
    auto* gb = std::get_if<bool>(&got.value);
    auto* wb = std::get_if<bool>(&want.value);
    auto* ge = std::get_if<engine::Ref<engine::Entity>>(&got.value);
    auto* we = std::get_if<engine::Ref<engine::Entity>>(&want.value);
    std::optional<bool> eq;
    // An entity meets a path only when it is on the got side; a null one equals no path, so !=
    // holds.
    if (gb && wb) eq = *gb == *wb;
    else if (ge && we) eq = ge->get() == we->get();
    else if (ge && ws) eq = ge->get() && ge->get()->path() == *ws;
    if (eq) {
        if (!equalityOnly(op)) {
            why = fmt::format("{} cannot be compared with {}", kindOf(got), opText(op));
            return std::nullopt;
        }
        return op == CompareOp::Eq ? *eq : !*eq;
    }
    why = fmt::format("{} cannot be compared with {}", kindOf(got), kindOf(want));
    return std::nullopt;
}

std::string show(const Observed& v) {
    if (v.number && std::holds_alternative<std::monostate>(v.value)) return formatNumber(*v.number);
    return show(v.value);
}

std::string show(const engine::Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return quoteText(*s);
    // Formatting the float itself gives its shortest digits, 0.1, where the widened double would
    // show 0.10000000149011612.
    if (auto f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    return engine::describe(v);
}

} // namespace app
