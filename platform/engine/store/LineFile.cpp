#include "platform/engine/store/LineFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace engine {

LineFile::~LineFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineFile::open(const std::filesystem::path& file, bool truncate, std::string& why) {
    file_ = file;
    const int flags = O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    // A FIFO opened for writing with no reader fails at once (ENXIO) instead of blocking.
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? fmt::format("\"{}\" is a symbolic link, not a plain file", file.string())
                             : fmt::format("\"{}\" cannot be opened: {}", file.string(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = fmt::format("\"{}\" is not a plain file", file.string());
        ::close(fd);
        return false;
    }
    // The last line of an earlier run may have been cut short by a kill: end it.
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') waiting_.emplace_front("\n");
    }
    fd_ = fd;
    end_ = st.st_size;
    return true;
}

namespace {
std::size_t linesIn(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}
} // namespace

bool LineFile::append(std::string_view line) {
    std::string l(line);
    l += '\n';
    return appendLines(std::move(l));
}

bool LineFile::appendLines(std::string lines) {
    if (fd_ < 0 || lines.empty()) return fd_ >= 0;
    if (waiting_.size() >= kMaxWaiting) {
        const std::size_t n = linesIn(waiting_.front());
        dropped_ += n;
        waitingLines_ -= n;
        waiting_.pop_front();
    }
    waitingLines_ += linesIn(lines);
    waiting_.push_back(std::move(lines));
    return writeWaiting();
}

bool LineFile::retry() { return fd_ >= 0 && (waiting_.empty() || writeWaiting()); }

bool LineFile::writeWaiting() {
    while (!waiting_.empty()) {
        const std::string& l = waiting_.front();
        std::size_t done = 0;
        while (done < l.size()) {
            const ssize_t n = ::write(fd_, l.data() + done, l.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < l.size()) {
            error_ = std::strerror(errno ? errno : ENOSPC);
            failing_ = true;
            // What got in of it comes out again: a reader never meets half a line.
            if (done > 0 && ::ftruncate(fd_, end_) != 0) end_ = ::lseek(fd_, 0, SEEK_END);
            return false;
        }
        end_ += static_cast<off_t>(l.size());
        // A lone line end only ends a line that an earlier run left unfinished.
        const std::size_t n = l == "\n" ? 0 : linesIn(l);
        written_ += n;
        waitingLines_ -= n;
        waiting_.pop_front();
    }
    failing_ = false;
    return true;
}

} // namespace engine
