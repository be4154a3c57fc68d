// Scenario commands on the framework player: hits it takes, and its state, walker and weapons.
#include "app/scenario/ScriptParts.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/PlayerWalker.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace app {
namespace {

using Line = ScriptLine;

// The form true|false binds no other word, so anything that is not "true" here is "false".
bool wantsTrue(const Arg& a) { return a.word == "true"; }

// The inventory that holds that weapon entity.
framework::WeaponInventory* inventoryOf(const ScriptContext& ctx, const engine::Entity& weapon) {
    for (engine::Component* c : ctx.targets().live(*engine::Registry::global().find<framework::WeaponInventory>())) {
        auto* inv = static_cast<framework::WeaponInventory*>(c);
        // Compares addresses, not paths, so two weapons with equal paths stay apart. The first
        // inventory that lists the entity is the answer.
        for (const auto& w : inv->weaponOrder)
            if (w.get() == &weapon) return inv;
    }
    return nullptr;
}

// A weapon in no inventory is a failed expectation, not a script error, so the script goes on.
// Both ways out call expect once, which runIn demands of every expectation.
void expectWeapon(ScriptContext& ctx, const Line& line) {
    engine::Entity& e = ctx.targets().entity(line.args[0].target);
    framework::WeaponInventory* inv = inventoryOf(ctx, e);
    if (!inv) return ctx.expect(false, fmt::format("{} is in no weapon inventory", quoteText(e.path())));
    const engine::Entity* now = inv->currentObject();
    // When there is no current object, now is null and cannot equal the address of e, so the check
    // fails and the fixed words are reported in place of a path.
    ctx.expect(now == &e, now ? quoteText(now->path()) : std::string("no current weapon"));
}

// This body runs during static initialisation and replaces the entries without handlers that the
// table's constructor made for these names.
SCRIPT_COMMANDS(player) {
    table.define("hurt", {"VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const float n = floatNumber(ctx, line.args[0]);
        // Zero is accepted and still reaches ApplyDamage.
        if (n < 0) throw ScriptError(fmt::format("hurt takes hit points to take, not {}", formatNumber(n)));
        framework::FPSPlayer& p = theLive<framework::FPSPlayer>(ctx);
        ctx.world().guard(&p, "ApplyDamage", [&] { p.ApplyDamage(n); });
    });
    table.define("expect invulnerable", {"true|false"}, [](ScriptContext& ctx, const Line& line) {
        const bool got = theLive<framework::FPSPlayer>(ctx).invulnerable;
        ctx.expect(got == wantsTrue(line.args[0]), trueFalse(got));
    });
    table.define("expect hitpoints", {"OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const float hp = theLive<framework::FPSPlayer>(ctx).hitPoints;
        // In "expect hitpoints >= 50", args[0] holds >= and args[1] holds 50; the player's points
        // are the left side.
        ctx.expectCompare(Observed::of(engine::Value(hp)), line.args[0].op, ctx.observed(line.args[1]));
    });
    table.define("expect crouched", {"true|false"}, [](ScriptContext& ctx, const Line& line) {
        const bool got = theLive<framework::PlayerWalker>(ctx).crouched;
        ctx.expect(got == wantsTrue(line.args[0]), trueFalse(got));
    });
    table.define("expect owned", {"TARGET true|false"}, [](ScriptContext& ctx, const Line& line) {
        const bool got = partOf<framework::Weapon>(ctx, line.args[0].target).owned;
        ctx.expect(got == wantsTrue(line.args[1]), trueFalse(got));
    });
    table.define("expect weapon", {"TARGET"}, expectWeapon);
}

} // namespace
} // namespace app
