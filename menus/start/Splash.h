#pragma once
#include "platform/engine/Component.h"

namespace game {

// The splash screen: when its scene starts it sets the time scale to 1 and, 9 seconds of game
// time later, loads "MainMenu".
class Splash : public engine::Component {
public:
    void onStart() override;

    engine::Sequence splash();
};

} // namespace game
