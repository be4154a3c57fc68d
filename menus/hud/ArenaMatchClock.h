#pragma once
// The arena HUD's 12-minute countdown, shown as "MM: SS". From the scene start it counts the
// game time down from 720 s; below half a second it stops for good at 00: 00. While it runs the
// text rounds up to the next whole second, so it reads 12: 00 on its first frame. Nothing else
// is tied to it running out.
#include "platform/engine/Component.h"
#include "platform/engine/ui/Text.h"

namespace game {

class ArenaMatchClock : public engine::Component {
public:
    static constexpr float kStart = 720.0f;

    float minutes = 0;
    float seconds = 0;
    float Timer = 0;
    bool isStop = false;
    engine::Ref<engine::Text> timerTxT;

    void DisplayTime(float timetodisplay);

    void onStart() override;
    void onUpdate() override;
};

} // namespace game
