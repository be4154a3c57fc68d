#pragma once
// `play --trace FILE`: every timeline event as one JSON line,
//   {"t":12.5,"frame":750,"scene":"MainMenu","event":"press","label":"Campaign",...}
// written as it comes and flushed at the end of each frame that had events, so a game killed
// between frames leaves whole lines (a kill inside a write leaves at most one partial last line).
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Timeline.h"

namespace app {

class TraceWriter {
public:
    // False with the reason when the file cannot be made.
    bool open(const std::filesystem::path& file, std::string& why);
    ~TraceWriter();

    void write(const PlayEvent& e);
    void endFrame();
    bool failed() const { return failed_; }

private:
    std::FILE* out_ = nullptr;
    bool pending_ = false;
    bool failed_ = false;
};

} // namespace app
