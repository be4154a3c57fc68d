#pragma once
// The second ad network as the game sees it: interstitial ad objects, one per unit id.
//
// Contract:
// - createInterstitial() makes an object for a unit id; nothing is requested yet.
// - load() answers later through `loaded` or `failedToLoad` (the error carries a message). A
//   load while one is in flight, or once the object was shown or destroyed, starts nothing.
// - show() of a loaded object raises `opening` and `paid` when it opens and `closed` when it
//   closes; an object is shown once. A show of an object that is not loaded, or while another
//   ad of this network is open, raises `failedToShow`.
// - destroy() ends the object: nothing more is raised on it, and an open one leaves the screen.
// - An open ad covers the game: it goes to the background as the ad opens and comes back as it
//   leaves the screen, before `closed`. A loaded ad may expire (Behaviour::tierAdExpiry, off by
//   default; an hour on a phone): it is then no longer loaded, and a show of it fails.
// - A load that takes too long fails with "Request timed out". A paid event may come after the
//   close; one of a destroyed object never comes.
// - Callbacks are raised in step 3 of a frame; on a phone on the SDK's own thread, and a handler
//   hands its work to the main thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/Callbacks.h"

namespace sdk {

struct AdRequest {
    std::vector<std::string> keywords;

    class Builder {
    public:
        AdRequest build() const { return AdRequest{}; }
    };
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdValue {
    double value = 0.0;
    std::string currencyCode;
    std::string precision;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;

    Callbacks<> loaded;
    Callbacks<const AdError&> failedToLoad;
    Callbacks<> opening;
    Callbacks<> closed;
    Callbacks<const AdError&> failedToShow;
    Callbacks<const AdValue&> paid;

    virtual const std::string& adUnitId() const = 0;
    virtual void load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(std::string_view adUnitId) = 0;
};

} // namespace sdk
