#pragma once
// The simulated ad-mediation service behind AdMediation (its contract is there).
//
// Start-up and loads are answered by the worker after the behaviour's latency (per load kind when
// it has a range); whether a load fills is decided when it is asked for (start-up finished, the
// format's fill chance, and the device network). With a timeout, a load that would take longer
// fails when the timeout is over, and one whose answer finds the network gone fails then too.
// Opening and closing come from the main thread: an ad opens on the frame after its show and,
// with autoclose, closes on the frame after that; closeOpenAd() closes it on the next frame.
// Revenue reported late and a reward reported after the hide come on the frame after the hide.
// Ages are wall-clock time (the world's wall clock): expiries are found when a unit is asked
// about and at the end of every frame. A failed banner or MREC load is retried after
// Behaviour::viewRetry unscaled seconds; one on screen refreshes every Behaviour::refresh
// seconds counted from when it came on screen. The SDK key is kept only as a flag that it was set.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/sdk/AdMediation.h"
#include "platform/sdk/Behaviour.h"
#include "platform/sdk/Delivery.h"

namespace engine {
class World;
}

namespace sdk {

class CallRecorder;
class ScreenCover;
class Worker;

class SimulatedAdMediation final : public AdMediation {
public:
    SimulatedAdMediation(engine::World& world, const Behaviour& behaviour, CallRecorder& calls, Worker& worker,
                         ScreenCover& cover, Delivery& delivery, SdkCounters& counters);

    void setSdkKey(std::string_view key) override;
    void setUserId(std::string_view userId) override;
    void setHasUserConsent(bool granted) override;
    void setDoNotSell(bool optedOut) override;
    void setIsAgeRestrictedUser(bool child) override;
    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    Configuration configuration() const override;

    void loadInterstitial(std::string_view unitId) override { load(AdFormat::Interstitial, unitId); }
    bool isInterstitialReady(std::string_view unitId) override { return isReady(AdFormat::Interstitial, unitId); }
    void showInterstitial(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                          std::optional<std::string> customData = std::nullopt) override {
        show(AdFormat::Interstitial, unitId, std::move(placement), std::move(customData));
    }
    void loadRewarded(std::string_view unitId) override { load(AdFormat::Rewarded, unitId); }
    bool isRewardedReady(std::string_view unitId) override { return isReady(AdFormat::Rewarded, unitId); }
    void showRewarded(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                      std::optional<std::string> customData = std::nullopt) override {
        show(AdFormat::Rewarded, unitId, std::move(placement), std::move(customData));
    }
    void loadAppOpen(std::string_view unitId) override { load(AdFormat::AppOpen, unitId); }
    bool isAppOpenReady(std::string_view unitId) override { return isReady(AdFormat::AppOpen, unitId); }
    void showAppOpen(std::string_view unitId, std::optional<std::string> placement = std::nullopt,
                     std::optional<std::string> customData = std::nullopt) override {
        show(AdFormat::AppOpen, unitId, std::move(placement), std::move(customData));
    }

    void createBanner(std::string_view unitId, BannerPosition position) override {
        createView(AdFormat::Banner, unitId, position);
    }
    void showBanner(std::string_view unitId) override { setViewVisible(AdFormat::Banner, unitId, true); }
    void hideBanner(std::string_view unitId) override { setViewVisible(AdFormat::Banner, unitId, false); }
    void setBannerWidth(std::string_view unitId, float width) override;
    void setBannerBackgroundColor(std::string_view unitId, const glm::vec4& colour) override;
    void destroyBanner(std::string_view unitId) override { destroyView(AdFormat::Banner, unitId); }
    void createMrec(std::string_view unitId, BannerPosition position) override {
        createView(AdFormat::Mrec, unitId, position);
    }
    void showMrec(std::string_view unitId) override { setViewVisible(AdFormat::Mrec, unitId, true); }
    void hideMrec(std::string_view unitId) override { setViewVisible(AdFormat::Mrec, unitId, false); }
    void destroyMrec(std::string_view unitId) override { destroyView(AdFormat::Mrec, unitId); }

