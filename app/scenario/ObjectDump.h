#pragma once
// The object tree as text, for `dump [TARGET]` in scripts and `fpsgame inspect SCENE`: each
// entity with its path and whether it is active (inactive itself, or by a parent), each of its components with its fields' current
// values, its children below it, two spaces deeper a level:
//   "Menu/Cash" active
//     Text
//       text = "0"
// A list field shows how many entries it has, a record field its fields' values in braces.
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Entity;
class World;
} // namespace engine

namespace app {

using DumpLine = std::function<void(std::string_view)>;

// Every root of the world (survivors included), or one entity's subtree.
void dumpWorld(const engine::World& world, const DumpLine& line);
void dumpEntity(const engine::Entity& entity, const DumpLine& line);

} // namespace app
