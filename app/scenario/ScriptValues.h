#pragma once
// Values in scenario scripts: literals as engine values, comparisons and how values show in a
// failed expectation's "got VALUE".
//
// Numbers compare as numbers whatever their field type; two whole numbers compare exactly, others
// within a relative 1e-6 (floats and sums of frame steps are not exact). Texts compare as texts
// (ordering is by bytes), booleans and entities with == and != only; an entity also compares with
// a text, as its path.
#include <optional>
#include <string>

#include "app/scenario/ScriptParser.h"
#include "platform/engine/Value.h"

namespace app {

// Whole numbers become int when they fit, others float.
engine::Value toValue(const Literal& l);

// What a comparison sees: a number kept as double (the clock's time is one), or an engine value.
struct Observed {
    std::optional<double> number; // set for numbers
    engine::Value value;          // as read; nothing for a bare double
    static Observed of(const engine::Value& v);
    static Observed of(double n) { return Observed{n, {}}; }
    static Observed of(const Literal& l);
};

// The verdict, or nullopt with the reason when the two kinds cannot be compared so.
std::optional<bool> compare(const Observed& got, CompareOp op, const Observed& want, std::string& why);

std::string show(const Observed& v);
std::string show(const engine::Value& v);

} // namespace app
