#pragma once
// The single access point for the player's progress: every property reads or writes one
// integer key of the stored settings directly, with a fixed default for a key never written.
// Nothing is cached, so every instance (and the next run) sees the same values.
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioSource.h"

namespace game {

class PlayerProgress : public engine::Component {
public:
    static engine::InstanceSlot<PlayerProgress> instance;

    engine::Ref<engine::AudioSource> ClickSound;

// One key a line; the formatter would not settle on one layout for this list.
// clang-format off
#define GAME_PROGRESS_KEYS(X) \
    X(TotalEarning, 0) \
    X(UnlockedLevel, 1) \
    X(Selectedlevel, 0) \
    X(CityUnlockedlevel, 1) \
    X(CitySelectedlevel, 0) \
    X(tutorial, 0) \
    X(Health, 5) \
    X(TDMSelectedlevel, 0) \
    X(Score, 0) \
    X(MiniUzi, 0) \
    X(M16, 0) \
    X(UMP, 1) \
    X(Sniper1, 0) \
    X(Sniper2, 0) \
    X(M416, 0) \
    X(Carbine, 0) \
    X(ScarL, 0) \
    X(SelectedGun, 0)
    // clang-format on

#define GAME_PROGRESS_PROPERTY(name, def)                                                                              \
    int name() const { return read(#name, def); }                                                                      \
    void name(int value) { write(#name, value); }
    GAME_PROGRESS_KEYS(GAME_PROGRESS_PROPERTY)
#undef GAME_PROGRESS_PROPERTY

    // Plays ClickSound from its start; scenes bind it to buttons.
    void click();

    void onCreate() override;

private:
    int read(std::string_view key, int def) const;
    void write(std::string_view key, int value);
};

} // namespace game
