#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/animation/AnimationCurve.h"
#include "platform/engine/ui/Image.h"

namespace game {

// The fading intro overlay. Every frame, at t = _time / duration, the black "FadeBlack" image
// takes the alpha of `fadeBackground` and the text images "Intro1" and "Intro2" take the values
// of `fadeText1` and `fadeText2` on all four channels (curve values unclamped). The first frame
// whose t is above 1 hides the overlay.
class Intro : public engine::Component {
public:
    engine::Ref<engine::Entity> _fadeGO, _text1GO, _text2GO;
    engine::Ref<engine::Image> _fade, _text1, _text2;
    float _time = 0;
    engine::AnimationCurve fadeText1, fadeText2, fadeBackground;
    float duration = 4;

    void onStart() override;
    void onUpdate() override;
};

} // namespace game
