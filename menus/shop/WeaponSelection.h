#pragma once
#include <vector>

#include "menus/shop/WeaponAttributes.h"
#include "platform/engine/Component.h"
#include "platform/engine/scene/SceneDef.h"
#include "platform/engine/ui/Scrollbar.h"
#include "platform/engine/ui/Text.h"

namespace game {

// The weapon shop. Gun k of `Weaponattributes` is tied to an owned flag of the progress store
// (0 "UMP", 1 "MiniUzi", 2 "ScarL", 3 "Carbine", 4 "M16", 5 "M416", 6 "Sniper1", 7 "Sniper2").
// Every frame it logs the stored selected gun, shows the cash, unlocks the records whose flag
// is 1 (never locks one again), runs LockedPlayer (the stored selected gun names the gun on
// show when it is owned, gun 0 otherwise; play or buy shown) and shows the gun's price.
// Buying needs cash of at least the price; free cash adds 500 before the rewarded ad is asked
// for, and only with a network.
class WeaponSelection : public engine::Component {
public:
    engine::Ref<engine::Entity> play;
    engine::Ref<engine::Entity> buy;
    engine::Ref<engine::Text> price;
    engine::Template intersitial;
    int selectedGun = 0;
    engine::Ref<engine::Scrollbar> Accuracy, Damage, Firerate, Range;
    engine::Ref<engine::Text> totalEarninig;
    engine::Ref<engine::Entity> nocoin;
    std::vector<WeaponAttributes> Weaponattributes;
    int currentplayer = 0;
    static engine::InstanceSlot<WeaponSelection> instance;

    static constexpr int kGuns = 8;

    void GunSelection(int index);
    void MapValues();
    void LockedPlayer();
    void UnLockPlayer();
    void Play();
    void Back();
    void mrec();
    void HideMrec();
    void FreeCoins();
    void adinter();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    WeaponAttributes& gun(int k);
};

} // namespace game
