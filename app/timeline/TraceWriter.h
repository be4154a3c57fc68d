#pragma once
// `play --trace FILE`: every timeline event as one JSON line,
//   {"t":12.5,"frame":750,"scene":"MainMenu","event":"press","label":"Campaign",...}
// A frame's lines are kept until the frame has ended (its progress committed to the store) and
// then written, so the trace never tells of progress that the store has not kept. Lines go in
// whole (engine::LineFile): a game killed or a disk filled in the middle leaves no half line, and
// lines that could not be written wait for space and go in with a later frame's.
#include <filesystem>
#include <string>

#include "app/timeline/JsonWriter.h"
#include "app/timeline/Timeline.h"
#include "platform/engine/store/LineFile.h"

namespace app {

class TraceWriter {
public:
    TraceWriter() : json_(pending_) {}

    // False with the reason when the file cannot be made or is not a plain file.
    bool open(const std::filesystem::path& file, std::string& why);

    void write(const PlayEvent& e);
    void endFrame();
    // Writes what is pending; false when some line is not in the file.
    bool close();
    // Some line is not in the file: waiting for space, or dropped.
    bool failed() const { return file_.isOpen() && (file_.waiting() > 0 || file_.dropped() > 0); }
    const engine::LineFile& lines() const { return file_; }

private:
    engine::LineFile file_;
    std::string pending_;
    JsonWriter json_; // into pending_
};

} // namespace app
