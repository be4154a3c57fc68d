/*
 * Ties a non-blocking exclusive flock to the lifetime of one open descriptor. The file is opened,
 * checked and locked before its content is touched, so a refused process leaves the holder's id
 * intact. Failures after the open close the descriptor; success hands it to a StoreLock. Release
 * doesn't delete the file, so its mere presence doesn't mean the folder is in use.
 */
#include "app/game/StoreLock.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace app {

namespace {
// The holder's process id as it wrote it, or empty.
std::string holderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return {};
    std::string_view s(buf, static_cast<std::size_t>(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    // Only digits reach the message: "4312\n" gives "4312", while "43x" gives an empty string.
    for (char c : s)
        if (c < '0' || c > '9') return {};
    return std::string(s);
}
} // namespace

std::optional<StoreLock> StoreLock::acquire(const std::filesystem::path& dataDir, std::string& why) {
    const std::filesystem::path file = dataDir / kFileName;
    // Never through a link: the process id written below would land in whatever it points at.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = errno == ELOOP
            ? fmt::format("the lock file \"{}\" is a symbolic link; remove it if no fpsgame uses the folder",
                          file.string())
            : fmt::format("cannot make the lock file \"{}\": {}", file.string(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // Checks the descriptor rather than the path, so the answer concerns the very file that was
    // opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = fmt::format("the lock file \"{}\" is not a plain file; remove it if no fpsgame uses the folder",
                          file.string());
        ::close(fd);
        return std::nullopt;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because the calls below may change errno.
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            why = fmt::format("the data folder \"{}\" is in use by another fpsgame{}; wait until it ends or "
                              "choose another folder with --data-dir",
                              dataDir.string(), pid.empty() ? "" : fmt::format(" (process {})", pid));
        } else {
            why = fmt::format("cannot lock \"{}\": {}", file.string(), std::strerror(err));
        }
        ::close(fd);
        return std::nullopt;
    }
    const std::string pid = fmt::format("{}\n", ::getpid());
    // Emptied before writing: "99\n" over an older "12345\n" would otherwise leave "99\n45\n",
    // which holderOf rejects.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds without the note; only the message of a refused game is poorer.
    }
    return StoreLock(fd);
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

StoreLock::~StoreLock() {
    // A moved-from object holds -1, so the descriptor is closed once, by its last owner.
    if (fd_ >= 0) ::close(fd_); // closing drops the flock
}

} // namespace app
