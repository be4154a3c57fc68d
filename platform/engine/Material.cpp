/*
 * Keeps colours in a plain list searched by name, where the first match wins if a name is listed
 * twice.
 */
#include "platform/engine/Material.h"

namespace engine {

ENGINE_RECORD(MaterialColor) {
    t.field("name", &MaterialColor::name);
    t.field("value", &MaterialColor::value);
}

ENGINE_COMPONENT(Material) { t.field("colors", &Material::colors); }

const MaterialColor* Material::find(std::string_view name) const {
    for (const auto& c : colors)
        if (c.name == name) return &c;
    return nullptr;
}

glm::vec4 Material::getColor(std::string_view name) const {
    const MaterialColor* c = find(name);
    return c ? c->value : glm::vec4(0, 0, 0, 1);
}

void Material::setColor(std::string_view name, const glm::vec4& value) {
    // Counts every call, even one that sets the value already there.
    ++changes_;
    // The shared lookup is const, but this object is not, so writing through the result is
    // allowed.
    if (auto* c = const_cast<MaterialColor*>(find(name))) {
        c->value = value;
        return;
    }
    colors.push_back({std::string(name), value});
}

} // namespace engine
