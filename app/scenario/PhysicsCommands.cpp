// Scenario commands on physics: trigger contacts delivered as a physics step would, the rigid
// bodies' kinematic flag, whether a collider leaving the world sends its exits, and a frame hitch.
#include "app/scenario/ScriptParts.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/physics/Rigidbody.h"

namespace app {
namespace {

using Line = ScriptLine;

// The entity's trigger volume: the target itself when it names a trigger collider.
engine::Collider& triggerOf(const ScriptContext& ctx, const Target& t) {
    Resolved r = ctx.targets().resolve(t);
    if (r.kind == Resolved::Kind::Component && r.missing.empty())
        if (auto* c = dynamic_cast<engine::Collider*>(r.component); c && c->isTrigger) return *c;
    engine::Entity& e = ctx.targets().entity(t);
    for (engine::Collider* c : e.getAll<engine::Collider>())
        if (c->isTrigger) return *c;
    throw TargetMissing(fmt::format("{} has no trigger collider", quoteText(e.path())));
}

// What enters: the target itself when it names a collider, else the entity's first solid
// collider (a character controller, a capsule), else its first one.
engine::Collider& bodyOf(ScriptContext& ctx, const Arg& by) {
    engine::Entity* e = nullptr;
    if (by.present()) {
        Resolved r = ctx.targets().resolve(by.target);
        if (r.kind == Resolved::Kind::Component && r.missing.empty())
            if (auto* c = dynamic_cast<engine::Collider*>(r.component)) return *c;
        e = &ctx.targets().entity(by.target);
    } else {
        e = ctx.world().find("Player");
        if (!e) throw TargetMissing("no entity is named \"Player\"; say which with `by TARGET`");
    }
    const auto all = e->getAll<engine::Collider>();
    for (engine::Collider* c : all)
        if (!c->isTrigger) return *c;
    if (!all.empty()) return *all.front();
    throw TargetMissing(fmt::format("{} has no collider", quoteText(e->path())));
}

void contact(ScriptContext& ctx, const Line& line, engine::TriggerPhase phase) {
    engine::Collider& trigger = triggerOf(ctx, line.args[0].target);
    engine::Collider& other = bodyOf(ctx, line.args[2]);
    if (&trigger.entity() == &other.entity())
        throw ScriptError(fmt::format("{} cannot touch its own trigger", quoteText(other.entity().path())));
    // A collider out of the physics world (inactive, disabled) touches nothing, as in a step.
    if (!trigger.inWorld() || !other.inWorld()) return;
    ctx.world().physics().deliverTrigger(phase, trigger, other);
}

SCRIPT_COMMANDS(physics) {
    table.define("enter", {"TARGET [by TARGET]"},
                 [](ScriptContext& ctx, const Line& line) { contact(ctx, line, engine::TriggerPhase::Enter); });
    table.define("stay", {"TARGET [by TARGET]"},
                 [](ScriptContext& ctx, const Line& line) { contact(ctx, line, engine::TriggerPhase::Stay); });
    table.define("exit", {"TARGET [by TARGET]"},
                 [](ScriptContext& ctx, const Line& line) { contact(ctx, line, engine::TriggerPhase::Exit); });
    table.define("physics", {"exitondestroy on|off"}, [](ScriptContext& ctx, const Line& line) {
        ctx.world().physics().setExitOnLeave(line.args[1].word == "on");
    });
    table.define("hitch", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const double ms = ctx.number(line.args[0]);
        if (!(ms > 0 && ms <= 60000))
            throw ScriptError(fmt::format("the hitch must be above 0 and at most 60000 ms, got {}", formatNumber(ms)));
        ctx.game().hitchNextFrame(ms);
    });
    table.define("expect kinematic", {"TARGET true|false"}, [](ScriptContext& ctx, const Line& line) {
        const bool got = partOf<engine::Rigidbody>(ctx, line.args[0].target).isKinematic;
        ctx.expect(got == (line.args[1].word == "true"), trueFalse(got));
    });
}

} // namespace
} // namespace app
