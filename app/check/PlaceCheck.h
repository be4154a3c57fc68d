#pragma once
// The places of a scene that the game or the player must reach: spawn points (the soldiers'
// and each level's start of the player), the robots' waypoints, cutscene and tutorial triggers,
// trial stations and weapon pickups. Each must stand on the navigation mesh and be walkable to
// from the player's start (doors taken as open).
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class World;
}

namespace app {

struct Place {
    std::string kind; // "spawn point", "waypoint", "trigger", "station", "pickup"
    std::string name; // the entity's path
    glm::vec3 position{0.0f};
};

struct PlaceReport {
    std::size_t staticColliders = 0;
    int polygons = 0;
    std::size_t checked = 0;
    std::vector<std::string> problems; // "NAME (KIND) at (x, y, z): reason", one per unreachable place
};

// Every such place in the world, each entity once, in hierarchy order.
std::vector<Place> placesOf(const engine::World& world);
// The world's mesh and places checked against each other.
PlaceReport checkPlaces(engine::World& world);

} // namespace app
