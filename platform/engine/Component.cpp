/*
 * Passes a component's requests on to the world of its entity: delayed calls to the scheduler,
 * sequences and log lines to the world itself. All of it goes through entity_, so the component
 * must be attached first. Both ways of asking for a delayed call end in callLaterUnnamed, which
 * turns the delay into a due time on the game clock.
 */
#include "platform/engine/Component.h"

#include "platform/engine/World.h"

namespace engine {

Component::~Component() = default;

World& Component::world() const { return entity_->world(); }
Transform& Component::transform() const { return entity_->transform(); }
Log& Component::log() const { return entity_->world().log(); }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    // Stored before the hook runs, so the hook already sees the new state.
    enabled_ = e;
    if (!created_ || !entity_->activeInHierarchy() || destroyed_) return;
    World& w = world();
    if (e) w.guard(this, "onActivate", [&] { onActivate(); });
    else w.guard(this, "onDeactivate", [&] { onDeactivate(); });
}

void Component::callLaterUnnamed(const OpInfo* op, float seconds) {
    if (!op) {
        log().errorf("{}: delayed call of an operation that is not registered", type_->name);
        return;
    }
    World& w = world();
    // A delay below zero or not a number means "as soon as possible"; a NaN due time would
    // break the order of every other pending call.
    double delay = seconds > 0 ? seconds : 0.0;
    // With the clock at 12 s, a delay of 1.5 is due at 13.5, while -3 or NaN is due at 12.
    w.scheduler().schedule(*this, *op, w.clock().time() + delay);
}

void Component::callLater(std::string_view op, float seconds) {
    const OpInfo* o = type_->op(op);
    if (!o) {
        log().errorf("{}: no operation \"{}\" to call later", type_->name, op);
        return;
    }
    callLaterUnnamed(o, seconds);
}

void Component::cancelCalls() { world().scheduler().cancel(*this); }
void Component::cancelCalls(std::string_view op) { world().scheduler().cancel(*this, op); }
bool Component::callPending(std::string_view op) const { return world().scheduler().pending(*this, op); }

SequenceHandle Component::startSequence(Sequence seq) { return world().startSequence(*this, std::move(seq)); }
void Component::stopSequence(SequenceHandle h) { world().stopSequence(h); }
void Component::stopSequences() { world().stopSequences(*this); }

} // namespace engine
