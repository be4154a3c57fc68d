#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"

namespace engine {

// A text widget: what it shows is `text`, exactly.
class Text : public Component {
public:
    std::string text;
    glm::vec4 color{0.196f, 0.196f, 0.196f, 1.0f};

    void setText(const std::string& t) { text = t; }
};

} // namespace engine
