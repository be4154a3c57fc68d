/*
 * Resets the time scale first, because the coroutine's wait before the menu loads counts game
 * time.
 */
#include "menus/start/Splash.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(Splash) {}

void Splash::onStart() {
    world().clock().setTimeScale(1);
    startSequence(splash());
}

engine::Sequence Splash::splash() {
    co_await wait(9.0f);
    world().loadScene("MainMenu");
}

} // namespace game
