/*
 * Hands a one-off positional sound to the world's audio service, with the settings packed by
 * position, so their order matters.
 */
#include "platform/framework/PlayClip.h"

#include "platform/engine/audio/Audio.h"

namespace framework {

void playClipAt(engine::World& world, const std::string& clip, const glm::vec3& position, float volume,
                float spatialBlend, float pitch, float minDistance, float maxDistance) {
    engine::audioOf(world).playClipAtPoint(clip, position, {volume, spatialBlend, pitch, minDistance, maxDistance});
}

} // namespace framework
