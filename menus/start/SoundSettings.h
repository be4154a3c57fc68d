#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/ui/Slider.h"

namespace game {

// The sound settings: the volume slider shows the stored "musicVolume" (1.0 when never set,
// written at once) and, through ChangeVolume bound to its change event, sets the master volume
// and stores it. Musicon and Musicoff lift and set the global audio pause.
class SoundSettings : public engine::Component {
public:
    engine::Ref<engine::Slider> volumeSilder;

    void Load();
    void ChangeVolume();
    void Musicon();
    void Musicoff();

    void onStart() override;

private:
    void Save();
};

} // namespace game
