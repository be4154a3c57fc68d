/*
 * Works straight on the buttons and keeps no state of its own, so the result depends on the order
 * of the three calls.
 */
#include "menus/levels/LevelLocks.h"

#include <fmt/format.h>

#include "platform/engine/Entity.h"

namespace game::levellocks {

namespace {
// Signed, so a zero or negative unlock count compares correctly and the loops do nothing.
int count(const Buttons& buttons) { return static_cast<int>(buttons.size()); }

engine::Entity& lockOf(engine::Button& button) {
    engine::Entity* lock = button.entity().child("Locked");
    if (!lock)
        throw engine::MissingReference(
            fmt::format("level button \"{}\" has no \"Locked\" child", button.entity().path()));
    return *lock;
}
} // namespace

void openedLevel(const Buttons& buttons, int unlocked) {
    // Buttons past the count keep the lock display the scene gave them: with 3 unlocked, only 1
    // and 2 are handled.
    for (int k = 1; k < unlocked && k < count(buttons); ++k) {
        engine::Button& b = *buttons[static_cast<std::size_t>(k)];
        lockOf(b).setActive(!b.interactable);
    }
}

void SelectedLevel(const Buttons& buttons) {
    for (int k = 1; k < count(buttons); ++k) buttons[static_cast<std::size_t>(k)]->setInteractable(false);
}

void UnlockedLevels(const Buttons& buttons, int unlocked) {
    for (int k = 1; k < unlocked && k < count(buttons); ++k)
        buttons[static_cast<std::size_t>(k)]->setInteractable(true);
}

} // namespace game::levellocks
