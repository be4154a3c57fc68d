#pragma once
#include "platform/engine/Component.h"

namespace game {

class Ids;

// Starts the ad-mediation SDK when its scene starts: registers the "initialised" callback, gives
// the SDK the key and the user id of `Ids`, then starts the initialisation. When the SDK is
// ready, the manager in AdManager's instance slot sets up each ad kind.
class AdSdkInitializer : public engine::Component {
public:
    engine::Ref<game::Ids> Ids;

    void onStart() override;
};

} // namespace game
