#pragma once
// One-off sounds at a position (death cries, explosions), heard through the world's audio
// service, which counts every start.
#include <string>

#include <glm/vec3.hpp>

namespace engine {
class World;
}

namespace framework {

void playClipAt(engine::World& world, const std::string& clip, const glm::vec3& position, float volume = 1,
                float spatialBlend = 1, float pitch = 1, float minDistance = 1, float maxDistance = 500);

} // namespace framework
