#pragma once
// A loosely typed value: operation arguments, scene-event arguments, fields read and written by
// name (scene files, the scenario runner).
#include <string>
#include <variant>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Ref.h"

namespace engine {

class Entity;

using Value = std::variant<std::monostate, int, float, bool, std::string, glm::vec3, glm::vec4, Ref<Entity>>;

std::string describe(const Value& v);

// Numeric view of int, float and bool values; nullopt-like false for others.

} // namespace engine
