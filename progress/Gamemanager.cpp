/*
 * Registers the component with the engine and passes the generated progress accessors through
 * read() and write() to the world's settings, with the property's own name as key.
 */
#include "progress/Gamemanager.h"

#include "platform/engine/World.h"

namespace game {

engine::InstanceSlot<Gamemanager> Gamemanager::instance;

ENGINE_COMPONENT(Gamemanager) {
    t.slot(Gamemanager::instance);
    t.field("ClickSound", &Gamemanager::ClickSound);
    t.op("click", &Gamemanager::click);
// Getter and setter share one name, so the casts pick the overload for each role.
#define GAME_PROGRESS_REGISTER(name, def)                                                                              \
    t.property<int>(#name, static_cast<int (Gamemanager::*)() const>(&Gamemanager::name),                              \
                    static_cast<void (Gamemanager::*)(int)>(&Gamemanager::name));
    GAME_PROGRESS_KEYS(GAME_PROGRESS_REGISTER)
#undef GAME_PROGRESS_REGISTER
}

void Gamemanager::onCreate() { instance.set(this); }

void Gamemanager::click() { ClickSound->Play(); }

int Gamemanager::read(std::string_view key, int def) const { return world().settings().getInt(key, def); }

void Gamemanager::write(std::string_view key, int value) { world().settings().setInt(key, value); }

} // namespace game
