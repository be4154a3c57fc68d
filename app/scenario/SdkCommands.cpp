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
                                           "setBannerBackgroundColor",
                                           "setHasUserConsent",
                                           "setDoNotSell",
                                           "setIsAgeRestrictedUser"};

// The forms of `sdk`, in the order they are tried.
enum SdkForm {
    // Each value is the index of its pattern in the list given to table.define("sdk", ...),
    // because sdkCommand casts line.form straight to this enum. `reward on` matches the fifth
    // pattern, so its form is 4, which is kSwitch. A pattern added or moved there needs the same
    // change here, or lines run the wrong case.
    kFillSwitch,
    kFillChance,
    kLatencyRange,
    kCap,
    kSwitch,
    kClose,
    kRevenueUnknown,
    kRevenue,
    kInfoText,
    kSeconds,
    kProfile,
    kRevenueTiming,
    kRewardOrder,
    kConsent
};

// Reads one argument as a duration and turns away NaN, infinity and negative numbers; 0 passes.
// `what` only names the setting in the message.
double seconds(ScriptContext& ctx, const Arg& arg, std::string_view what) {
    const double s = ctx.number(arg);
    if (!std::isfinite(s) || s < 0)
        throw ScriptError(fmt::format("{} must be seconds of at least 0, got {}", what, formatNumber(s)));
    return s;
}

