/*
 * Times a corpse's stay on the game clock from its latest activation and destroys the entity once
 * bodyStayTime has passed.
 */
#include "platform/framework/BodyRemover.h"

#include "platform/engine/World.h"

namespace framework {

ENGINE_COMPONENT(BodyRemover) { t.field("bodyStayTime", &BodyRemover::bodyStayTime); }

void BodyRemover::onActivate() { since_ = world().clock().time(); }

void BodyRemover::onUpdate() {
    if (world().clock().time() - since_ + engine::kTimeEpsilon >= bodyStayTime) entity().destroy();
}

} // namespace framework
