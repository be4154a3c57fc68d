#pragma once
// The ad-mediation SDK as the game sees it: start-up, full-screen ads (interstitial, rewarded,
// app-open) and view ads (banner, MREC), each kind with its own callback lists.
//
// Contract:
// - The privacy signals (consent, an opt-out of the sale of data, a child-directed user) are set
//   before initialize(). With no consent given the SDK shows its own consent dialog first, and
//   `initialized` comes only once it is answered. Ads served without consent, or to a user who
//   opted out or is a child, are non-personalised: their revenue precision says so.
// - initialize() answers later through `initialized`, with the configuration.
// - load*() answers later through `loaded` or `loadFailed`; a load while one is in flight or an
//   ad is ready for that unit starts nothing new. A load asked for before the SDK has finished
//   initialising is refused: `loadFailed` with "NotInitialized".
// - A loaded full-screen ad expires after a time (Behaviour::adExpiry): from then on it is not
//   ready, and `loadFailed` with "AdExpired" tells the game to load another.
// - show*() of a ready ad raises `displayed` and `revenuePaid` when it opens, then, when it
//   closes, `rewardReceived` (rewarded ads granting a reward) and `hidden`. Showing consumes
//   the ad. A show with nothing ready, or while another full-screen ad is open, raises
//   `displayFailed`. So does a show of a ready ad that the mediation's pacing refuses
//   ("FrequencyCapped"); the ad stays ready.
// - A network may report an impression's revenue after the ad was hidden, report 0, or report
//   -1 when it does not know the revenue; a rewarded ad's reward may also come after the hide.
// - A load that takes too long fails with "Timeout".
// - Banners and MRECs exist from create*() to destroy*(); they start hidden and load by
//   themselves; a failed load is tried again on a timer (Behaviour::viewRetry) while the view
//   exists. Calls for a unit that was not created do nothing. A loaded one pays an impression
//   (`revenuePaid`) each time it comes on screen, and again at each refresh while it stays there.
// - An open full-screen ad covers the game as another screen of the phone would: the game goes
//   to the background as it opens and comes back as it closes, before `hidden`.
// - Callbacks are raised in step 3 of a frame, never inside the call that caused it; on a phone
//   they are raised on the SDK's own thread, and a handler hands its work to the main thread.
//   Callbacks pass the unit id first.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "platform/sdk/Callbacks.h"

namespace sdk {

struct AdInfo {
    std::string adUnitId;
    std::string format; // "interstitial", "rewarded", "appopen", "banner", "mrec"
    std::string networkName;
    std::string placement;
    double revenue = 0.0; // -1: unknown
    std::string revenuePrecision;
};

enum class ErrorCode {
    NoFill,
    NoNetwork,
    AdNotReady,
    AlreadyShowing,
    NotInitialized,
    AdExpired,
    Timeout,
    FrequencyCapped
};
// "NoFill", "NoNetwork", "AdNotReady", "AlreadyShowing", "NotInitialized", "AdExpired", "Timeout",
// "FrequencyCapped".
std::string_view errorCodeName(ErrorCode code);

struct ErrorInfo {
    ErrorCode code = ErrorCode::NoFill;
    std::string message;
};

struct Reward {
    std::string label;
    int amount = 0;
};

struct Configuration {
    std::string countryCode; // empty until the SDK is initialised
};

enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};
// "TopLeft" ... "BottomRight".
std::string_view positionName(BannerPosition position);
std::optional<BannerPosition> positionFromName(std::string_view name);

struct FullScreenCallbacks {
    Callbacks<const std::string&, const AdInfo&> loaded;
    Callbacks<const std::string&, const ErrorInfo&> loadFailed;
    Callbacks<const std::string&, const AdInfo&> displayed;
    Callbacks<const std::string&, const ErrorInfo&, const AdInfo&> displayFailed;
    Callbacks<const std::string&, const AdInfo&> clicked;
    Callbacks<const std::string&, const AdInfo&> revenuePaid;
    Callbacks<const std::string&, const AdInfo&> hidden;
};

struct RewardedCallbacks : FullScreenCallbacks {
    Callbacks<const std::string&, const Reward&, const AdInfo&> rewardReceived;
};

struct ViewCallbacks {
    Callbacks<const std::string&, const AdInfo&> loaded;
    Callbacks<const std::string&, const ErrorInfo&> loadFailed;
    Callbacks<const std::string&, const AdInfo&> clicked;
    Callbacks<const std::string&, const AdInfo&> revenuePaid;
    Callbacks<const std::string&, const AdInfo&> expanded;
    Callbacks<const std::string&, const AdInfo&> collapsed;
};

class AdMediation {
public:
    virtual ~AdMediation() = default;

    Callbacks<const Configuration&> initialized;
    FullScreenCallbacks interstitial;
    RewardedCallbacks rewarded;
    FullScreenCallbacks appOpen;
    ViewCallbacks banner;
    ViewCallbacks mrec;

    virtual void setSdkKey(std::string_view key) = 0;
    virtual void setUserId(std::string_view userId) = 0;
    virtual void setHasUserConsent(bool granted) = 0;
    virtual void setDoNotSell(bool optedOut) = 0;
    virtual void setIsAgeRestrictedUser(bool child) = 0;
    virtual void initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual Configuration configuration() const = 0;

    virtual void loadInterstitial(std::string_view unitId) = 0;
    virtual bool isInterstitialReady(std::string_view unitId) = 0;
    virtual void showInterstitial(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                                  std::optional<std::string> customData = std::nullopt) = 0;
    virtual void loadRewarded(std::string_view unitId) = 0;
    virtual bool isRewardedReady(std::string_view unitId) = 0;
    virtual void showRewarded(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                              std::optional<std::string> customData = std::nullopt) = 0;
    virtual void loadAppOpen(std::string_view unitId) = 0;
    virtual bool isAppOpenReady(std::string_view unitId) = 0;
    virtual void showAppOpen(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                             std::optional<std::string> customData = std::nullopt) = 0;

    virtual void createBanner(std::string_view unitId, BannerPosition position) = 0;
    virtual void showBanner(std::string_view unitId) = 0;
    virtual void hideBanner(std::string_view unitId) = 0;
    virtual void setBannerWidth(std::string_view unitId, float width) = 0;
    virtual void setBannerBackgroundColor(std::string_view unitId, const glm::vec4& colour) = 0;
    virtual void destroyBanner(std::string_view unitId) = 0;
    virtual void createMrec(std::string_view unitId, BannerPosition position) = 0;
    virtual void showMrec(std::string_view unitId) = 0;
    virtual void hideMrec(std::string_view unitId) = 0;
    virtual void destroyMrec(std::string_view unitId) = 0;
};

} // namespace sdk
