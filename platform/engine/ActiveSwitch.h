#pragma once
#include "platform/engine/Component.h"

namespace engine {

// Lets scene events show and hide the entity it sits on (a close button hiding its panel).
// Its operations work while the entity is hidden, so a hidden panel can be shown again.
class ActiveSwitch : public Component {
public:
    void Show();
    void Hide();
    void Toggle();
    void SetActive(bool active);
};

} // namespace engine
