#pragma once
// The top-down map of a scene for the replay page, from the scene's data: every collider that
// nothing moves (no body, or a kinematic one, on its entity or above, and no walker — a soldier
// or the player — carrying it) as its footprint on the ground plane, in metres (x, z):
//   {"n":"Train","p":[[x,z],[x,z],[x,z],[x,z]]}   a box, its four corners
//   {"n":"Barrel","c":[x,z,r]}                       a sphere or an upright capsule
// with "f":1 for a floor (a box whose top is no higher than 0.1 m), "t":1 for a trigger and
// "i":1 for one whose entity starts inactive.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {
struct SceneDef;
}

namespace app {

nlohmann::ordered_json sceneMap(const engine::SceneDef& scene);

} // namespace app