    // ---- what tests and scenarios observe
    bool sdkKeySet() const { return sdkKeySet_; }
    // The consent the SDK works with; unknown until start-up has found or asked for it.
    Consent consent() const { return consent_; }
    bool consentDialogOpen() const { return consentDialog_; }
    // The player answers the SDK's consent dialog; false when none is open.
    bool answerConsent(Consent answer);
    // Ads are personalised only with consent, no opt-out and no child-directed user.
    bool personalised() const { return consent_ == Consent::Granted && !doNotSell_ && !childDirected_; }
    const std::string& userId() const { return userId_; }
    struct View {
        BannerPosition position = BannerPosition::BottomCenter;
        bool visible = false;
        bool loaded = false;
        std::optional<float> width;
        std::optional<glm::vec4> background;
        std::uint64_t generation = 0;
        std::uint64_t spell = 0;        // counts the times it came on screen and left it
        std::uint64_t refreshSpell = 0; // the spell whose refreshes are running
    };
    // The banner or MREC of that unit, if it was created and not destroyed.
    const View* view(AdFormat format, std::string_view unitId) const;
    struct OpenAd {
        AdFormat format;
        std::string unitId;
        AdInfo info;
        std::uint64_t serial = 0;
        bool closing = false;
        bool lateRevenue = false; // its revenue is reported after the hide
    };
    const std::optional<OpenAd>& openAd() const { return open_; }
    // Closes the open full-screen ad on the next frame; false when none is open.
    bool closeOpenAd();
    // Drops the loaded full-screen ads that are too old by now (end of every frame).
    void expireOld();

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct Slot {
        bool loading = false;
        bool ready = false;
        TimePoint loadedAt{};
    };
    using SlotMap = std::map<std::string, Slot, std::less<>>;
    using ViewMap = std::map<std::string, View, std::less<>>;

    using Answered = std::function<void(const std::optional<ErrorInfo>&)>;
    // Asks the service for an ad of that load kind; `answered` runs on the main thread.
    void requestLoad(std::size_t kind, bool started, Answered answered);
    void startUp(double due);
    void load(AdFormat f, std::string_view unitId);
    bool capped(AdFormat f);
    bool isReady(AdFormat f, std::string_view unitId);
    void show(AdFormat f, std::string_view unitId, std::optional<std::string> placement,
              std::optional<std::string> customData);
    void opened(std::uint64_t serial);
    void closed(std::uint64_t serial);
    void createView(AdFormat f, std::string_view unitId, BannerPosition position);
    void setViewVisible(AdFormat f, std::string_view unitId, bool visible);
    void destroyView(AdFormat f, std::string_view unitId);
    void payViewImpression(AdFormat f, const std::string& unitId, std::uint64_t generation);
    void refreshLater(AdFormat f, const std::string& unitId, std::uint64_t generation, std::uint64_t spell, double due);
    void requestView(AdFormat f, const std::string& unitId, std::uint64_t generation);
    void viewAnswered(AdFormat f, const std::string& unitId, std::uint64_t generation, const AdInfo& info,
                      const std::optional<ErrorInfo>& error);
    // Whether the ready ad of that slot is past its age; if so it is dropped and the game told.
    bool expired(AdFormat f, const std::string& unitId, Slot& slot);

    FullScreenCallbacks& fullScreen(AdFormat f);
    ViewCallbacks& views(AdFormat f) { return f == AdFormat::Banner ? banner : mrec; }
    SlotMap& slots(AdFormat f) { return slots_[static_cast<std::size_t>(f)]; }
    ViewMap& viewMap(AdFormat f) { return f == AdFormat::Banner ? banners_ : mrecs_; }
    AdInfo infoFor(AdFormat f, std::string_view unitId, std::string placement = {}) const;
    // The information of an impression paid now: its revenue drawn, its precision as served to
    // this user.
    AdInfo paidInfo(AdInfo info);
    double due() const;
    template <class CB, class... V> void raise(const CB& callbacks, const char* what, const V&... values);

    engine::World& world_;
    const Behaviour& behaviour_;
    CallRecorder& calls_;
    Worker& worker_;
    ScreenCover& cover_;
    Delivery& delivery_;
    SdkCounters& counters_;
    bool sdkKeySet_ = false;
    Consent passedConsent_ = Consent::Unknown;
    Consent consent_ = Consent::Unknown;
    bool doNotSell_ = false, childDirected_ = false;
    bool consentDialog_ = false;
    std::uint64_t startUps_ = 0;                           // the start-up answer due; an earlier one is dropped
    std::array<std::deque<double>, kAdFormats> showTimes_; // unscaled, for the caps
    std::string userId_;
    bool initialized_ = false;
    std::array<SlotMap, kAdFormats> slots_; // used for the full-screen formats
    ViewMap banners_, mrecs_;
    std::map<std::string, float, std::less<>> widths_; // kept for banners created later
    std::optional<OpenAd> open_;
    bool covering_ = false; // the open ad has come on screen
    std::uint64_t serial_ = 0;
};

} // namespace sdk
