/*
 * Sets up one banner with the mediation SDK when its scene starts: log-only handlers go onto the
 * banner callbacks first, then the banner is sized and created. The scene supplies the unit id and
 * the position, the latter as text through a property pair. Callbacks return through the
 * main-thread hand-off and end as log lines.
 */
#include "ads/StandaloneBanner.h"

#include <stdexcept>

#include <fmt/format.h>

#include "ads/MainThreadHandoff.h"
#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT_AS(StandaloneBanner, "BannerADsManager") {
    t.property("adPosition", &StandaloneBanner::adPositionName, &StandaloneBanner::setAdPositionName);
    t.field("BannerAdUnitId", &StandaloneBanner::BannerAdUnitId);
    t.op("InitializeBannerAds", &StandaloneBanner::InitializeBannerAds);
    t.op("ShowBanner_Bottom", &StandaloneBanner::ShowBanner_Bottom);
    t.op("HideBanner_Bottom", &StandaloneBanner::HideBanner_Bottom);
}

std::string StandaloneBanner::adPositionName() const { return std::string(sdk::positionName(adPosition)); }

void StandaloneBanner::setAdPositionName(std::string name) {
    // The lookup comes before the assignment, so an unknown name throws and leaves the previous
    // position in place.
    if (auto p = sdk::positionFromName(name)) {
        adPosition = *p;
        return;
    }
    throw std::invalid_argument(fmt::format("\"{}\" is no banner position (TopLeft, TopCenter, TopRight, Centered, "
                                            "CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight)",
                                            name));
}

void StandaloneBanner::onStart() { InitializeBannerAds(); }

void StandaloneBanner::InitializeBannerAds() {
    log().info("-------- Initializing Banner ad --------");
    sdk::AdMediation& ads = sdk::of(world()).ads();
    // Handlers stay with the SDK after this component's scene has gone; they log only while it lives.
    auto logs = [self = engine::Ref<StandaloneBanner>(this), &handoff = handoffOf(world())]<class Info>(auto text) {
        return handoff.wrap<const std::string&, const Info&>([self, text](const std::string&, const Info& info) {
            // Checked when the handler runs, not when it is posted, so a component destroyed in
            // between is noticed.
            if (StandaloneBanner* m = self.get()) m->log().info(text(info));
        });
    };
    // Info is not among the lambda's parameters, so it cannot be deduced and is named through
    // operator().
    ads.banner.loaded += logs.operator()<sdk::AdInfo>(
        [](const sdk::AdInfo&) { return std::string("-------- Banner ad loaded --------"); });
    ads.banner.loadFailed += logs.operator()<sdk::ErrorInfo>([](const sdk::ErrorInfo& error) {
        return fmt::format("-------- Banner ad failed to load with error code: {} --------",
                           sdk::errorCodeName(error.code));
    });
    ads.banner.clicked += logs.operator()<sdk::AdInfo>(
        [](const sdk::AdInfo&) { return std::string("-------- Banner ad clicked --------"); });
    ads.banner.revenuePaid += logs.operator()<sdk::AdInfo>(
        [](const sdk::AdInfo&) { return std::string("-------- Banner ad revenue paid --------"); });
    ads.setBannerWidth(BannerAdUnitId, 320);
    // Created last, so that a callback raised during this very call already finds its handler.
    ads.createBanner(BannerAdUnitId, adPosition);
}

void StandaloneBanner::ShowBanner_Bottom() {}
void StandaloneBanner::HideBanner_Bottom() {}

} // namespace game
