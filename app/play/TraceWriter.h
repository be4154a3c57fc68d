#pragma once
// `play --trace FILE`: every timeline event as one JSON line,
//   {"t":12.5,"frame":750,"scene":"MainMenu","event":"press","label":"Campaign",...}
// A frame's lines are kept until the frame has ended (its progress committed to the store) and
// then written at once, so the trace never tells of progress that the store has not kept; a
// game killed in the middle of that write leaves at most one partial last line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/play/Timeline.h"

namespace app {

class TraceWriter {
public:
    // False with the reason when the file cannot be made.
    bool open(const std::filesystem::path& file, std::string& why);
    ~TraceWriter();

    void write(const PlayEvent& e);
    void endFrame();
    // Writes what is pending and closes the file; false when anything could not be written.
    bool close();
    bool failed() const { return failed_; }

private:
    std::FILE* out_ = nullptr;
    std::string pending_;
    bool failed_ = false;
};

} // namespace app
