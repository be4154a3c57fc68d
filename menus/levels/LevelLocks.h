#pragma once
// The lock display of a campaign's level buttons, shared by both level-selection components and
// run once when their scene starts, in this order (U: the unlock count, n: the buttons; button 0
// is never touched, level 0 being always open):
//   openedLevel     buttons 1 to U-1: the "Locked" child shown when the button is not
//                   interactable at this moment (as the scene made it), hidden when it is
//   SelectedLevel   buttons 1 to n-1 made non-interactable
//   UnlockedLevels  buttons 1 to U-1 made interactable again
// A count beyond the buttons stops at the last one.
#include <vector>

#include "platform/engine/ui/Button.h"

namespace game::levellocks {

using Buttons = std::vector<engine::Ref<engine::Button>>;

void openedLevel(const Buttons& buttons, int unlocked);
void SelectedLevel(const Buttons& buttons);
void UnlockedLevels(const Buttons& buttons, int unlocked);

} // namespace game::levellocks
