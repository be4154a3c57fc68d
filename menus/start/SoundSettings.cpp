/*
 * Keeps the slider, the stored volume and the master volume in step. Start fills in a missing
 * setting and moves the slider; ChangeVolume then carries the slider's value to the audio and the
 * store.
 */
#include "menus/start/SoundSettings.h"

#include "platform/engine/World.h"
#include "platform/engine/audio/Audio.h"

namespace game {

ENGINE_COMPONENT_AS(SoundSettings, "Soundsetting") {
    t.field("volumeSilder", &SoundSettings::volumeSilder);
    t.op("Load", &SoundSettings::Load);
    t.op("ChangeVolume", &SoundSettings::ChangeVolume);
    t.op("Musicon", &SoundSettings::Musicon);
    t.op("Musicoff", &SoundSettings::Musicoff);
}

namespace {
constexpr const char* kVolumeKey = "musicVolume";
}

void SoundSettings::onStart() {
    if (!world().settings().has(kVolumeKey)) world().settings().setFloat(kVolumeKey, 1.0f);
    Load();
}

// Only the slider moves here; the master volume follows through the slider's change event.
void SoundSettings::Load() { volumeSilder->setValue(world().settings().getFloat(kVolumeKey, 1.0f)); }

// Reads the slider itself, so the slider must already hold the new value when this runs.
void SoundSettings::ChangeVolume() {
    engine::audioOf(world()).setMasterVolume(volumeSilder->value);
    Save();
}

void SoundSettings::Save() { world().settings().setFloat(kVolumeKey, volumeSilder->value); }

// The pause is separate from the volume: neither call touches the slider or the stored setting.
void SoundSettings::Musicon() { engine::audioOf(world()).setPaused(false); }
void SoundSettings::Musicoff() { engine::audioOf(world()).setPaused(true); }

} // namespace game
