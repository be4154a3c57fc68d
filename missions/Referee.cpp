/*
 * Keeps one seat per world for the running mission's referee and answers who sits there.
 * Installing again overwrites the seat, and lookups give nullptr once the owner is gone.
 */
#include "missions/Referee.h"

#include "platform/engine/Component.h"
#include "platform/engine/World.h"

namespace game {

namespace {
class RefereeSeat : public engine::Service {
public:
    explicit RefereeSeat(engine::World&) {}
    // The raw pointer is handed out only while the owning component lives, since it would dangle
    // afterwards.
    Referee* current() const { return owner_.alive() ? referee_ : nullptr; }
    void seat(Referee& r, const engine::Component& owner) {
        referee_ = &r;
        owner_ = engine::Ref<engine::Component>(&owner);
    }

private:
    Referee* referee_ = nullptr;
    engine::Ref<engine::Component> owner_;
};
} // namespace

Referee* referee(engine::World& world) {
    RefereeSeat* seat = world.service<RefereeSeat>();
    return seat ? seat->current() : nullptr;
}

bool arenaRunning(engine::World& world) {
    Referee* r = referee(world);
    return r && r->missionKind() == MissionKind::Arena;
}

void installReferee(engine::World& world, Referee& referee, const engine::Component& owner) {
    world.ownedService<RefereeSeat>().seat(referee, owner);
}

} // namespace game
