/*
 * Holds the table of script commands and the context their handlers work through. The table pairs
 * a grammar with handlers under shared ids, starting with names alone and filled in by later
 * define calls. The context turns parsed arguments into values, reading targets from the running
 * game at the moment of the call, and throws ScriptError when an argument does not fit. Verdicts
 * all pass through expect, which counts them and reports failures against the current line, so
 * setLine has to come first.
 */
#include "app/scenario/ScriptCommands.h"

#include <cmath>
#include <ostream>

#include <fmt/format.h>

#include "platform/engine/Registry.h"

namespace app {

// ------------------------------------------------------------------------------ the table

CommandTable& CommandTable::global() {
    // Built on the first call. Command groups register from static initialisers in several source
    // files, whose relative order is not fixed, so whichever comes first must find a complete
    // table.
    static CommandTable table;
    return table;
}

CommandTable::CommandTable() {
    // Every name of the script format, so that none is ever mistaken for a typo or passed over.
    static const char* const names[] = {
        "boot",
        "load",
        "wait",
        "frames",
        "timescale",
        "network",
        "pause",
        "resume",
        "utc",
        "seed",
        "store",
        "sdk",
        "call",
        "click",
        "slide",
        "enter",
        "stay",
        "exit",
        "move",
        "turn",
        "input",
        "key",
        "damage",
        "kill",
        "hurt",
        "set",
        "log",
        "show",
        "hide",
        "dump",
        "expect scene",
        "expect active",
        "expect inactive",
        "expect text",
        "expect value",
        "expect interactable",
        "expect notinteractable",
        "expect sprite",
        "expect store",
        "expect log",
        "expect nolog",
        "expect logcount",
        "expect sdk",
        "expect analytics",
        "expect played",
        "expect animator",
        "expect indicator",
        "expect count",
        "expect position",
        "expect yaw",
        "expect time",
        "expect timescale",
        "expect url",
        "expect quit",
        "expect invulnerable",
        "expect hitpoints",
        "expect crouched",
        "expect owned",
        "expect weapon",
        "expect kinematic",
        "expect enabled",
        "expect colour",
    };
    // No forms and an empty handler mark a name as known but not supported; a later define of the
    // same name replaces the entry.
    for (const char* n : names) define(n, {}, nullptr);
}

void CommandTable::define(std::string name, const std::vector<std::string>& forms, CommandFn run) {
    std::size_t id = grammar_.define(std::move(name), forms);
    // run_ is indexed by the grammar's ids. Growing it leaves empty functions in any gap, and
    // handler() reports those as nullptr.
    if (id >= run_.size()) run_.resize(id + 1);
    run_[id] = std::move(run);
}

const CommandFn* CommandTable::handler(std::size_t id) const {
    // The pointer leads into run_, so a later define may invalidate it by growing the vector.
    return id < run_.size() && run_[id] ? &run_[id] : nullptr;
}

bool CommandTable::isExpectation(std::size_t id) const { return grammar_.commands().at(id).words.front() == "expect"; }

// ------------------------------------------------------------------------------ the context

ScriptContext::ScriptContext(Game& game, std::string file, std::ostream& out)
    : game_(game), targets_(game.world()), file_(std::move(file)), out_(out) {}

namespace {

// A bare word where a value goes reads as a component type; when there is no such type the
// writer meant a number or a text (`wait six`, `wait inf`, `load MainMenu`).
void checkWordValue(const Arg& a, const char* neither) {
    if (a.kind != Arg::Kind::Value) return;
    const Target* t = std::get_if<Target>(&a.value);
    // Literals, targets with another base and registered component types pass. In `wait six` the
    // word six arrives as a type name that the registry does not know, so it is reported here with
    // suggestions.
    if (!t || t->base != Target::Base::Type || engine::Registry::global().find(t->name)) return;
    throw ScriptError(
        fmt::format("\"{}\" is neither {} nor a component type{}", t->name, neither, didYouMean(t->name, typeNames())));
}

} // namespace

engine::Value ScriptContext::value(const Arg& a) const {
    checkWordValue(a, "a number, a quoted text");
    switch (a.kind) {
    case Arg::Kind::Value:
        if (auto l = std::get_if<Literal>(&a.value)) return toValue(*l);
        // A Value that is not a literal holds a target, which is resolved afresh on each call, so
        // the result follows the game's current state.
        return targets_.value(targets_.resolve(std::get<Target>(a.value)));
    case Arg::Kind::Target: return targets_.value(targets_.resolve(a.target));
    case Arg::Kind::Word:
    case Arg::Kind::Key: return a.word;
    // An argument of another kind gives the empty value.
    default: return std::monostate{};
    }
}

Observed ScriptContext::observed(const Arg& a) const {
    if (a.kind == Arg::Kind::Value)
        if (auto l = std::get_if<Literal>(&a.value)) return Observed::of(*l);
    return Observed::of(value(a));
}

double ScriptContext::number(const Arg& a) const {
    // Checked before observed(), whose own check would offer a quoted text as well, which is no
    // help where a number is needed.
    checkWordValue(a, "a number");
    Observed o = observed(a);
    if (!o.number) throw ScriptError(fmt::format("expected a number, got {}", show(o)));
    return *o.number;
}

std::int64_t ScriptContext::whole(const Arg& a, std::int64_t min, std::int64_t max) const {
    double n = number(a);
    // 2.5 fails the floor test, and so does NaN, which is unequal to itself. Infinity equals its
    // own floor and is stopped by the range test. Both must come before the cast, which is
    // undefined for values that do not fit.
    if (std::floor(n) != n || n < static_cast<double>(min) || n > static_cast<double>(max))
        throw ScriptError(fmt::format("expected a whole number from {} to {}, got {}", min, max, formatNumber(n)));
    return static_cast<std::int64_t>(n);
}

std::string ScriptContext::text(const Arg& a) const {
    checkWordValue(a, "a quoted text");
    engine::Value v = value(a);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    // A target whose value is the int 12 gives "12", but a literal 12 in the script is refused,
    // because standsFor answers for targets alone.
    if (auto t = standsFor(a, v)) return *t;
    throw ScriptError(fmt::format("expected a text, got {}", show(v)));
}

bool ScriptContext::isTarget(const Arg& a) {
    return a.kind == Arg::Kind::Target || (a.kind == Arg::Kind::Value && std::holds_alternative<Target>(a.value));
}

std::optional<std::string> ScriptContext::standsFor(const Arg& a, const engine::Value& v) {
    if (!isTarget(a)) return std::nullopt;
    if (auto i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    return std::nullopt;
}

engine::Value ScriptContext::argument(const Arg& a, engine::ArgKind kind) const {
    // Entities are handled apart from the other kinds because value() would read what a target
    // holds, while here the entity itself is wanted. A quoted text is taken as a path, and any
    // other literal is an error.
    if (kind == engine::ArgKind::Entity) {
        if (a.kind == Arg::Kind::Value)
            if (auto l = std::get_if<Literal>(&a.value)) {
                auto* path = std::get_if<std::string>(l);
                if (!path) throw ScriptError(fmt::format("the operation takes an entity, got {}", show(toValue(*l))));
                engine::Entity* e = game_.world().findPath(*path);
                // TargetMissing rather than ScriptError, so that within an expectation a path that
                // finds nothing counts as a failed verdict.
                if (!e) throw TargetMissing(fmt::format("no entity {}", quoteText(*path)));
                return engine::Ref<engine::Entity>(e);
            }
        const Target& t = a.kind == Arg::Kind::Target ? a.target : std::get<Target>(a.value);
        return engine::Ref<engine::Entity>(&targets_.entity(t));
    }
    engine::Value v = value(a);
    try {
        switch (kind) {
        case engine::ArgKind::Int: return engine::argInt(v);
        case engine::ArgKind::Float: return engine::argFloat(v);
        case engine::ArgKind::Bool: return engine::argBool(v);
        case engine::ArgKind::Text: return engine::argText(v);
        default: break;
        }
    } catch (const std::invalid_argument& e) {
        // The conversions report a misfit as invalid_argument. Rethrowing it as ScriptError names
        // the kind wanted and keeps the runner from treating it as an unexpected failure of the
        // command.
        throw ScriptError(fmt::format("the operation takes {}: {}", engine::argKindName(kind), e.what()));
    }
    // Reached for the kinds that the switch does not convert.
    throw ScriptError("the operation takes no argument");
}

void ScriptContext::expect(bool held, const std::string& got) {
    if (held) {
        ++passed_;
        return;
    }
    ++failed_;
    // The stored message leaves out file and line number, which are added in the printed text; the
    // runner copies the line number separately.
    failures_.push_back({line_->line, line_->text + ": got " + got});
    out_ << file_ << ':' << line_->line << ": " << failures_.back().message << '\n';
}

void ScriptContext::expectCompare(const Observed& got, CompareOp op, const Observed& want) {
    std::string why;
    std::optional<bool> held = compare(got, op, want, why);
    // An impossible comparison throws before anything is counted, so it stops the script instead
    // of adding a failed expectation.
    if (!held) throw ScriptError(why);
    expect(*held, show(got));
}

} // namespace app
