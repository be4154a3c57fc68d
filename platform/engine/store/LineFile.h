#pragma once
// A file of whole lines (JSON lines), appended to one line at a time.
//
// The file is opened without following a link and without blocking, and must be a plain file.
// A line is written whole or not at all: a write cut short (a full disk, a quota) is cut back
// to where the line began, so no half line is ever left. A line that cannot be written waits in
// memory, in order, and the waiting lines are tried again with every later line and by retry(),
// so the file catches up once there is space again; past kMaxWaiting lines the oldest waiting
// ones are dropped and counted. A line cut short by a killed process is ended before the first
// new line, so it stands alone. Used from one thread.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace engine {

class LineFile {
public:
    static constexpr std::size_t kMaxWaiting = 100000; // writes waiting, each a line or a block

    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Appends to `file`, or with `truncate` starts it empty. False with the reason (which names
    // the file) when it cannot be opened or is not a plain file; nothing is written then.
    bool open(const std::filesystem::path& file, bool truncate, std::string& why);
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& file() const { return file_; }

    // `line` without its end; returns whether it (and every line waiting before it) is in the file.
    bool append(std::string_view line);
    // Whole lines, each with its end, that go in together or not at all (a frame's lines).
    bool appendLines(std::string lines);
    // Tries the waiting lines again.
    bool retry();

    // Since a write last failed and until the waiting lines are all in; why it failed.
    bool failing() const { return failing_; }
    const std::string& error() const { return error_; }
    // Lines.
    std::size_t written() const { return written_; }
    std::size_t waiting() const { return waitingLines_; }
    std::size_t dropped() const { return dropped_; }

private:
    bool writeWaiting();

    std::filesystem::path file_;
    int fd_ = -1;
    // Where the file ends: the one writer appends, so a write cut short is cut back to here
    // without asking the file each time.
    off_t end_ = 0;
    std::deque<std::string> waiting_;
    std::size_t written_ = 0, dropped_ = 0, waitingLines_ = 0;
    bool failing_ = false;
    std::string error_;
};

} // namespace engine
