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
// A new destination this close to the one asked for (or a tenth of the way to it, for a far one)
// keeps the path walked.
constexpr float kReplanDistance = 0.5f;
// The entity moved by someone else by more than this: the walker starts again from there.
constexpr float kMovedAway = 0.05f;
} // namespace

void NavAgent::setDestination(const glm::vec3& d) {
    destination = d;
    isStopped = false;
}

bool NavAgent::arrived() const { return glm::length(flat(destination - transform().position())) <= stoppingDistance; }

void NavAgent::leave() {
    if (crowdId_ < 0) return;
    engine::Navigation& nav = engine::Navigation::of(world());
    if (nav.agentLive(crowdId_, token_)) nav.removeAgent(crowdId_);
    crowdId_ = -1;
    moving_ = false;
}

bool NavAgent::join(engine::Navigation& nav) {
    // The mesh it walked is gone, or it was left out of the crowd while disabled.
    if (crowdId_ >= 0 && !nav.agentLive(crowdId_, token_)) crowdId_ = -1;
    if (crowdId_ >= 0 && glm::length(transform().position() - placed_) > kMovedAway) leave();
    if (crowdId_ < 0) {
        if (!nav.ready()) return false;
        crowdId_ = nav.addAgent(transform().position(), {speed, engine::NavMesh::kAgentRadius});
        if (crowdId_ < 0) return false;
        token_ = nav.agentToken(crowdId_);
        joinedSpeed_ = speed;
        placed_ = transform().position();
        moving_ = false;
    }
    if (joinedSpeed_ != speed) {
        nav.setAgentParams(crowdId_, {speed, engine::NavMesh::kAgentRadius});
        joinedSpeed_ = speed;
    }
    return true;
}

void NavAgent::walkStraight() {
    glm::vec3 to = flat(destination - transform().position());
    float dist = glm::length(to);
    if (dist <= stoppingDistance) return;
    float step = std::min(speed * world().clock().deltaTime(), dist - stoppingDistance);
    if (engine::CharacterController* cc = get<engine::CharacterController>())
        cc->move(to / dist * step); // slides along walls instead of passing them
    else transform().setPosition(transform().position() + to / dist * step);
}

void NavAgent::onUpdate() {
    engine::Navigation& nav = engine::Navigation::of(world());
    if (!join(nav)) {
        if (!isStopped) walkStraight();
        return;
    }
    const bool go = !isStopped && !arrived();
    if (!go) {
        if (moving_) nav.stopAgent(crowdId_);
        moving_ = false;
    } else if (!moving_ ||
               glm::length(destination - requested_) >
                   std::max(kReplanDistance, 0.1f * glm::length(requested_ - transform().position()))) {
        moving_ = nav.moveAgent(crowdId_, destination);
        requested_ = destination;
        if (!moving_) nav.stopAgent(crowdId_);
    }
    nav.touch(crowdId_);
    nav.update();
    const glm::vec3 now = nav.agentPosition(crowdId_);
    const glm::vec3 here = transform().position();
    if (glm::length(now - here) > 1e-6f) {
        if (engine::CharacterController* cc = get<engine::CharacterController>()) cc->move(now - here);
        else transform().setPosition(now);
    }
    placed_ = transform().position();
}

} // namespace framework
