// Scenario commands on the UI widgets: pressing buttons, dragging sliders, and what texts,
// images and buttons show.
#include "app/scenario/ScriptParts.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"

namespace app {
namespace {

using Line = ScriptLine;

// A text or sprite VALUE: a literal, a text or number field, or an entity standing for what its widget shows.
template <class Widget> std::string shown(ScriptContext& ctx, const Arg& a, std::string Widget::*member) {
    engine::Value v = ctx.value(a);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto t = ScriptContext::standsFor(a, v)) return *t;
    if (auto* ref = std::get_if<engine::Ref<engine::Entity>>(&v); ref && ref->get())
        if (Widget* w = ref->get()->template get<Widget>()) return w->*member;
    throw ScriptError(
        fmt::format("expected a text, or an entity with a {}, got {}", registeredName<Widget>(), show(v)));
}

void click(ScriptContext& ctx, const Line& line) {
    engine::Button& b = partOf<engine::Button>(ctx, line.args[0].target);
    // As a finger would: a button that cannot be pressed takes no notice.
    ctx.world().guard(&b, "press", [&] { b.press(); });
}

void slide(ScriptContext& ctx, const Line& line) {
    engine::Slider& s = partOf<engine::Slider>(ctx, line.args[0].target);
    const float v = floatNumber(ctx, line.args[1]);
    ctx.world().guard(&s, "setValueAsPerson", [&] { s.setValueAsPerson(v); });
}

void expectInteractable(ScriptContext& ctx, const Line& line, bool want) {
    const engine::Button& b = partOf<engine::Button>(ctx, line.args[0].target);
    ctx.expect(b.interactable == want, b.interactable ? "interactable" : "not interactable");
}

SCRIPT_COMMANDS(ui) {
    table.define("click", {"TARGET"}, click);
    table.define("slide", {"TARGET VALUE"}, slide);
    table.define("expect text", {"TARGET VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string want = shown(ctx, line.args[1], &engine::Text::text);
        const engine::Text& t = partOf<engine::Text>(ctx, line.args[0].target);
        ctx.expect(t.text == want, quoteText(t.text));
    });
    table.define("expect sprite", {"TARGET VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string want = shown(ctx, line.args[1], &engine::Image::sprite);
        const engine::Image& i = partOf<engine::Image>(ctx, line.args[0].target);
        ctx.expect(i.sprite == want, i.sprite.empty() ? std::string("no sprite") : quoteText(i.sprite));
    });
    table.define("expect interactable", {"TARGET"},
                 [](ScriptContext& ctx, const Line& line) { expectInteractable(ctx, line, true); });
    table.define("expect notinteractable", {"TARGET"},
                 [](ScriptContext& ctx, const Line& line) { expectInteractable(ctx, line, false); });
}

} // namespace
} // namespace app
