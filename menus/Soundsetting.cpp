/*
 * Keeps the stored volume, the slider and the engine's master volume in step. At start the stored
 * value goes into the slider; each change of the slider then sets the master volume and writes the
 * value back. Pausing goes straight to the audio and is not stored.
 */
#include "menus/Soundsetting.h"

#include "platform/engine/World.h"
#include "platform/engine/audio/Audio.h"

namespace game {

ENGINE_COMPONENT(Soundsetting) {
    t.field("volumeSilder", &Soundsetting::volumeSilder);
    t.op("Load", &Soundsetting::Load);
    t.op("ChangeVolume", &Soundsetting::ChangeVolume);
    t.op("Musicon", &Soundsetting::Musicon);
    t.op("Musicoff", &Soundsetting::Musicoff);
}

namespace {
constexpr const char* kVolumeKey = "musicVolume";
}

void Soundsetting::onStart() {
    // Only a missing key gets full volume; a stored value, 0 included, is kept.
    if (!world().settings().has(kVolumeKey)) world().settings().setFloat(kVolumeKey, 1.0f);
    Load();
}

// Only the slider moves here; the master volume follows through the slider's change event.
void Soundsetting::Load() { volumeSilder->setValue(world().settings().getFloat(kVolumeKey, 1.0f)); }

void Soundsetting::ChangeVolume() {
    engine::audioOf(world()).setMasterVolume(volumeSilder->value);
    Save();
}

void Soundsetting::Save() { world().settings().setFloat(kVolumeKey, volumeSilder->value); }

void Soundsetting::Musicon() { engine::audioOf(world()).setPaused(false); }
void Soundsetting::Musicoff() { engine::audioOf(world()).setPaused(true); }

} // namespace game
