// Scenario commands on scene objects: where they stand and face, and what their animators did.
#include <algorithm>

#include <glm/geometric.hpp>

#include "app/scenario/ScriptParts.h"
#include "platform/engine/Transform.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/PlayerWalker.h"

namespace app {
namespace {

using Line = ScriptLine;

// An omitted optional argument gives the fallback. Zero is accepted and asks for an exact match,
// while -0.5 stops the script.
float tolerance(const ScriptContext& ctx, const Arg& a, float fallback) {
    if (!a.present()) return fallback;
    const float t = floatNumber(ctx, a);
    if (t < 0) throw ScriptError(fmt::format("a tolerance must not be negative, got {}", formatNumber(t)));
    return t;
}

// Four decimals: well below any tolerance, and free of float noise (9.999999 shows as 10).
std::string approx(float v) {
    // 9.999999 becomes "10.0000", loses its zeros to "10." and then its point. The point stops the
    // loop before it can eat the zeros of the whole part.
    std::string s = fmt::format("{:.4f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.00001 is rounded to "-0.0000" and trimmed to "-0", so the sign is
    // dropped here.
    return s == "-0" ? "0" : s;
}

void move(ScriptContext& ctx, const Line& line) {
    // All three values are read before anything moves, so a value taken from the moved entity
    // itself is its old one.
    const glm::vec3 p(floatNumber(ctx, line.args[1]), floatNumber(ctx, line.args[2]), floatNumber(ctx, line.args[3]));
    engine::Entity& e = ctx.targets().entity(line.args[0].target);
    // The player's walker drops any fall speed too, as a teleport does.
    if (auto* walker = e.get<framework::PlayerWalker>()) walker->teleport(p);
    else e.transform().setPosition(p);
}

void expectPosition(ScriptContext& ctx, const Line& line) {
    const glm::vec3 want(floatNumber(ctx, line.args[1]), floatNumber(ctx, line.args[2]),
                         floatNumber(ctx, line.args[3]));
    const float tol = tolerance(ctx, line.args[4], 0.01f);
    const glm::vec3 got = ctx.targets().entity(line.args[0].target).transform().position();
    // The tolerance bounds the straight-line distance, not each axis: with 0.01, being off by
    // 0.008 on both x and y is about 0.0113 away and fails.
    ctx.expect(glm::length(got - want) <= tol, fmt::format("{} {} {}", approx(got.x), approx(got.y), approx(got.z)));
}

void expectYaw(ScriptContext& ctx, const Line& line) {
    const float want = floatNumber(ctx, line.args[1]);
    const float tol = tolerance(ctx, line.args[2], 0.1f);
    // This is the same local yaw that the turn command sets.
    const float got = ctx.targets().entity(line.args[0].target).transform().localYaw();
    ctx.expect(engine::angleDistance(got, want) <= tol, approx(got));
}

bool declares(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void expectAnimator(ScriptContext& ctx, const Line& line) {
    const engine::Animator& a = partOf<engine::Animator>(ctx, line.args[0].target);
    // The form number is the position of the matched pattern in the define call for "expect
    // animator", so reordering those patterns means renumbering these cases. args[1] holds the
    // keyword, which is why names start at args[2].
    switch (line.form) {
    case 0: { // state "S"
        const std::string want = ctx.text(line.args[2]);
        ctx.expect(a.state() == want, a.state().empty() ? std::string("no state played") : quoteText(a.state()));
        return;
    }
    case 1: { // bool "P" true|false
        const std::string& name = line.args[2].word;
        // An undeclared name fails whichever value was expected, so a misspelled parameter cannot
        // pass as false.
        if (!declares(a.bools, name)) return ctx.expect(false, fmt::format("no bool parameter {}", quoteText(name)));
        const bool got = a.GetBool(name);
        ctx.expect(got == (line.args[3].word == "true"), trueFalse(got));
        return;
    }
    default: { // trigger "T" OP N
        // A trigger the animator does not declare was never set: it counts 0.
        const std::string& name = line.args[2].word;
        // Gives one verdict, or throws when the two values cannot be compared.
        ctx.expectCompare(Observed::of(engine::Value(a.triggerCount(name))), line.args[3].op,
                          ctx.observed(line.args[4]));
    }
    }
}

SCRIPT_COMMANDS(objects) {
    table.define("move", {"TARGET VALUE VALUE VALUE"}, move);
    table.define("turn", {"TARGET VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const float yaw = floatNumber(ctx, line.args[1]);
        ctx.targets().entity(line.args[0].target).transform().setLocalYaw(yaw);
    });
    // The bracketed tolerance may be left out; its argument then reports itself as not present,
    // which tolerance() tests.
    table.define("expect position", {"TARGET VALUE VALUE VALUE [VALUE]"}, expectPosition);
    table.define("expect yaw", {"TARGET VALUE [VALUE]"}, expectYaw);
    table.define("expect animator", {"TARGET state VALUE", "TARGET bool KEY true|false", "TARGET trigger KEY OP VALUE"},
                 expectAnimator);
}

} // namespace
} // namespace app
