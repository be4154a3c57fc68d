/*
 * Registers the progress component under the type name "Gamemanager" and passes its integer
 * properties through to the world's settings store, so a value set through one property is what
 * the next read of that key gets.
 */
#include "progress/PlayerProgress.h"

#include "platform/engine/World.h"

namespace game {

engine::InstanceSlot<PlayerProgress> PlayerProgress::instance;

ENGINE_COMPONENT_AS(PlayerProgress, "Gamemanager") {
    t.slot(PlayerProgress::instance);
    t.field("ClickSound", &PlayerProgress::ClickSound);
    t.op("click", &PlayerProgress::click);
// Getter and setter share the key's name, so the casts are needed to pick one overload each.
#define GAME_PROGRESS_REGISTER(name, def)                                                                              \
    t.property<int>(#name, static_cast<int (PlayerProgress::*)() const>(&PlayerProgress::name),                        \
                    static_cast<void (PlayerProgress::*)(int)>(&PlayerProgress::name));
    GAME_PROGRESS_KEYS(GAME_PROGRESS_REGISTER)
#undef GAME_PROGRESS_REGISTER
}

void PlayerProgress::onCreate() { instance.set(this); }

void PlayerProgress::click() { ClickSound->Play(); }

int PlayerProgress::read(std::string_view key, int def) const { return world().settings().getInt(key, def); }

void PlayerProgress::write(std::string_view key, int value) { world().settings().setInt(key, value); }

} // namespace game
