#pragma once
// The `sdk` script lines that set the ad stand-ins up as a run had them: the profile first (it
// resets every other sdk setting), then each fill chance that differs from the profile's own.
// A recorded session and a draft made from a trace both start with them.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/sdk/Behaviour.h"

namespace app {

inline std::vector<std::string> sdkSetupLines(const sdk::Behaviour& b) {
    std::vector<std::string> lines;
    if (b.profile != sdk::Profile::Instant) lines.push_back(fmt::format("profile {}", sdk::profileName(b.profile)));
    const sdk::Behaviour usual = sdk::Behaviour::of(b.profile);
    auto fill = [&](std::string_view name, double chance, double normal) {
        if (chance == normal) return;
        if (chance == 0 || chance == 1) lines.push_back(fmt::format("{} fill {}", name, chance == 1 ? "on" : "off"));
        else lines.push_back(fmt::format("{} fill {}", name, chance));
    };
    for (std::size_t i = 0; i < sdk::kAdFormats; ++i)
        fill(sdk::formatName(static_cast<sdk::AdFormat>(i)), b.fill[i], usual.fill[i]);
    for (std::size_t i = 0; i < sdk::kTiers; ++i) fill(fmt::format("tier{}", i + 1), b.tierFill[i], usual.tierFill[i]);
    return lines;
}

} // namespace app
