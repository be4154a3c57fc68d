/*
 * Plays a sound a set time after each activation through callLater; playSound is also an
 * operation, so it can be called by name without the delay.
 */
#include "menus/audioplay.h"

#include "platform/engine/Log.h"

namespace game {

ENGINE_COMPONENT(audioplay) {
    t.field("Sound", &audioplay::Sound);
    t.field("PlayAfter", &audioplay::PlayAfter);
    t.op("playSound", &audioplay::playSound);
}

void audioplay::onActivate() { callLater(&audioplay::playSound, PlayAfter); }

void audioplay::playSound() {
    Sound->Play();
    log().debug("ada");
}

} // namespace game
