/*
 * Heals the player at once from a stored kit, then plays out the syringe through two delayed
 * calls. PowerSyringe does the healing and the bookkeeping within the press itself; audio and
 * Weaponrestore follow later with the sound and the swap back to the gun. The label is filled from
 * the stored count at start and again after a kit is spent.
 */
#include "combat/Health.h"

#include <string>

#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/FPSPlayer.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"
#include "progress/PlayerProgress.h"

namespace game {

ENGINE_COMPONENT(Health) {
    t.field("PW", &Health::PW);
    t.field("health", &Health::health);
    t.field("Syringe", &Health::Syringe);
    t.field("TotalKits", &Health::TotalKits);
    t.field("Kits", &Health::Kits);
    t.op("PowerSyringe", &Health::PowerSyringe);
    t.op("audio", &Health::audio);
    t.op("Weaponrestore", &Health::Weaponrestore);
}

void Health::onStart() { showKits(); }

void Health::showKits() {
    TotalKits = PlayerProgress::instance->Health();
    Kits->setText(std::to_string(TotalKits));
}

void Health::PowerSyringe() {
    PlayerProgress& gm = *PlayerProgress::instance;
    framework::FPSPlayer& player = *health;
    if (gm.Health() < 1 || player.hitPoints >= kFullHitPoints) return;
    Syringe->setActive(true);
    if (engine::Entity* gun = PW->currentObject()) gun->setActive(false);
    player.hitPoints = kFullHitPoints;
    callLater(&Health::audio, kSoundAfter);
    callLater(&Health::Weaponrestore, kSyringeTime);
    gm.Health(gm.Health() - 1);
    showKits();
}

void Health::audio() {
    if (engine::AudioSource* sound = Syringe->get<engine::AudioSource>()) sound->Play();
}

void Health::Weaponrestore() {
    Syringe->setActive(false);
    // The gun is looked up again, so the one shown is whichever is current now, not necessarily
    // the one PowerSyringe hid.
    if (engine::Entity* gun = PW->currentObject()) gun->setActive(true);
    if (framework::Weapon* w = PW->current()) w->idle();
}

} // namespace game
