#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/ui/Slider.h"

namespace game {

// A way back to the main menu; when its scene starts it moves `slider` on by 15 (clamped by the
// slider to its range).
class HomeButton : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;

    void homemaenu();

    void onStart() override;
};

} // namespace game
