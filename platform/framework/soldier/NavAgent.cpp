#include "platform/framework/soldier/NavAgent.h"

#include <glm/geometric.hpp>

#include "platform/engine/World.h"
#include "platform/engine/physics/CharacterController.h"

namespace framework {

ENGINE_COMPONENT(NavAgent) {
    t.field("speed", &NavAgent::speed);
    t.field("stoppingDistance", &NavAgent::stoppingDistance);
    t.field("destination", &NavAgent::destination);
    t.field("isStopped", &NavAgent::isStopped);
    t.op("stop", &NavAgent::stop);
}

namespace {
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
} // namespace

void NavAgent::setDestination(const glm::vec3& d) {
    destination = d;
    isStopped = false;
}

bool NavAgent::arrived() const { return glm::length(flat(destination - transform().position())) <= stoppingDistance; }

void NavAgent::onUpdate() {
    if (isStopped) return;
    glm::vec3 to = flat(destination - transform().position());
    float dist = glm::length(to);
    if (dist <= stoppingDistance) return;
    float step = std::min(speed * world().clock().deltaTime(), dist - stoppingDistance);
    if (engine::CharacterController* cc = get<engine::CharacterController>())
        cc->move(to / dist * step); // slides along walls instead of passing them
    else transform().setPosition(transform().position() + to / dist * step);
}

} // namespace framework
