// The engine-level expectations of scenario scripts: scene, activity, field values, stored
// settings, the log, component counts and the game clock.
#include <fmt/format.h>

#include "app/scenario/ScriptCommands.h"
#include "platform/engine/Registry.h"

namespace app {
namespace {

using Line = ScriptLine;

// Serves both failure messages and text comparison. Messages ask for quotes, which tell a stored
// text "5" from the number 5, and a text "absent" from a key that is not set. Comparison asks for
// none, so an int 5 equals the text 5.
std::string storedText(const engine::Settings& s, const std::string& key, bool quoted) {
    switch (s.kind(key)) {
    case engine::Settings::Kind::Int: return std::to_string(s.getInt(key, 0));
    case engine::Settings::Kind::Float: return fmt::format("{}", s.getFloat(key, 0));
    case engine::Settings::Kind::Text: return quoted ? quoteText(s.getText(key, "")) : s.getText(key, "");
    case engine::Settings::Kind::None: break;
    }
    return "absent";
}

void expectStore(ScriptContext& ctx, const Line& line) {
    const std::string& key = line.args[0].word;
    const engine::Settings& s = ctx.world().settings();
    const auto kind = s.kind(key);
    // The form is the pattern's index in the define call: 0 compares, 1 is "KEY absent". Only form
    // 0 has an operator and a value, so this must return before they are read.
    if (line.form == 1) { // KEY absent
        ctx.expect(kind == engine::Settings::Kind::None, storedText(s, key, true));
        return;
    }
    Observed want = ctx.observed(line.args[2]);
    const CompareOp op = line.args[1].op;
    // Checked before the key is looked at, so a boolean in the script is an error even when the
    // key is absent.
    if (std::holds_alternative<bool>(want.value))
        throw ScriptError("a stored setting holds a number or a text, not a boolean");
    // An absent key fails whatever the operator is. Without this test the getters below would hand
    // back their default 0, and a comparison with 0 could pass on a key that was never stored.
    if (kind == engine::Settings::Kind::None) {
        ctx.expect(false, "absent");
        return;
    }
    if (std::holds_alternative<std::string>(want.value)) {
        // A text compares as text, whatever the key holds.
        ctx.expectCompare(Observed::of(engine::Value(storedText(s, key, false))), op, want);
        return;
    }
    // The wanted value is a number here. A stored text is not parsed to match it: "5" against 5
    // fails, and the quotes in the message show why.
    if (kind == engine::Settings::Kind::Text) {
        ctx.expect(false, storedText(s, key, true));
        return;
    }
    // Each kind is read with its own getter, so an int is compared as an int and not by way of a
    // float.
    Observed got = kind == engine::Settings::Kind::Int ? Observed::of(engine::Value(s.getInt(key, 0)))
                                                       : Observed::of(engine::Value(s.getFloat(key, 0)));
    ctx.expectCompare(got, op, want);
}

void expectCount(ScriptContext& ctx, const Line& line) {
    const Target& t = line.args[0].target;
    // Only a bare type name will do: an ordinal or a further step would pick out one component or
    // a field, which leaves nothing to count.
    if (t.base != Target::Base::Type || t.ordinal || !t.steps.empty())
        throw ScriptError(fmt::format("expect count takes a component type name, got {}", t.text));
    const engine::TypeInfo* type = engine::Registry::global().find(t.name);
    // An unknown type is an error and not a count of 0, otherwise a misspelt name would satisfy an
    // expectation of none.
    if (!type) throw ScriptError(fmt::format("no component type \"{}\"", t.name));
    auto n = static_cast<int>(ctx.targets().live(*type).size());
    ctx.expectCompare(Observed::of(engine::Value(n)), line.args[1].op, ctx.observed(line.args[2]));
}

// Judges the entity by its state in the hierarchy and not by its own flag, so one that is switched
// on under an inactive parent counts as inactive.
void expectActive(ScriptContext& ctx, const Line& line, bool active) {
    engine::Entity& e = ctx.targets().entity(line.args[0].target);
    ctx.expect(e.activeInHierarchy() == active, e.activeInHierarchy() ? "active" : "inactive");
}

SCRIPT_COMMANDS(coreExpectations) {
    table.define("expect scene", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string& now = ctx.world().sceneName();
        // An empty scene name is reported as "no scene", since a pair of empty quotes would say
        // little.
        ctx.expect(now == ctx.text(line.args[0]), now.empty() ? "no scene" : quoteText(now));
    });
    table.define("expect active", {"TARGET"},
                 [](ScriptContext& ctx, const Line& line) { expectActive(ctx, line, true); });
    table.define("expect inactive", {"TARGET"},
                 [](ScriptContext& ctx, const Line& line) { expectActive(ctx, line, false); });
    table.define("expect value", {"TARGET OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const TargetResolver& t = ctx.targets();
        Observed got = Observed::of(t.value(t.resolve(line.args[0].target)));
        ctx.expectCompare(got, line.args[1].op, ctx.observed(line.args[2]));
    });
    table.define("expect store", {"KEY OP VALUE", "KEY absent"}, expectStore);
    table.define("expect log", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        ctx.expect(ctx.world().log().contains(ctx.text(line.args[0])), "no such line");
    });
    table.define("expect nolog", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string needle = ctx.text(line.args[0]);
        // Stops at the first line that contains the text and shows that whole line as the
        // evidence. An empty text is found in any line, so it holds only while the log has none.
        for (const auto& l : ctx.world().log().lines())
            if (l.text.find(needle) != std::string::npos) return ctx.expect(false, quoteText(l.text));
        ctx.expect(true, {});
    });
    table.define("expect logcount", {"VALUE OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // Counts exactly where "expect log" only asks whether there is a match; 0 can be expected
        // too.
        auto n = static_cast<int>(ctx.world().log().count(ctx.text(line.args[0])));
        ctx.expectCompare(Observed::of(engine::Value(n)), line.args[1].op, ctx.observed(line.args[2]));
    });
    table.define("expect count", {"TARGET OP VALUE"}, expectCount);
    table.define("expect time", {"OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // Reads the world's clock, which is separate from the wall clock that "utc" advances.
        ctx.expectCompare(Observed::of(ctx.world().clock().time()), line.args[0].op, ctx.observed(line.args[1]));
    });
    table.define("expect timescale", {"OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        ctx.expectCompare(Observed::of(static_cast<double>(ctx.world().clock().timeScale())), line.args[0].op,
                          ctx.observed(line.args[1]));
    });
}

} // namespace
} // namespace app
