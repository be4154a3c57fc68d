/*
 * Shows the stored cash and turns button presses into scene changes. The play buttons put up a
 * loading object and then hand over through delayed calls, so each road is a small chain of
 * methods. The remaining buttons pass an optional link, a quit or an ad request on to the device,
 * the build settings or the ad manager.
 */
#include "menus/start/MainMenu.h"

#include "ads/AdManager.h"
#include "ads/BuildSettings.h"
#include "platform/engine/Device.h"
#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT_AS(MainMenu, "Main_Menu") {
    t.field("Loading", &MainMenu::Loading);
    t.field("TotalCOins", &MainMenu::TotalCOins);
    t.field("TDMLoading", &MainMenu::TDMLoading);
    t.field("intersitial", &MainMenu::intersitial);
    t.field("SceneName", &MainMenu::SceneName);
    t.op("Campaign", &MainMenu::Campaign);
    t.op("Campain", &MainMenu::Campain);
    t.op("TDMMode", &MainMenu::TDMMode);
    t.op("TDMLoad", &MainMenu::TDMLoad);
    t.op("TDM", &MainMenu::TDM);
    t.op("rateus", &MainMenu::rateus);
    t.op("Moregames", &MainMenu::Moregames);
    t.op("privacy", &MainMenu::privacy);
    t.op("Quit", &MainMenu::Quit);
    t.op("ShowMrec", &MainMenu::ShowMrec);
    t.op("HideMrec", &MainMenu::HideMrec);
}

void MainMenu::onStart() {
    // Cutscene::timestop sets the time scale to 0, so the menu sets its own scale instead of
    // relying on the one it finds.
    world().clock().setTimeScale(1);
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    requestAd(world(), &AdManager::HideMRECAd);
}

// The scene is drawn once before anything of it starts or updates: the counter shows the store then.
void MainMenu::onCreate() { showCash(); }

void MainMenu::onUpdate() { showCash(); }

// Runs as early as onCreate, so TotalCOins and the PlayerProgress instance must both be available
// by then.
void MainMenu::showCash() { TotalCOins->setText(std::to_string(PlayerProgress::instance->TotalEarning())); }

void MainMenu::spawnOverlay() { world().spawn(intersitial, glm::vec3(0.0f)); }

void MainMenu::Campaign() {
    spawnOverlay();
    Loading->setActive(true);
    callLater(&MainMenu::Campain, 3.0f);
}

// Also registered as an operation; called directly, it changes scene with neither the overlay nor
// the wait.
void MainMenu::Campain() { world().loadScene("gunselection"); }

void MainMenu::TDMMode() {
    spawnOverlay();
    Loading->setActive(true);
    // With a non-zero tutorial value, a press at 0 s leads to TDMLoad at 3 s and TDM at 8 s.
    if (PlayerProgress::instance->tutorial() != 0) callLater(&MainMenu::TDMLoad, 3.0f);
    else world().loadScene("StartCutscene");
}

void MainMenu::TDMLoad() {
    Loading->setActive(false);
    TDMLoading->setActive(true);
    callLater(&MainMenu::TDM, 5.0f);
}

void MainMenu::TDM() { world().loadScene("ENV"); }

// An absent link is a normal case that ends in a warning; `what` serves only to name the link in
// that message.
void MainMenu::openLink(const std::optional<std::string>& link, const char* what) {
    if (!link) {
        log().warningf("The build settings give no {} link; nothing was opened", what);
        return;
    }
    // No test of the network: the system browser handles a failure.
    engine::deviceOf(world()).openUrl(*link);
}

void MainMenu::rateus() { openLink(buildSettingsOf(world()).storePage, "store-page"); }
void MainMenu::Moregames() { openLink(buildSettingsOf(world()).storePage, "store-page"); }
void MainMenu::privacy() { openLink(buildSettingsOf(world()).privacyPolicy, "privacy-policy"); }
void MainMenu::Quit() { engine::deviceOf(world()).quit(); }
void MainMenu::ShowMrec() { requestAd(world(), &AdManager::ShowMRECAd); }
void MainMenu::HideMrec() { requestAd(world(), &AdManager::HideMRECAd); }

} // namespace game
