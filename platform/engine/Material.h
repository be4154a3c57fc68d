#pragma once
// A renderer's material: named colour properties ("_Color0", "_EmissionColor", ...) as the
// shader exposes them. The Material on an entity is that entity's renderer's own material;
// other components point at it to tint it (a shared body material is one Material that several
// fields refer to). The scene lists the properties with their start values; setting one the
// list lacks adds it, as the shader would take any property it declares.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/engine/Component.h"

namespace engine {

struct MaterialColor {
    std::string name;
    glm::vec4 value{1.0f};
};

class Material : public Component {
public:
    std::vector<MaterialColor> colors;

    // The property's value; opaque black when there is none (as an unset shader colour reads).
    glm::vec4 getColor(std::string_view name) const;
    bool hasColor(std::string_view name) const { return find(name) != nullptr; }
    void setColor(std::string_view name, const glm::vec4& value);
    // Changes of any property so far (the timeline and tests see a flicker this way).
    std::uint64_t changes() const { return changes_; }

private:
    const MaterialColor* find(std::string_view name) const;
    std::uint64_t changes_ = 0;
};

} // namespace engine
