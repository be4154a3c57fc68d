#pragma once
// The replay page around its data (see ReplayPage).
namespace app {

extern const char* const kReplayTemplate;

} // namespace app
