#pragma once
// The way the built-in player walks to a point: along the path on the level's navigation mesh,
// corner by corner, so it goes round walls and through doorways instead of into them. It only
// works out which way to step; the autopilot moves with the input device, as a player does.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class World;
}

namespace app {

class AutopilotPath {
public:
    static constexpr float kCornerReached = 0.6f; // m, on the ground plane
    static constexpr double kReplanEvery = 1.0;   // s of game time
    static constexpr float kGoalMoved = 1.0f;     // m

    explicit AutopilotPath(engine::World& world) : world_(world) {}

    // The flat unit direction to walk in from `from` (the eye will do: the mesh is looked for
    // below it) toward `goal`; nullopt without a mesh or a path, or once within `near` of the
    // path's end.
    std::optional<glm::vec3> toward(const glm::vec3& from, const glm::vec3& goal, float near = 1.0f);
    // The last path led all the way to its goal (not to the nearest point short of it).
    bool whole() const { return whole_; }
    void forget();

private:
    engine::World& world_;
    std::vector<glm::vec3> corners_;
    std::size_t next_ = 0;
    glm::vec3 goal_{0.0f};
    double plannedAt_ = -1;
    std::uint64_t generation_ = 0;
    bool whole_ = false;
};

} // namespace app
