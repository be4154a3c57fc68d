#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"

namespace engine {

// An image widget: the sprite it shows (by name; empty shows none), a colour that tints it
// and the filled part in [0, 1] (a health bar, a radial timer).
class Image : public Component {
public:
    std::string sprite;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fillAmount = 1.0f;

    void setSprite(const std::string& name) { sprite = name; }
    void setColor(const glm::vec4& c) { color = c; }
    // Clamped to [0, 1]; a value that is not a number is ignored.
    void setFillAmount(float amount);

    void onCreate() override;
};

} // namespace engine
