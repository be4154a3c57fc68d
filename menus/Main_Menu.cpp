/*
 * Drives the main menu: its operations, bound by name for the scene, lead to the campaign, the
 * team mode, outside links or quitting. The mode buttons show a loading panel and an overlay, then
 * chain delayed calls that end in a scene load. The cash counter is refreshed from the stored
 * earnings on creation and on every update.
 */
#include "menus/Main_Menu.h"

#include "ads/AdManager.h"
#include "ads/BuildSettings.h"
#include "platform/engine/Device.h"
#include "platform/engine/Input.h"
#include "platform/engine/World.h"
#include "progress/Gamemanager.h"

namespace game {

ENGINE_COMPONENT(Main_Menu) {
    t.field("Loading", &Main_Menu::Loading);
    t.field("TotalCOins", &Main_Menu::TotalCOins);
    t.field("TDMLoading", &Main_Menu::TDMLoading);
    t.field("intersitial", &Main_Menu::intersitial);
    t.field("SceneName", &Main_Menu::SceneName);
    t.op("Campaign", &Main_Menu::Campaign);
    t.op("Campain", &Main_Menu::Campain);
    t.op("TDMMode", &Main_Menu::TDMMode);
    t.op("TDMLoad", &Main_Menu::TDMLoad);
    t.op("TDM", &Main_Menu::TDM);
    t.op("rateus", &Main_Menu::rateus);
    t.op("Moregames", &Main_Menu::Moregames);
    t.op("privacy", &Main_Menu::privacy);
    t.op("Quit", &Main_Menu::Quit);
    t.op("ShowMrec", &Main_Menu::ShowMrec);
    t.op("HideMrec", &Main_Menu::HideMrec);
}

void Main_Menu::onStart() {
    world().clock().setTimeScale(1);
    engine::inputOf(world()).setCursorLock(engine::CursorLockMode::None);
    requestAd(world(), &AdManager::HideMRECAd);
}

// The scene is drawn once before anything of it starts or updates: the counter shows the store then.
void Main_Menu::onCreate() { showCash(); }

void Main_Menu::onUpdate() { showCash(); }

void Main_Menu::showCash() { TotalCOins->setText(std::to_string(Gamemanager::instance->TotalEarning())); }

void Main_Menu::spawnOverlay() { world().spawn(intersitial, glm::vec3(0.0f)); }

// Campain is the delayed second half of this method; it is also bound as an operation of its own,
// which loads the scene without the panel or the delay.
void Main_Menu::Campaign() {
    spawnOverlay();
    Loading->setActive(true);
    callLater(&Main_Menu::Campain, 3.0f);
}

void Main_Menu::Campain() { world().loadScene("gunselection"); }

// A tutorial value of 0 goes straight to the cutscene. Any other value takes the long way: 3 until
// TDMLoad swaps the panels, then 5 until TDM loads the scene, 8 in all.
void Main_Menu::TDMMode() {
    spawnOverlay();
    Loading->setActive(true);
    if (Gamemanager::instance->tutorial() != 0) callLater(&Main_Menu::TDMLoad, 3.0f);
    else world().loadScene("StartCutscene");
}

void Main_Menu::TDMLoad() {
    Loading->setActive(false);
    TDMLoading->setActive(true);
    callLater(&Main_Menu::TDM, 5.0f);
}

void Main_Menu::TDM() { world().loadScene("ENV"); }

// An absent link is a normal case: it is logged and nothing opens. The second argument serves only
// to name the link in that warning.
void Main_Menu::openLink(const std::optional<std::string>& link, const char* what) {
    if (!link) {
        log().warningf("The build settings give no {} link; nothing was opened", what);
        return;
    }
    // No test of the network: the system browser handles a failure.
    engine::deviceOf(world()).openUrl(*link);
}

void Main_Menu::rateus() { openLink(buildSettingsOf(world()).storePage, "store-page"); }
// Opens the same store page as rateus, so changing that setting affects both buttons.
void Main_Menu::Moregames() { openLink(buildSettingsOf(world()).storePage, "store-page"); }
void Main_Menu::privacy() { openLink(buildSettingsOf(world()).privacyPolicy, "privacy-policy"); }
void Main_Menu::Quit() { engine::deviceOf(world()).quit(); }
void Main_Menu::ShowMrec() { requestAd(world(), &AdManager::ShowMRECAd); }
void Main_Menu::HideMrec() { requestAd(world(), &AdManager::HideMRECAd); }

} // namespace game
