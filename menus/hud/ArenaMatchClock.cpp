/*
 * Each update takes the frame time off Timer and hands the rest to DisplayTime, which splits it
 * into minutes and seconds for the text.
 */
#include "menus/hud/ArenaMatchClock.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(ArenaMatchClock, "time") {
    t.field("minutes", &ArenaMatchClock::minutes);
    t.field("seconds", &ArenaMatchClock::seconds);
    t.field("Timer", &ArenaMatchClock::Timer);
    t.field("isStop", &ArenaMatchClock::isStop);
    t.field("timerTxT", &ArenaMatchClock::timerTxT);
    t.op("DisplayTime", &ArenaMatchClock::DisplayTime);
}

namespace {
std::string clockText(float minutes, float seconds) {
    return fmt::format("{:02}: {:02}", static_cast<long long>(minutes), static_cast<long long>(seconds));
}
} // namespace

void ArenaMatchClock::onStart() {
    Timer = kStart;
    world().clock().setTimeScale(1);
    timerTxT->setText(clockText(minutes, seconds));
}

void ArenaMatchClock::onUpdate() {
    float t = Timer;
    if (t > 0 && !isStop) {
        t -= world().clock().deltaTime();
        Timer = t;
    }
    // Tests the value just reduced, so the frame that passes the limit already shows zero; isStop
    // then shuts both branches.
    if (t < 0.5f && !isStop) {
        Timer = t = 0;
        isStop = true;
    }
    DisplayTime(t);
}

void ArenaMatchClock::DisplayTime(float timetodisplay) {
    float value = 0;
    // The extra second makes the floor round up: 59.5 becomes 60.5 and reads 01: 00. Zero gets
    // none, so the end reads 00: 00.
    if (timetodisplay > 0) value = timetodisplay + 1;
    minutes = std::floor(value / 60.0f);
    seconds = std::floor(std::fmod(value, 60.0f));
    timerTxT->setText(clockText(minutes, seconds));
}

} // namespace game
