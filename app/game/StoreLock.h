#pragma once
// One game at a time on a data folder. The lock is an flock on `fpsgame.lock` in the folder,
// taken before the store opens and held until the game ends; the kernel drops it when the
// process dies, however it dies, so a killed game never leaves the folder locked. The holder
// writes its process id into the file so a refused second game can say who holds it.
#include <filesystem>
#include <optional>
#include <string>

namespace app {

class StoreLock {
public:
    static constexpr const char* kFileName = "fpsgame.lock";

    // The lock, or nothing with a message saying why (held by another game, or the lock file
    // cannot be made).
    static std::optional<StoreLock> acquire(const std::filesystem::path& dataDir, std::string& why);

    StoreLock(StoreLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    ~StoreLock();

private:
    explicit StoreLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace app
