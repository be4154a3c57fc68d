// The engine-level commands of scenario scripts: running frames, scenes, the clock, the device,
// stored settings, operations and fields.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"
#include "platform/engine/Registry.h"

namespace app {
namespace {

using Line = ScriptLine;

// A day of frames: far beyond any script, short of a run that never ends.
constexpr int kLongestRun = 24 * 60 * 60;

// Reads a number and rejects anything below zero; zero itself passes. what opens the error
// message, so it has to read as the subject of a sentence.
double nonNegative(ScriptContext& ctx, const Arg& a, const char* what) {
    double v = ctx.number(a);
    if (v < 0) throw ScriptError(fmt::format("{} must not be negative, got {}", what, formatNumber(v)));
    return v;
}

// The operation a `call` names, checked against the component's registered type.
const engine::OpInfo& operation(const engine::TypeInfo& type, engine::Component& c, const std::string& name,
                                const engine::TypeInfo*& owner) {
    // The named type is searched first, then the component's own registered type when that is a
    // different one. owner reports which of the two held the operation, and the caller needs it to
    // form the matching self pointer.
    owner = &type;
    const engine::OpInfo* op = type.op(name);
    if (!op && &c.typeInfo() != &type && (op = c.typeInfo().op(name))) owner = &c.typeInfo();
    if (op) return *op;
    // Only the error differs here: naming a field gets its own message, so the script's writer
    // sees that the name exists but cannot be called.
    if (type.field(name)) throw ScriptError(fmt::format("{}.{} is a field, not an operation", type.name, name));
    throw ScriptError(fmt::format("{} has no operation \"{}\"", type.name, name));
}

// Shared end of both call forms. It checks that an argument is given exactly when the operation
// takes one, converts it to the declared kind, and runs the operation under the world's guard.
void invoke(ScriptContext& ctx, engine::Component& c, const engine::TypeInfo& type, const std::string& name,
            const Arg& arg) {
    const engine::TypeInfo* owner = nullptr;
    const engine::OpInfo& op = operation(type, c, name, owner);
    engine::Value v;
    if (op.arg == engine::ArgKind::None && arg.present())
        throw ScriptError(fmt::format("{}.{} takes no argument", type.name, name));
    if (op.arg != engine::ArgKind::None) {
        if (!arg.present())
            throw ScriptError(fmt::format(
                "{}.{} takes {} argument", type.name, name,
                op.arg == engine::ArgKind::Int ? "an int" : fmt::format("a {}", engine::argKindName(op.arg))));
        // The argument is read outside the guard below, so a bad one throws to the script instead
        // of being logged as a failure inside the operation.
        v = ctx.argument(arg, op.arg);
    }
    // As a button or a delayed call would: a failure inside is logged and the script goes on.
    void* self = owner->self(&c);
    ctx.world().guard(&c, op.name, [&] { op.invoke(self, v); });
}

void call(ScriptContext& ctx, const Line& line) {
    const auto& reg = engine::Registry::global();
    if (line.form == 0) { // call "Path" Type.Operation [ARG]
        // The target must be a bare type followed by a single field step: Type.Operation passes,
        // Type.A.B has two steps and is refused, and so is a type with an ordinal.
        const Target& t = line.args[1].target;
        if (t.base != Target::Base::Type || t.ordinal || t.steps.size() != 1 ||
            t.steps[0].kind != TargetStep::Kind::Field)
            throw ScriptError(fmt::format("expected Type.Operation after the entity path, got {}", t.text));
        const engine::TypeInfo* type = reg.find(t.name);
        if (!type) throw ScriptError(fmt::format("no component type \"{}\"", t.name));
        // Relies on this slot holding a text literal; any other alternative would make std::get
        // throw std::bad_variant_access.
        const std::string path = std::get<std::string>(std::get<Literal>(line.args[0].value));
        engine::Entity* e = ctx.world().findPath(path);
        if (!e) throw TargetMissing(fmt::format("no entity {}", quoteText(path)));
        engine::Component* c = e->component(*type);
        if (!c) throw TargetMissing(fmt::format("{} has no {}", quoteText(path), type->name));
        invoke(ctx, *c, *type, t.steps[0].name, line.args[2]);
        return;
    }
    // Works on a copy, because the last step is cut off below and the parsed line must stay as it
    // was.
    Target t = line.args[0].target; // call TARGET.Operation [ARG]
    if (t.steps.empty() || t.steps.back().kind != TargetStep::Kind::Field)
        throw ScriptError(fmt::format("expected TARGET.Operation, got {}", t.text));
    std::string name = t.steps.back().name;
    t.steps.pop_back();
    // Cuts the operation and its dot from the text, so later messages name just the component:
    // "Door.Open" has 9 characters, less 4 and 1 leaves "Door". This needs the text to end with
    // the step's name.
    t.text.resize(t.text.size() - name.size() - 1);
    const engine::TypeInfo* type = nullptr;
    engine::Component& c = ctx.targets().component(t, type);
    if (!type) throw ScriptError(fmt::format("{} is a component of a type that is not registered", t.text));
    invoke(ctx, c, *type, name, line.args[1]);
}

void set(ScriptContext& ctx, const Line& line) {
    // Resolved before the value is interpreted, because the field's description decides whether a
    // string stands for an entity path. Without a description the string is written unchanged.
    Resolved r = ctx.targets().resolve(line.args[0].target);
    engine::Value v = ctx.value(line.args[1]);
    // An entity field takes an entity, or the path of one.
    if (auto* path = std::get_if<std::string>(&v); path && r.desc && r.desc->kind == engine::FieldKind::Entity) {
        engine::Entity* e = ctx.world().findPath(*path);
        if (!e) throw TargetMissing(fmt::format("no entity {}", quoteText(*path)));
        v = engine::Ref<engine::Entity>(e);
    }
    ctx.targets().write(r, v);
}

void store(ScriptContext& ctx, const Line& line) {
    // The word int, float or text fills slot 0, so the key is in slot 1 and the value in slot 2.
    const std::string& key = line.args[1].word;
    auto& s = ctx.world().settings();
    switch (line.form) {
    case 0:
        // The limits handed to whole keep the narrowing cast within int.
        s.setInt(key,
                 static_cast<int>(
                     ctx.whole(line.args[2], std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        break;
    case 1: {
        double v = ctx.number(line.args[2]);
        // Checked before the cast, since converting a double beyond float's range is undefined:
        // 1e39 is refused, as float ends near 3.4e38.
        if (std::fabs(v) > std::numeric_limits<float>::max()) throw ScriptError("the number is out of a float's range");
        s.setFloat(key, static_cast<float>(v));
        break;
    }
    default: s.setText(key, ctx.text(line.args[2])); break;
    }
}

// Registers the commands with their argument patterns. Where a command has several patterns, the
// handler gets the index of the matching one as line.form, so their order here must agree with the
// branches in store and call.
SCRIPT_COMMANDS(core) {
    table.define("boot", {""}, [](ScriptContext& ctx, const Line&) {
        std::string why;
        if (!ctx.game().boot(why)) throw ScriptError(why);
    });
    table.define("load", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        std::string why;
        const std::string scene = ctx.text(line.args[0]);
        // Asked before loading, so that a misspelt name is answered with a suggestion from the
        // manifest's scene names.
        if (const auto& scenes = ctx.world().scenes(); !scenes.has(scene))
            throw ScriptError(
                fmt::format("no scene {} in the manifest{}", quoteText(scene), didYouMean(scene, scenes.sceneNames())));
        if (!ctx.game().load(scene, why)) throw ScriptError(why);
    });
    table.define("wait", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        double s = nonNegative(ctx, line.args[0], "the time to wait");
        // The limit also keeps the product below small enough for llround.
        if (s > kLongestRun)
            throw ScriptError(
                fmt::format("the time to wait must be at most {} s (a day), got {}", kLongestRun, formatNumber(s)));
        // Seconds become the nearest whole number of frames. At 60 frames a second, 0.5 s runs 30
        // frames, 0.01 s (0.6 of a frame) runs one, and 0.005 s (0.3) runs none.
        ctx.game().frames(static_cast<std::uint64_t>(std::llround(s * ctx.game().options().fps)));
    });
    table.define("frames", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // The same one-day limit counted in frames, multiplied in 64 bits; at 60 frames a second
        // it is 5,184,000.
        const std::int64_t most = static_cast<std::int64_t>(kLongestRun) * ctx.game().options().fps;
        ctx.game().frames(static_cast<std::uint64_t>(ctx.whole(line.args[0], 0, most)));
    });
    table.define("timescale", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        ctx.world().clock().setTimeScale(static_cast<float>(nonNegative(ctx, line.args[0], "the time scale")));
    });
    table.define("network", {"on|off"}, [](ScriptContext& ctx, const Line& line) {
        ctx.world().setNetworkReachable(line.args[0].word == "on");
    });
    table.define("pause", {""}, [](ScriptContext& ctx, const Line&) { ctx.world().setPaused(true); });
    table.define("resume", {""}, [](ScriptContext& ctx, const Line&) { ctx.world().setPaused(false); });
    table.define("utc", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // The step is added to the clock and cannot be negative, so a script moves the wall clock
        // forward or leaves it where it is.
        ctx.game().wallClock().advance(nonNegative(ctx, line.args[0], "the wall clock step"));
    });
    table.define("seed", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // Up to 2^53 a double holds each whole number exactly, so no two seeds in this range run
        // together if they pass through one.
        ctx.world().random().reseed(static_cast<std::uint64_t>(ctx.whole(line.args[0], 0, std::int64_t{1} << 53)));
    });
    table.define("store", {"int KEY VALUE", "float KEY VALUE", "text KEY VALUE"}, store);
    table.define("call", {"TEXT TARGET [VALUE]", "TARGET [VALUE]"}, call);
    table.define("set", {"TARGET VALUE"}, set);
    table.define("log", {"clear"}, [](ScriptContext& ctx, const Line&) { ctx.world().log().clear(); });
}

} // namespace
} // namespace app
