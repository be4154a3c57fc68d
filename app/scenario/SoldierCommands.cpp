// Scenario commands that hit soldiers: one hit through the soldier's damage receiver, from the
// player, an explosion or another soldier, as the framework's weapons deliver it.
#include <glm/geometric.hpp>

#include "app/scenario/ScriptParts.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/framework/FPSPlayer.h"

namespace app {
namespace {

using Line = ScriptLine;

struct Hit {
    glm::vec3 dir{0.0f, 0.0f, 1.0f};
    glm::vec3 from{0.0f};
    engine::Entity* attacker = nullptr;
    bool isPlayer = false;
    bool isExplosion = false;
};

engine::Entity* playerEntity(ScriptContext& ctx) {
    try {
        return &theLive<framework::FPSPlayer>(ctx).entity();
    } catch (const TargetMissing&) {
        return ctx.world().find("Player");
    }
}

// Where the hit comes from, and which way it travels.
Hit hitFrom(ScriptContext& ctx, const Arg& from, const engine::Entity& victim) {
    Hit h;
    const glm::vec3 at = victim.transform().position();
    if (from.present() && from.kind == Arg::Kind::Word && from.word == "explosion") {
        // A blast at the soldier's feet throws it up.
        h.isExplosion = true;
        h.from = at;
        h.dir = {0.0f, 1.0f, 0.0f};
        return h;
    }
    if (from.present() && from.kind == Arg::Kind::Target) {
        h.attacker = &ctx.targets().entity(from.target);
    } else {
        h.isPlayer = true;
        h.attacker = playerEntity(ctx);
    }
    // Without an attacker to stand anywhere, the hit comes from straight ahead of the soldier.
    h.from = h.attacker ? h.attacker->transform().position() : at + victim.transform().forward();
    const glm::vec3 d = at - h.from;
    h.dir = glm::length(d) > 1e-4f ? glm::normalize(d) : -victim.transform().forward();
    return h;
}

void strike(ScriptContext& ctx, framework::DamageReceiver& r, float amount, const Arg& from) {
    const Hit h = hitFrom(ctx, from, r.entity());
    ctx.world().guard(&r, "ApplyDamage", [&] {
        r.ApplyDamage(amount, h.dir, h.from, h.attacker, h.isPlayer, h.isExplosion, nullptr, 0.0f);
    });
}

framework::DamageReceiver& receiver(ScriptContext& ctx, const Line& line) {
    return partOf<framework::DamageReceiver>(ctx, line.args[0].target, "soldier damage");
}

SCRIPT_COMMANDS(soldiers) {
    table.define("damage", {"TARGET VALUE [from player|explosion|TARGET]"}, [](ScriptContext& ctx, const Line& line) {
        const float n = floatNumber(ctx, line.args[1]);
        if (n < 0) throw ScriptError(fmt::format("a hit takes hit points, not {}", formatNumber(n)));
        strike(ctx, receiver(ctx, line), n, line.args[3]);
    });
    table.define("kill", {"TARGET [from player|explosion|TARGET]"}, [](ScriptContext& ctx, const Line& line) {
        framework::DamageReceiver& r = receiver(ctx, line);
        const float left = r.remainingHitPoints();
        if (!(left > 0)) throw TargetMissing(fmt::format("{} has no hit points left", quoteText(r.entity().path())));
        strike(ctx, r, left, line.args[2]);
    });
}

} // namespace
} // namespace app
