#pragma once
// The places of a scene that the game or the player must reach: spawn points (the soldiers'
// and each level's start of the player), the robots' waypoints, cutscene and tutorial triggers,
// trial stations and weapon pickups. Each must stand on the navigation mesh and be walkable to
// from the player's start, doors taken as open: in a campaign, the start of the level the place
// belongs to (one under that level's objects, or named by something there), or of any level for
// a place of the whole map; elsewhere, where the player stands.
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
    int level = -1; // the campaign level it belongs to; -1 for the whole scene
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
