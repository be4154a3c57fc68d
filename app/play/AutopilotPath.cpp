/*
 * Turns a goal into the next step to walk. toward() keeps its list of corners between calls, plans
 * it anew when it has gone stale, passes over the corners already reached and returns the flat
 * direction to the next one. forget() empties that plan, which makes the following call plan
 * again.
 */
#include "app/play/AutopilotPath.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/navigation/Navigation.h"

namespace app {

namespace {
float flatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec3(a.x - b.x, 0, a.z - b.z)); }
// The eye stands about its height above the floor the path starts on.
const glm::vec3 kReach(1.5f, 3.0f, 1.5f);
} // namespace

void AutopilotPath::forget() {
    corners_.clear();
    next_ = 0;
    plannedAt_ = -1;
    whole_ = false;
}

std::optional<glm::vec3> AutopilotPath::toward(const glm::vec3& from, const glm::vec3& goal, float near) {
    engine::Navigation& nav = engine::Navigation::of(world_);
    const double now = world_.clock().time();
    // An attempt that finds no path is stamped with the time too, so a failing search is not
    // repeated every frame.
    if (nav.generation() != generation_ || plannedAt_ < 0 || now - plannedAt_ >= kReplanEvery ||
        flatDistance(goal, goal_) > kGoalMoved) {
        forget();
        generation_ = nav.generation();
        goal_ = goal;
        plannedAt_ = now;
        engine::NavQuery* q = nav.query();
        if (q) whole_ = q->path(from, goal, corners_, kReach);
        // The first corner is where it stands.
        next_ = corners_.empty() ? 0 : 1;
    }
    while (next_ < corners_.size() && flatDistance(corners_[next_], from) < kCornerReached) ++next_;
    if (next_ >= corners_.size()) return std::nullopt;
    // `near` counts at the last corner only; a goal close by behind a wall is still walked round
    // to.
    if (next_ + 1 == corners_.size() && flatDistance(corners_.back(), from) < near) return std::nullopt;
    glm::vec3 d = corners_[next_] - from;
    d.y = 0;
    const float len = glm::length(d);
    if (len <= 1e-4f) return std::nullopt;
    return d / len;
}

} // namespace app
