#pragma once
// A radiation zone: the first collider to enter starts a lasting "Radiation" indicator towards
// the zone; the next collider to leave ends it, whoever is still inside. Which collider it is
// does not matter.
#include "platform/engine/Component.h"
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
};

} // namespace game
