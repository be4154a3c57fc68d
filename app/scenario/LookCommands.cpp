// Scenario commands on how scene objects look and whether they are switched on: showing and
// hiding an entity as a scene event would, a component's enabled flag, and material and image
// colours.
#include <glm/vec4.hpp>

#include "app/scenario/ScriptParts.h"
#include "platform/engine/Material.h"
#include "platform/engine/ui/Image.h"

namespace app {
namespace {

using Line = ScriptLine;

// An unregistered type name is an error in the script, while an entity lacking the component goes
// to expectMissing, so absence is not taken for "disabled" when the script expects false.
void expectEnabled(ScriptContext& ctx, const Line& line) {
    const std::string& typeName = line.args[1].word;
    const engine::TypeInfo* type = engine::Registry::global().find(typeName);
    if (!type) throw ScriptError(fmt::format("no component type {}", quoteText(typeName)));
    engine::Entity& e = ctx.targets().entity(line.args[0].target);
    const engine::Component* c = e.component(*type);
    if (!c) return ctx.expectMissing(fmt::format("{} has no {}", quoteText(e.path()), typeName));
    const bool want = line.args[2].word == "true";
    ctx.expect(c->enabled() == want, trueFalse(c->enabled()));
}

// Same channel order as the command's arguments, so a failure message can be compared with the
// script line directly.
std::string rgba(const glm::vec4& c) {
    return fmt::format("{} {} {} {}", formatNumber(c.r), formatNumber(c.g), formatNumber(c.b), formatNumber(c.a));
}

// The material's property, or an image's "color"; TargetMissing when the entity has neither.
std::optional<glm::vec4> colourOf(const ScriptContext& ctx, const Target& target, const std::string& property,
                                  std::string& why) {
    Resolved r = ctx.targets().resolve(target);
    const engine::Material* m = nullptr;
    // A target that names a Material directly takes precedence over the one looked up on the
    // entity; for another component the cast gives null and the lookup follows.
    if (r.kind == Resolved::Kind::Component && r.missing.empty()) m = dynamic_cast<engine::Material*>(r.component);
    engine::Entity& e = ctx.targets().entity(target);
    if (!m) m = e.get<engine::Material>();
    if (m && m->hasColor(property)) return m->getColor(property);
    // Reached when there is no material or it lacks the property, so a material's own "color" wins
    // over the image's.
    if (property == "color")
        if (const auto* image = e.get<engine::Image>()) return image->color;
    if (!m && !e.get<engine::Image>())
        throw TargetMissing(fmt::format("{} has no Material or Image", quoteText(e.path())));
    if (!m) throw TargetMissing(fmt::format("{} has no Material", quoteText(e.path())));
    // The material exists but lacks the property. This comes back as a reason instead of an
    // exception, and expectColour makes it a failed expectation.
    why = fmt::format("no colour property {} on {}", quoteText(property), quoteText(e.path()));
    return std::nullopt;
}

void expectColour(ScriptContext& ctx, const Line& line) {
    const std::string property = ctx.text(line.args[1]);
    const glm::vec4 want(floatNumber(ctx, line.args[2]), floatNumber(ctx, line.args[3]), floatNumber(ctx, line.args[4]),
                         floatNumber(ctx, line.args[5]));
    // Allowed difference per channel unless the line gives its own: for a wanted 0.5, 0.505 holds
    // and 0.52 does not.
    float tol = 0.01f;
    if (line.args[6].present()) {
        tol = floatNumber(ctx, line.args[6]);
        if (tol < 0) throw ScriptError("a tolerance must not be negative");
    }
    std::string why;
    const std::optional<glm::vec4> got = colourOf(ctx, line.args[0].target, property, why);
    if (!got) return ctx.expect(false, why);
    bool held = true;
    // Each channel, alpha included, must be within the tolerance by itself; differences are not
    // summed. A NaN channel fails, because its comparison is false.
    for (int i = 0; i < 4; ++i) held = held && std::fabs((*got)[i] - want[i]) <= tol;
    ctx.expect(held, rgba(*got));
}

SCRIPT_COMMANDS(look) {
    table.define("show", {"TARGET"}, [](ScriptContext& ctx, const Line& line) {
        engine::Entity& e = ctx.targets().entity(line.args[0].target);
        // Only the switch runs under the guard. The target is looked up before it, so an error in
        // finding the entity reaches the script.
        ctx.world().guard(nullptr, "show", [&] { e.setActive(true); });
    });
    table.define("hide", {"TARGET"}, [](ScriptContext& ctx, const Line& line) {
        engine::Entity& e = ctx.targets().entity(line.args[0].target);
        ctx.world().guard(nullptr, "hide", [&] { e.setActive(false); });
    });
    table.define("expect enabled", {"TARGET KEY true|false"}, expectEnabled);
    table.define("expect colour", {"TARGET VALUE VALUE VALUE VALUE VALUE [VALUE]"}, expectColour);
}

} // namespace
} // namespace app
