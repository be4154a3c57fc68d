/*
 * Finds the hostile soldiers the main camera could show. look() takes the camera's view once, puts
 * the registry's soldiers through seen() and sorts those that pass by distance; stillSeen()
 * repeats the same test for one soldier. The camera and registry are held as cached references and
 * looked up again when they are gone, or after forget().
 */
#include "app/play/AutopilotSight.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/Physics.h"
#include "platform/framework/ViewCamera.h"
#include "platform/framework/soldier/AI.h"
#include "platform/framework/soldier/NPCRegistry.h"

namespace app {

void AutopilotSight::forget() {
    camera_.reset();
    registry_.reset();
}

bool AutopilotSight::view(View& out) {
    framework::ViewCamera* cam = camera_.get();
    if (!cam || !cam->isActiveAndEnabled()) {
        cam = framework::ViewCamera::main(world_);
        camera_ = cam;
    }
    if (!cam) return false;
    out.eye = cam->transform().position();
    out.forward = cam->transform().forward();
    out.fieldOfView = cam->fieldOfView;
    return true;
}

bool AutopilotSight::seen(const View& v, framework::AI& ai, SeenSoldier& out) {
    if (!ai.entity().activeInHierarchy() || !ai.alive() || !ai.hostileToPlayer()) return false;
    // The chest: a little below the eyes, where most of the body is.
    const glm::vec3 aim = ai.transform().position() + glm::vec3(0.0f, ai.eyeHeight * 0.8f, 0.0f);
    const glm::vec3 d = aim - v.eye;
    const float dist = glm::length(d);
    if (dist < 1e-3f || dist > kMaxDistance) return false;
    const glm::vec3 dir = d / dist;
    // Inside the view cone: the vertical and horizontal half angles of the screen.
    const float halfV = glm::radians(v.fieldOfView * 0.5f);
    // The half angles are widened through their tangents: 60 degrees vertical gives tan 30 =
    // 0.577, times 16/9 = 1.026, so about 45.7 degrees to each side.
    const float halfH = std::atan(std::tan(halfV) * kAspect);
    const glm::vec3 f = v.forward;
    const float yawOff = std::atan2(dir.x, dir.z) - std::atan2(f.x, f.z);
    // Headings of 179 and -179 degrees differ by 358; the remainder makes that -2, so a soldier
    // dead ahead is not lost at the seam.
    const float yawWrapped = std::remainder(yawOff, 2.0f * glm::pi<float>());
    const float pitchOff = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) - std::asin(std::clamp(f.y, -1.0f, 1.0f));
    if (glm::dot(dir, f) <= 0 || std::abs(yawWrapped) > halfH || std::abs(pitchOff) > halfV) return false;
    engine::RaycastHit hit;
    // The ray runs half a metre past the chest. Meeting nothing counts as seen, and so does
    // meeting one of the soldier's own child entities.
    if (world_.physics().raycast(v.eye, dir, hit, dist + 0.5f)) {
        const engine::Entity* e = hit.entity();
        if (e && e != &ai.entity() && !ai.entity().isAncestorOf(*e)) return false;
    }
    out.soldier = &ai;
    out.aimPoint = aim;
    out.distance = dist;
    return true;
}

std::vector<SeenSoldier> AutopilotSight::look() {
    std::vector<SeenSoldier> out;
    View v;
    if (!view(v)) return out;
    framework::NPCRegistry* reg = registry_.get();
    if (!reg) {
        reg = framework::NPCRegistry::of(world_);
        registry_ = reg;
    }
    if (!reg) return out;
    for (const auto& ref : reg->npcs) {
        framework::AI* ai = ref.get();
        SeenSoldier s;
        if (ai && seen(v, *ai, s)) out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const SeenSoldier& a, const SeenSoldier& b) { return a.distance < b.distance; });
    return out;
}

bool AutopilotSight::stillSeen(SeenSoldier& s) {
    // On failure `s` keeps its old aim point and distance, as seen() writes them last.
    View v;
    framework::AI* ai = s.soldier.get();
    return ai && view(v) && seen(v, *ai, s);
}

} // namespace app
