// Scenario commands on the device around the game: held input, and what the game played,
// opened and asked for.
#include "app/scenario/ScriptParts.h"
#include "platform/engine/Device.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/input/Input.h"

namespace app {
namespace {

using Line = ScriptLine;

std::string openedList(const engine::Device& d) {
    if (d.openedUrls().empty()) return "no link opened";
    std::string s;
    for (const auto& u : d.openedUrls()) s += (s.empty() ? "" : ", ") + quoteText(u);
    return s;
}

// The clip of `expect played`: a quoted text as written; a word that targets something (it starts
// with a registered type, as SubwayController.KillSound[0] does) the clip name it holds; any other
// word as written, as clip names always could be.
std::string clipName(const ScriptContext& ctx, const Line& line) {
    const Token& tok = line.tokens.at(2);
    if (tok.kind == Token::Kind::Text) return tok.text;
    std::string why;
    std::optional<Target> t = parseTarget(tok, why);
    if (!t || (t->base == Target::Base::Type && !engine::Registry::global().find(t->name))) return tok.text;
    Arg a;
    a.kind = Arg::Kind::Target;
    a.target = std::move(*t);
    const engine::Value v = ctx.value(a);
    if (auto* clip = std::get_if<std::string>(&v)) return *clip;
    throw ScriptError(fmt::format("expected a clip name, got {}", show(v)));
}

SCRIPT_COMMANDS(device) {
    table.define("input", {"KEY VALUE"}, [](ScriptContext& ctx, const Line& line) {
        engine::inputOf(ctx.world()).setAxis(line.args[0].word, floatNumber(ctx, line.args[1]));
    });
    table.define("key", {"KEY down|up"}, [](ScriptContext& ctx, const Line& line) {
        engine::inputOf(ctx.world()).setKey(line.args[0].word, line.args[1].word == "down");
    });
    table.define("expect played", {"KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const int n = engine::audioOf(ctx.world()).played(clipName(ctx, line));
        ctx.expectCompare(Observed::of(engine::Value(n)), line.args[1].op, ctx.observed(line.args[2]));
    });
    table.define("expect url", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const engine::Device& d = engine::deviceOf(ctx.world());
        ctx.expect(d.opened(ctx.text(line.args[0])), openedList(d));
    });
    table.define("expect quit", {""},
                 [](ScriptContext& ctx, const Line&) { ctx.expect(ctx.world().quitRequested(), "no quit request"); });
}

} // namespace
} // namespace app
