#pragma once
// A radiation zone: the first collider to enter starts a lasting "Radiation" indicator towards
// the zone; the next collider to leave ends it, whoever is still inside. Which collider it is
// does not matter. A collider that leaves the physics world inside (deactivated, destroyed)
// counts as leaving whether or not the engine sends its exit.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/sdk/DamageIndicators.h"

namespace game {

class Radiation : public engine::Component {
public:
    sdk::IndicatorHandle _di;

    // The handle as a number, 0 for none (what scripts read as `_di`).
    int handleNumber() const { return static_cast<int>(_di.id); }
    void setHandleNumber(int id) { _di = sdk::IndicatorHandle{id > 0 ? static_cast<std::uint64_t>(id) : 0}; }

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onUpdate() override;

private:
    void end();
    std::vector<engine::Ref<engine::Collider>> inside_; // entered, not yet seen to leave
};

} // namespace game
