// Scenario commands on the simulated SDKs: how they behave from now on, and what the game asked
// of them (calls, analytics events, damage indicators).
#include <cmath>
#include <string_view>

#include "app/scenario/ScriptParts.h"
#include "platform/sdk/Sdks.h"

namespace app {
namespace {

using Line = ScriptLine;

// The calls the simulated SDKs record. A name outside this list could only ever count 0, so it is
// taken for a typo.
constexpr std::string_view kCallNames[] = {"setSdkKey",
                                           "setUserId",
                                           "initialize",
                                           "loadInterstitial",
                                           "showInterstitial",
                                           "loadRewarded",
                                           "showRewarded",
                                           "loadAppOpen",
                                           "showAppOpen",
                                           "createBanner",
                                           "showBanner",
                                           "hideBanner",
                                           "setBannerWidth",
                                           "createMrec",
                                           "showMrec",
                                           "hideMrec",
                                           "tierCreate",
                                           "tierLoad",
                                           "tierShow",
                                           "tierDestroy",
                                           "logEvent",
                                           "checkDependencies",
                                           "isInterstitialReady",
                                           "isRewardedReady",
                                           "isAppOpenReady",
                                           "destroyBanner",
                                           "destroyMrec",
                                           "setBannerBackgroundColor"};

// line.form is the position of the matched pattern in the list given to define for "sdk", so these
// cases and that list must change together: `sdk close` is form 2, `sdk latency 2` is form 5 and
// lands in default. args has one entry per pattern item, so a fixed word such as fill takes a
// place too and on|off is args[2].
void sdkCommand(ScriptContext& ctx, const Line& line) {
    sdk::Sdks& s = sdk::of(ctx.world());
    sdk::Behaviour& b = s.behaviour();
    const std::string& what = line.args[0].word;
    switch (line.form) {
    case 0: { // FORMAT|tierN fill on|off
        const bool on = line.args[2].word == "on";
        // The digit becomes an index from 0: for tier2, what[4] is '2' and '2' - '1' is 1. The
        // pattern admits only tier1 to tier3, which keeps the index within 0 to 2. The other words
        // are dereferenced unchecked, so formatFromName must know each format word in the pattern.
        if (what.rfind("tier", 0) == 0) b.tierFill[static_cast<std::size_t>(what[4] - '1')] = on;
        else b.setFill(*sdk::formatFromName(what), on);
        break;
    }
    case 1: (what == "reward" ? b.reward : b.autoclose) = line.args[1].word == "on"; break;
    case 2:
        if (!s.closeFullScreenAd()) throw ScriptError("no full-screen ad is open");
        break;
    case 3: {
        const double r = ctx.number(line.args[1]);
        // NaN < 0 is false, so the sign test alone would let NaN through, and infinity as well.
        // Zero is accepted.
        if (!std::isfinite(r) || r < 0)
            throw ScriptError(fmt::format("revenue must not be negative, got {}", formatNumber(r)));
        b.revenue = r;
        break;
    }
    case 4: {
        std::string t = ctx.text(line.args[1]);
        (what == "country" ? b.country : what == "network" ? b.network : b.precision) = std::move(t);
        break;
    }
    default: { // seconds: latency (unscaled), expiry and tierexpiry (wall clock; 0 never), retry (unscaled; 0 never)
        // Within this block s is the seconds and hides the Sdks reference. The last arm of the
        // chain below takes whatever is not named before it, which is retry, so a further word in
        // the pattern needs its own arm or it would overwrite viewRetry.
        const double s = ctx.number(line.args[1]);
        if (!std::isfinite(s) || s < 0)
            throw ScriptError(fmt::format("{} must be seconds of at least 0, got {}", what, formatNumber(s)));
        (what == "latency"          ? b.latency
             : what == "expiry"     ? b.adExpiry
             : what == "tierexpiry" ? b.tierAdExpiry
                                    : b.viewRetry) = s;
        break;
    }
    }
}

// op is the index of the OP argument, and the value to compare with must be the argument right
// after it; for KEY OP VALUE that means 1 and 2.
void expectCount(ScriptContext& ctx, const Line& line, std::size_t n, std::size_t op) {
    ctx.expectCompare(Observed::of(static_cast<double>(n)), line.args[op].op, ctx.observed(line.args[op + 1]));
}

// The parameter of the last such event. A number compares numerically, also with a parameter sent
// as a text that reads as a number; a text compares with the parameter as text.
void expectParameter(ScriptContext& ctx, const Line& line) {
    const std::string& event = line.args[0].word;
    const std::string& name = line.args[1].word;
    const CompareOp op = line.args[2].op;
    const Observed want = ctx.observed(line.args[3]);
    // Tested before the event is looked up, so a boolean or an entity on the right is an error in
    // the script whether or not the event was logged. A missing event or parameter further down is
    // an unmet expectation instead.
    if (!want.number && !std::holds_alternative<std::string>(want.value))
        throw ScriptError(fmt::format("an analytics parameter holds a number or a text, not {}", show(want)));
    const sdk::AnalyticsEvent* e = sdk::of(ctx.world()).analytics().last(event);
    if (!e) return ctx.expect(false, fmt::format("no {} event", quoteText(event)));
    const sdk::Parameter* p = e->parameter(name);
    if (!p)
        return ctx.expect(false,
                          fmt::format("no parameter {} in the last {} event", quoteText(name), quoteText(event)));
    const std::string* text = p->text();
    const std::string got = text ? quoteText(*text) : formatNumber(*p->number());
    std::optional<double> number = p->number();
    if (text) {
        std::string why;
        // The parser's reason is dropped, since a text that is no number is ordinary here and just
        // leaves number empty. The text "12.5" yields 12.5 and so satisfies > 12.
        if (auto n = parseNumber(*text, why)) number = n->value;
    }
    std::string why;
    std::optional<bool> held;
    if (want.number) {
        // With no number to compare, the expectation fails under each operator, != included: a
        // parameter "gold" does not satisfy != 5.
        if (!number) return ctx.expect(false, got);
        held = compare(Observed::of(*number), op, want, why);
    } else {
        // Both sides are texts by now, a numeric parameter being formatted first, so < and > go by
        // bytes: the text "10" is less than "9".
        held = compare(Observed::of(engine::Value(text ? *text : formatNumber(*number))), op, want, why);
    }
    if (!held) throw ScriptError(why);
    ctx.expect(*held, got);
}

SCRIPT_COMMANDS(sdk) {
    table.define("sdk",
                 {"interstitial|rewarded|appopen|banner|mrec|tier1|tier2|tier3 fill on|off", "reward|autoclose on|off",
                  "close", "revenue VALUE", "country|network|precision VALUE", "latency|expiry|tierexpiry|retry VALUE"},
                 sdkCommand);
    table.define("expect sdk", {"KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string& name = line.args[0].word;
        bool known = false;
        for (auto n : kCallNames) known = known || n == name;
        // Without this, a misspelt name followed by == 0 would hold and hide the mistake.
        if (!known) throw ScriptError(fmt::format("no SDK call is named {}", quoteText(name)));
        expectCount(ctx, line, sdk::of(ctx.world()).calls().count(name), 1);
    });
    table.define("expect analytics", {"KEY OP VALUE", "KEY KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // Form 1 is the pattern with a parameter name: `expect analytics level_up level == 3` does
        // not fit the first pattern because level is not an operator.
        if (line.form == 1) return expectParameter(ctx, line);
        expectCount(ctx, line, sdk::of(ctx.world()).analytics().count(line.args[0].word), 1);
    });
    // The banner of that unit as the SDK holds it: where it was created and how wide it is.
    table.define("expect banner", {"KEY at KEY width VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const sdk::SimulatedAdMediation::View* v =
            sdk::of(ctx.world()).ads().view(sdk::AdFormat::Banner, line.args[0].word);
        const std::string& at = line.args[2].word;
        // The position name and the width are evaluated before v is tested, so a mistyped position
        // is an error even while no such banner exists.
        if (!sdk::positionFromName(at)) throw ScriptError(fmt::format("no banner position is named {}", quoteText(at)));
        const double width = ctx.number(line.args[4]);
        if (!v) return ctx.expect(false, "no such banner");
        const std::string got = fmt::format("at {} width {}", sdk::positionName(v->position),
                                            v->width ? formatNumber(*v->width) : std::string("unset"));
        // An unset width fails whatever number was asked for, and testing it first guards the
        // dereference. Widths must be exactly equal; the tolerance compare gives fractions does
        // not apply.
        ctx.expect(sdk::positionName(v->position) == at && v->width && *v->width == width, got);
    });
    table.define("expect indicator", {"KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        expectCount(ctx, line, sdk::of(ctx.world()).indicators().activations(line.args[0].word), 1);
    });
}

} // namespace
} // namespace app
