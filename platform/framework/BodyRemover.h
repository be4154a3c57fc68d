#pragma once
// Removes a corpse: once enabled (and active), it destroys its entity bodyStayTime seconds of
// game time later. Disabling it stops the count; enabling it again starts a new one.
#include "platform/engine/Component.h"

namespace framework {

class BodyRemover : public engine::Component {
public:
    float bodyStayTime = 15.0f;

    void onActivate() override;
    void onUpdate() override;

private:
    double since_ = 0;
};

} // namespace framework
