/*
 * Runs the gun shop. Picking a gun swaps the object on display, and each update works out the
 * locks, the play and buy buttons, the price and the cash text again. The cash, the owned flags
 * and the selected gun live in PlayerProgress, while Locked is the shop's working copy.
 * currentplayer is the list position on display, and that position alone ties a gun to its owned
 * flag.
 */
#include "menus/shop/WeaponSelection.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>

#include "ads/AdManager.h"
#include "platform/engine/World.h"
#include "platform/engine/scene/SceneCheck.h"
#include "progress/Cash.h"
#include "progress/PlayerProgress.h"

namespace game {

engine::InstanceSlot<WeaponSelection> WeaponSelection::instance;

ENGINE_COMPONENT(WeaponSelection) {
    t.slot(WeaponSelection::instance);
    t.field("play", &WeaponSelection::play);
    t.field("buy", &WeaponSelection::buy);
    t.field("price", &WeaponSelection::price);
    t.field("intersitial", &WeaponSelection::intersitial);
    t.field("selectedGun", &WeaponSelection::selectedGun);
    t.field("Accuracy", &WeaponSelection::Accuracy);
    t.field("Damage", &WeaponSelection::Damage);
    t.field("Firerate", &WeaponSelection::Firerate);
    t.field("Range", &WeaponSelection::Range);
    t.field("totalEarninig", &WeaponSelection::totalEarninig);
    t.field("nocoin", &WeaponSelection::nocoin);
    t.field("Weaponattributes", &WeaponSelection::Weaponattributes);
    t.field("currentplayer", &WeaponSelection::currentplayer);
    t.op("GunSelection", &WeaponSelection::GunSelection);
    t.op("MapValues", &WeaponSelection::MapValues);
    t.op("LockedPlayer", &WeaponSelection::LockedPlayer);
    t.op("UnLockPlayer", &WeaponSelection::UnLockPlayer);
    t.op("Play", &WeaponSelection::Play);
    t.op("Back", &WeaponSelection::Back);
    t.op("mrec", &WeaponSelection::mrec);
    t.op("HideMrec", &WeaponSelection::HideMrec);
    t.op("FreeCoins", &WeaponSelection::FreeCoins);
    t.op("adinter", &WeaponSelection::adinter);
}

// A negative price would pay the player for taking the gun.
[[maybe_unused]] static const bool gunsChecked =
    engine::SceneCheck::add<WeaponSelection>([](const WeaponSelection& c, std::vector<std::string>& problems) {
        // Goes through the whole list, so one check reports each negative price with its position.
        for (std::size_t k = 0; k < c.Weaponattributes.size(); ++k)
            if (c.Weaponattributes[k].price < 0)
                problems.push_back(
                    fmt::format("Weaponattributes[{}].price: {} is negative", k, c.Weaponattributes[k].price));
    });

namespace {
// The owned flag of each position of the gun list.
struct GunFlag {
    int (PlayerProgress::*get)() const;
    void (PlayerProgress::*set)(int);
};
// The getter and the setter are overloads of one name; the casts state which of the two each
// pointer takes.
#define GAME_GUN_FLAG(name)                                                                                            \
    GunFlag {                                                                                                          \
        static_cast<int (PlayerProgress::*)() const>(&PlayerProgress::name),                                           \
            static_cast<void (PlayerProgress::*)(int)>(&PlayerProgress::name)                                          \
    }
// The order must match the scene's gun list: position 2 is ScarL here, so the third gun listed
// reads and sets that flag. Moving an entry on one side only would tie guns to the wrong flags.
const std::array<GunFlag, WeaponSelection::kGuns> kGunFlags{
    GAME_GUN_FLAG(UMP), GAME_GUN_FLAG(MiniUzi), GAME_GUN_FLAG(ScarL),   GAME_GUN_FLAG(Carbine),
    GAME_GUN_FLAG(M16), GAME_GUN_FLAG(M416),    GAME_GUN_FLAG(Sniper1), GAME_GUN_FLAG(Sniper2)};
#undef GAME_GUN_FLAG

constexpr int kFreeCash = 500;

} // namespace

// Checked access to the list; when it is empty even position 0 throws.
WeaponAttributes& WeaponSelection::gun(int k) {
    if (k < 0 || k >= static_cast<int>(Weaponattributes.size()))
        throw std::out_of_range(fmt::format("no gun at position {} (the shop lists {})", k, Weaponattributes.size()));
    return Weaponattributes[static_cast<std::size_t>(k)];
}

void WeaponSelection::onCreate() {
    // A slot that is already filled keeps its holder.
    if (!instance) instance.set(this);
    // The scene is drawn once before it starts: the cash shown then is the stored cash.
    totalEarninig->setText(std::to_string(PlayerProgress::instance->TotalEarning()));
}

void WeaponSelection::onStart() {
    world().clock().setTimeScale(1);
    totalEarninig->setText(std::to_string(PlayerProgress::instance->TotalEarning()));
    // A starting value only: from the first update on, LockedPlayer writes the selection again.
    PlayerProgress::instance->SelectedGun(0);
    requestAd(world(), &AdManager::HideMRECAd);
    // Fills the bars for the gun shown at the start. GunSelection does not refresh them, so a
    // later change of gun needs its own MapValues call.
    MapValues();
}

void WeaponSelection::onUpdate() {
    PlayerProgress& progress = *PlayerProgress::instance;
    log().infof("SelectedGun: {}", progress.SelectedGun());
    totalEarninig->setText(std::to_string(progress.TotalEarning()));
    // The smaller count keeps the index inside both the flags and the list: with 5 guns listed the
    // loop ends at position 4.
    const int listed = std::min(kGuns, static_cast<int>(Weaponattributes.size()));
    // A flag can only clear Locked. A gun the scene lists as unlocked stays so, whatever its flag
    // holds.
    for (int k = 0; k < listed; ++k)
        if ((progress.*kGunFlags[static_cast<std::size_t>(k)].get)() == 1)
            Weaponattributes[static_cast<std::size_t>(k)].Locked = false;
    // Follows the loop so that the buttons and the selection use the locks just brought up to
    // date.
    LockedPlayer();
    price->setText(std::to_string(gun(currentplayer).price));
}

void WeaponSelection::MapValues() {
    const WeaponAttributes& g = gun(currentplayer);
    Accuracy->setSize(g.Accuracy);
    Damage->setSize(g.Damage);
    Firerate->setSize(g.Firerate);
    Range->setSize(g.Range);
}

void WeaponSelection::LockedPlayer() {
    const bool locked = gun(currentplayer).Locked;
    // A locked gun can be looked at but not selected: with gun 3 locked on display 0 is stored,
    // and after its purchase the next call stores 3.
    PlayerProgress::instance->SelectedGun(locked ? 0 : selectedGun);
    play->setActive(!locked);
    buy->setActive(locked);
}

// Changes only the object on display and the two positions; the stored selection, the price and
// the buttons follow at the next update.
void WeaponSelection::GunSelection(int index) {
    // A binding to a position the list lacks would leave the shop on a gun it cannot show.
    if (index < 0 || index >= static_cast<int>(Weaponattributes.size())) {
        log().errorf("WeaponSelection.GunSelection: no gun at position {} (the shop lists {}); nothing changed", index,
                     Weaponattributes.size());
        return;
    }
    // Hiding comes before showing, so picking the gun already on display leaves it visible.
    gun(currentplayer).player->setActive(false);
    currentplayer = index;
    selectedGun = index;
    gun(index).player->setActive(true);
}

void WeaponSelection::UnLockPlayer() {
    const int k = currentplayer;
    // Position 0 is not for sale, and a position past the flags would have nowhere to record the
    // purchase.
    if (k < 1 || k >= kGuns || k >= static_cast<int>(Weaponattributes.size())) return;
    PlayerProgress& progress = *PlayerProgress::instance;
    WeaponAttributes& g = gun(k);
    // Cash equal to the price is enough: 500 buys a gun priced 500.
    if (progress.TotalEarning() >= g.price) {
        // The price is widened before the minus sign, so the negation cannot overflow an int.
        progress.TotalEarning(cashAfter(progress.TotalEarning(), -static_cast<long long>(g.price)));
        // Clears the shop's copy at once, while the flag set below records the gun as owned in
        // PlayerProgress. The next update then shows play in place of buy.
        g.Locked = false;
        (progress.*kGunFlags[static_cast<std::size_t>(k)].set)(1);
    } else {
        nocoin->setActive(true);
    }
}

void WeaponSelection::Play() { world().loadScene("LevelSelection"); }
void WeaponSelection::Back() { world().loadScene("MainMenu"); }
void WeaponSelection::mrec() { requestAd(world(), &AdManager::ShowMRECAd); }
void WeaponSelection::HideMrec() { requestAd(world(), &AdManager::HideMRECAd); }

void WeaponSelection::FreeCoins() {
    // Without a network there is neither cash nor an ad request.
    if (!world().networkReachable()) return;
    // The cash comes first and whatever the ad does.
    PlayerProgress::instance->TotalEarning(cashAfter(PlayerProgress::instance->TotalEarning(), kFreeCash));
    requestAd(world(), &AdManager::ShowRewardedAd);
}

void WeaponSelection::adinter() { world().spawn(intersitial, glm::vec3(0.0f)); }

} // namespace game
