/*
 * Creates a banner at a configurable position when its scene starts and writes the banner's events
 * to the log. The position travels as text through a registered property and is converted to the
 * SDK's value before onStart uses it.
 */
#include "ads/BannerADsManager.h"

#include <stdexcept>

#include <fmt/format.h>

#include "ads/MainThreadHandoff.h"
#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(BannerADsManager) {
    // Exposed as a name through a getter and setter pair, so stored data does not depend on the
    // numeric values of the position type.
    t.property("adPosition", &BannerADsManager::adPositionName, &BannerADsManager::setAdPositionName);
    t.field("BannerAdUnitId", &BannerADsManager::BannerAdUnitId);
    t.op("InitializeBannerAds", &BannerADsManager::InitializeBannerAds);
    t.op("ShowBanner_Bottom", &BannerADsManager::ShowBanner_Bottom);
    t.op("HideBanner_Bottom", &BannerADsManager::HideBanner_Bottom);
}

std::string BannerADsManager::adPositionName() const { return std::string(sdk::positionName(adPosition)); }

void BannerADsManager::setAdPositionName(std::string name) {
    // An unknown name throws below and leaves adPosition unchanged.
    if (auto p = sdk::positionFromName(name)) {
        adPosition = *p;
        return;
    }
    throw std::invalid_argument(fmt::format("\"{}\" is no banner position (TopLeft, TopCenter, TopRight, Centered, "
                                            "CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight)",
                                            name));
}

void BannerADsManager::onStart() { InitializeBannerAds(); }

// Runs from onStart and is also a registered operation. Another call adds a second set of
// handlers, after which each banner event is logged twice.
void BannerADsManager::InitializeBannerAds() {
    log().info("-------- Initializing Banner ad --------");
    sdk::AdMediation& ads = sdk::of(world()).ads();
    // Handlers stay with the SDK after this component's scene has gone; they log only while it lives.
    auto logs = [self = engine::Ref<BannerADsManager>(this), &handoff = handoffOf(world())]<class Info>(auto text) {
        // The text is built only if the component still lives, from the event's own info.
        return handoff.wrap<const std::string&, const Info&>([self, text](const std::string&, const Info& info) {
            if (BannerADsManager* m = self.get()) m->log().info(text(info));
        });
    };
    // The info type appears in no argument of the lambda, so it cannot be deduced and has to be
    // named through operator().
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
    // The position is read at this point; changing adPosition later does not move a banner already
    // created.
    ads.createBanner(BannerAdUnitId, adPosition);
}

void BannerADsManager::ShowBanner_Bottom() {}
void BannerADsManager::HideBanner_Bottom() {}

} // namespace game
