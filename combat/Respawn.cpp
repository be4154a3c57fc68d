#include "combat/Respawn.h"

#include <string>

#include "platform/framework/CameraMover.h"
#include "platform/framework/Weapon.h"
#include "platform/framework/WeaponInventory.h"

namespace game {

ENGINE_COMPONENT(Respawn) {
    t.field("restart", &Respawn::restart);
    t.field("Timer", &Respawn::Timer);
    t.field("pw", &Respawn::pw);
    t.op("respawn", &Respawn::respawn);
}

void Respawn::onActivate() { callLater(&Respawn::respawn, 0.0f); }

void Respawn::respawn() { startSequence(timer()); }

// The delayed call has already put the first digit on the frame after the panel showed.
engine::Sequence Respawn::timer() {
    for (int n = kCountFrom; n >= 1; --n) {
        Timer->setText(std::to_string(n));
        co_await wait(1.0f);
    }
    entity().setActive(false);
    restart->restartPlayer();
    if (framework::Weapon* w = pw->current()) w->idle();
}

} // namespace game