// Handles all forms of `sdk`. The fixed words of a pattern take up argument places too: in
// `interstitial fill 0.5` args[0] is the ad kind, args[1] is `fill` and args[2] is the chance. The
// name lookups below are dereferenced without a check, so they rely on the patterns letting
// through only names that the lookups know.
void sdkCommand(ScriptContext& ctx, const Line& line) {
    sdk::Sdks& s = sdk::of(ctx.world());
    sdk::Behaviour& b = s.behaviour();
    const std::string& what = line.args[0].word;
    switch (static_cast<SdkForm>(line.form)) {
    // The switch is stored as a chance of 1 or 0, through the same setter as the numeric form.
    case kFillSwitch: b.setKindFill(*sdk::loadKindFromName(what), line.args[2].word == "on" ? 1.0 : 0.0); break;
    case kFillChance: {
        const double p = ctx.number(line.args[2]);
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // as well.
        if (!(p >= 0 && p <= 1)) throw ScriptError(fmt::format("fill must be from 0 to 1, got {}", formatNumber(p)));
        b.setKindFill(*sdk::loadKindFromName(what), p);
        break;
    }
    case kLatencyRange: {
        // Both bounds are read and checked before anything is stored. Equal bounds pass, so
        // `latency 2 2` stores the range 2 to 2, while `latency 3 1` is a script error.
        const double lo = seconds(ctx, line.args[2], "latency"), hi = seconds(ctx, line.args[3], "latency");
        if (hi < lo)
            throw ScriptError(fmt::format("latency MIN MAX: {} is less than {}", formatNumber(hi), formatNumber(lo)));
        b.loadLatency[*sdk::loadKindFromName(what)] = sdk::Behaviour::Range{lo, hi};
        break;
    }
    case kCap: {
        const double n = ctx.number(line.args[2]);
        // NaN fails the range test and 2.5 fails the floor test. Because the range is settled
        // here, the cast to int below cannot overflow.
        if (!(n >= 0 && n <= 1000000) || n != std::floor(n))
            throw ScriptError(fmt::format("cap N S: N must be a whole number of at least 0, got {}", formatNumber(n)));
        const sdk::AdFormat f = *sdk::formatFromName(what);
        // The pattern accepts banner and mrec, so they are turned away here, before their format
        // is used as an index into caps.
        if (f == sdk::AdFormat::Banner || f == sdk::AdFormat::Mrec)
            throw ScriptError(fmt::format("{} is shown by its view, not asked to show: caps are for interstitial, "
                                          "rewarded and appopen",
                                          what));
        // A bad S makes seconds throw before the assignment, so the earlier cap stays as it was.
        b.caps[static_cast<std::size_t>(f)] =
            sdk::Behaviour::Cap{static_cast<int>(n), seconds(ctx, line.args[3], "cap")};
        break;
    }
    // The conditional yields the member itself, not a copy, so the assignment lands in reward or
    // in autoclose.
    case kSwitch: (what == "reward" ? b.reward : b.autoclose) = line.args[1].word == "on"; break;
    case kClose:
        // Closing with nothing open is a script error and not a silent no-op, so a script finds
        // out that the ad it meant to close was not there.
        if (!s.closeFullScreenAd()) throw ScriptError("no full-screen ad is open");
        break;
    case kRevenueUnknown:
        // -1 stands for unknown. It cannot clash with a set amount, since the numeric form below
        // refuses negative numbers.
        b.revenue = -1;
        b.zeroRevenueChance = b.unknownRevenueChance = 0;
        break;
    case kRevenue: {
        const double r = ctx.number(line.args[1]);
        // 0 passes and is a known revenue of nothing, which differs from the -1 that `revenue
        // unknown` stores.
        if (!std::isfinite(r) || r < 0)
            throw ScriptError(fmt::format("revenue must not be negative, got {}", formatNumber(r)));
        b.revenue = r;
        b.zeroRevenueChance = b.unknownRevenueChance = 0; // a number set is what every impression pays
        break;
    }
    case kInfoText: {
        std::string t = ctx.text(line.args[1]);
        (what == "country" ? b.country : what == "network" ? b.network : b.precision) = std::move(t);
        break;
    }
    // The one-value form: `latency 2` sets the general latency, while `interstitial latency 1 3`
    // has its own form and sets the range of one kind. The pattern admits seven words and six are
    // tested below, so the last branch can only be consentdelay.
    case kSeconds: {
        // latency, timeout, refresh and consentdelay in unscaled time; expiry and tierexpiry by the
        // wall clock; retry, timeout and refresh 0: never
        const double v = seconds(ctx, line.args[1], what);
        (what == "latency"          ? b.latency
             : what == "expiry"     ? b.adExpiry
             : what == "tierexpiry" ? b.tierAdExpiry
             : what == "retry"      ? b.viewRetry
             : what == "timeout"    ? b.timeout
             : what == "refresh"    ? b.refresh
                                    : b.consentDelay) = v;
        break;
    }
    // Choosing a profile resets the other sdk settings, so this line belongs before any fill,
    // latency or cap line that should last. sdkSetupLines keeps to the same order.
    case kProfile: s.useProfile(*sdk::profileFromName(line.args[1].word)); break;
    // The setting is a chance, and the two words pick its ends: late is 1, ontime is 0.
    // rewardorder below works the same way.
    case kRevenueTiming: b.lateRevenueChance = line.args[1].word == "late" ? 1.0 : 0.0; break;
    case kRewardOrder: b.rewardAfterChance = line.args[1].word == "after" ? 1.0 : 0.0; break;
    case kConsent: {
        // While the SDK's own dialog is open this is the player's answer; otherwise the consent the
        // SDK will find at its start, whatever the game passes.
        const sdk::Consent c = *sdk::consentFromName(line.args[1].word);
        // The answer is offered to the dialog first. Only when it is not taken does the stored
        // consent change, so answering an open dialog leaves b.consent alone here.
        if (!s.ads().answerConsent(c)) b.consent = c;
        break;
    }
    }
}

// Compares a count with the value a script expects. `op` is the place of the operator in the
// arguments and the value follows it: in `expect sdk showRewarded >= 2` the operator is args[1]
// and the 2 is args[2].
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
    // Checked before the event is looked up, so an expected value of the wrong kind is a script
    // error even if no such event was sent.
    if (!want.number && !std::holds_alternative<std::string>(want.value))
        throw ScriptError(fmt::format("an analytics parameter holds a number or a text, not {}", show(want)));
    const sdk::AnalyticsEvent* e = sdk::of(ctx.world()).analytics().last(event);
    // A missing event or parameter is a failed expectation, not a script error: the line is well
    // formed, but the game has not sent what it asks for.
    if (!e) return ctx.expect(false, fmt::format("no {} event", quoteText(event)));
    const sdk::Parameter* p = e->parameter(name);
    if (!p)
        return ctx.expect(false,
                          fmt::format("no parameter {} in the last {} event", quoteText(name), quoteText(event)));
    const std::string* text = p->text();
    // A text is shown in quotes, so a failure message tells the text "5" from the number 5.
    // Without a text the parameter must hold a number, which is why it is dereferenced directly.
    const std::string got = text ? quoteText(*text) : formatNumber(*p->number());
    std::optional<double> number = p->number();
    if (text) {
        std::string why;
        // A parameter sent as the text "12" gets the number 12 here and so satisfies `== 12`. A
        // text that does not parse leaves `number` empty, and the parser's reason is dropped
        // because this is no fault of the script.
        if (auto n = parseNumber(*text, why)) number = n->value;
    }
    std::string why;
    std::optional<bool> held;
    if (want.number) {
        if (!number) return ctx.expect(false, got);
        held = compare(Observed::of(*number), op, want, why);
    } else {
        // With a text expected, a numeric parameter is formatted first: a sent 3 is compared as
        // "3".
        held = compare(Observed::of(engine::Value(text ? *text : formatNumber(*number))), op, want, why);
    }
    // An empty result means that the operator cannot be applied to these two values, which is an
    // error in the script and not a failed expectation.
    if (!held) throw ScriptError(why);
    ctx.expect(*held, got);
}

