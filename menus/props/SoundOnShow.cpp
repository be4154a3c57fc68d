/*
 * Schedules a separate play for each activation, so two activations within PlayAfter seconds lead
 * to two plays.
 */
#include "menus/props/SoundOnShow.h"

#include "platform/engine/Log.h"

namespace game {

ENGINE_COMPONENT_AS(SoundOnShow, "audioplay") {
    t.field("Sound", &SoundOnShow::Sound);
    t.field("PlayAfter", &SoundOnShow::PlayAfter);
    t.op("playSound", &SoundOnShow::playSound);
}

void SoundOnShow::onActivate() { callLater(&SoundOnShow::playSound, PlayAfter); }

void SoundOnShow::playSound() {
    Sound->Play();
    log().debug("ada");
}

} // namespace game