SCRIPT_COMMANDS(sdk) {
    // Specific patterns stand before general ones: `fill on|off` before `fill VALUE`, and `revenue
    // unknown` before `revenue VALUE`, so the fixed words reach their own form first. The tiers
    // accept fill and latency but no cap.
    table.define("sdk",
                 {"interstitial|rewarded|appopen|banner|mrec|tier1|tier2|tier3 fill on|off",
                  "interstitial|rewarded|appopen|banner|mrec|tier1|tier2|tier3 fill VALUE",
                  "interstitial|rewarded|appopen|banner|mrec|tier1|tier2|tier3 latency VALUE VALUE",
                  "interstitial|rewarded|appopen|banner|mrec cap VALUE VALUE", "reward|autoclose on|off", "close",
                  "revenue unknown", "revenue VALUE", "country|network|precision VALUE",
                  "latency|expiry|tierexpiry|retry|timeout|refresh|consentdelay VALUE", "profile phone|instant",
                  "revenuetiming late|ontime", "rewardorder before|after", "consent granted|denied|unknown"},
                 sdkCommand);
    table.define("expect sdk", {"KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const std::string& name = line.args[0].word;
        bool known = false;
        for (auto n : kCallNames) known = known || n == name;
        // Without this check a misspelt name in `expect sdk NAME == 0` would hold whatever the
        // game did.
        if (!known) throw ScriptError(fmt::format("no SDK call is named {}", quoteText(name)));
        expectCount(ctx, line, sdk::of(ctx.world()).calls().count(name), 1);
    });
    table.define("expect analytics", {"KEY OP VALUE", "KEY KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        // Form 1 has two keys and looks at a parameter of the last event, as in `level_end score
        // >= 10`. Form 0 has one key and counts the events of that name.
        if (line.form == 1) return expectParameter(ctx, line);
        expectCount(ctx, line, sdk::of(ctx.world()).analytics().count(line.args[0].word), 1);
    });
    // The banner of that unit as the SDK holds it: where it was created and how wide it is.
    table.define("expect banner", {"KEY at KEY width VALUE"}, [](ScriptContext& ctx, const Line& line) {
        const sdk::SimulatedAdMediation::View* v =
            sdk::of(ctx.world()).ads().view(sdk::AdFormat::Banner, line.args[0].word);
        const std::string& at = line.args[2].word;
        // The position and the width are checked before the missing banner is reported, so a
        // mistake in the line shows up even when there is no banner.
        if (!sdk::positionFromName(at)) throw ScriptError(fmt::format("no banner position is named {}", quoteText(at)));
        const double width = ctx.number(line.args[4]);
        if (!v) return ctx.expect(false, "no such banner");
        const std::string got = fmt::format("at {} width {}", sdk::positionName(v->position),
                                            v->width ? formatNumber(*v->width) : std::string("unset"));
        // Position and width must both match, the width exactly. A banner whose width was never
        // set matches no number and is reported as `unset`.
        ctx.expect(sdk::positionName(v->position) == at && v->width && *v->width == width, got);
    });
    table.define("expect indicator", {"KEY OP VALUE"}, [](ScriptContext& ctx, const Line& line) {
        expectCount(ctx, line, sdk::of(ctx.world()).indicators().activations(line.args[0].word), 1);
    });
}

} // namespace
} // namespace app
