/*
 * Holds key/value settings in memory and writes the changed ones to an SQLite store. Getters and
 * setters work on the map alone; a setter that changes a value marks its item dirty, and commit()
 * writes the dirty items in one transaction. Opening runs a chain of checks whose outcome decides
 * what happens to the file: used as it is, replaced by a new store holding the rows that could be
 * read, replaced by an empty one, or left alone while settings stay in memory. Dirty items outlive
 * a failed write and a change of store, so they go to whichever store next accepts a commit.
 */
#include "platform/engine/store/Settings.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <type_traits>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// setInt and getInt convert between int and int32_t without a range check, which is lossless only
// while both have the same size.
static_assert(sizeof(int) == sizeof(std::int32_t), "settings ints are stored as int32");

// createSchema writes this as user_version and readContents refuses any other number, so raising
// it without a migration makes existing stores get moved aside and replaced by empty ones.
constexpr int kSchemaVersion = 1;
// Tells our store apart from any other SQLite file that happens to sit at the same path.
constexpr int kApplicationId = 0x46505331;
// Compared verbatim with the stored schema, so any other layout counts as foreign.
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
// A key already stored gets both its kind and its value replaced, so it can change type without a
// delete. The parameter numbers match the order bindRow uses.
constexpr const char* kUpsert = "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
// Long enough to ride out a checkpoint by another connection, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 250;

// The low byte is the primary result code. A short read needs the full code, because its primary
// code is SQLITE_IOERR, which ordinary disk errors share: 522 & 0xff is 10, and 10 alone must not
// get a file moved aside.
bool isCorruption(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return true;
    default: return rc == SQLITE_IOERR_SHORT_READ;
    }
}

// A statement used only while opening; finalized on scope exit.
class Query {
public:
    // A failed prepare is not reported here; rc_ keeps it and step() returns it, so callers check
    // one result. The counter is held by reference and must outlive the query.
    Query(sqlite3* db, const char* sql, std::size_t& counter) : counter_(counter) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLITE_ROW, SQLITE_DONE or the error (including a failed prepare).
    int step() {
        if (rc_ != SQLITE_OK) return rc_;
        ++counter_;
        return sqlite3_step(stmt_);
    }
    sqlite3_stmt* get() const { return stmt_; }
    std::string text(int col) const {
        // The text is fetched before its byte count, because the fetch may convert the column and
        // change its length. NULL becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
    std::size_t& counter_;
};

// Rename that never replaces an existing file.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors mean that the flag is unsupported. Others, EEXIST above all, go back
    // to the caller with errno intact, since moveAside reads it.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // Filesystems without RENAME_NOREPLACE: check first; the store folder belongs to this game.
    std::error_code ec;
    // The link itself is checked, so a dangling link counts as taken. So does a path whose status
    // cannot be read.
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

// Floats compare by bits so that -0.0 replaces 0.0 but the same value never counts as a change.
template <class T> bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    else return a == b;
}

// The order is shared by index with hadCompanion in open() and replaceFile(), whose parameter has
// a fixed size of 3; a new suffix must change that too.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path r = p;
    r += std::string(suffix);
    return r;
}

bool existsNoFollow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Moves the store and its journal companions to the first `<file>.corrupt-N` free for all of them.
bool moveAside(const fs::path& file, fs::path& movedTo, std::string& reason) {
    // A number is usable only if the store and all its companions can take it. With no
    // ".corrupt-1" but a leftover ".corrupt-1-wal", 1 is skipped and 2 is tried. The companion
    // names are checked before the store moves, so that a clash does not split the set.
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = withSuffix(file, ".corrupt-" + std::to_string(n));
        bool taken = false;
        for (const char* c : kCompanions) taken = taken || existsNoFollow(withSuffix(target, c));
        if (taken) continue;
        if (renameNoReplace(file, target) != 0) {
            // The store's own target name is not checked beforehand: the rename finds out, and a
            // taken name just means the next number.
            if (errno == EEXIST) continue;
            reason = std::strerror(errno);
            return false;
        }
        movedTo = target;
        // A stale -wal beside a fresh store would be replayed into it, so the companions must go too.
        for (const char* c : kCompanions) {
            const fs::path from = withSuffix(file, c);
            if (!existsNoFollow(from)) continue;
            if (renameNoReplace(from, withSuffix(target, c)) != 0) {
                reason =
                    fmt::format("moved the file to '{}' but not its {} ({})", target.string(), c, std::strerror(errno));
                return false;
            }
        }
        return true;
    }
    reason = "no free name to move it to";
    return false;
}

// SQLite reports a folder problem by the errno of its last fallback attempt, which misleads; say what is wrong.
std::string folderProblem(const fs::path& file) {
    // A bare file name has no parent path, and its folder is the current one.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (!fs::exists(status)) return fmt::format("the folder '{}' does not exist", folder.string());
    if (!fs::is_directory(status)) return fmt::format("'{}' is not a folder", folder.string());
    // Write access to the file alone is not enough: SQLite creates its journal files in the same
    // folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fmt::format("the folder '{}' is not writable ({})", folder.string(), std::strerror(errno));
    // Empty means that the folder is not to blame, and failure() then falls back to SQLite's own
    // message.
    return {};
}

// Binds key, kind and value to an upsert; the texts must outlive its step.
template <class V> void bindRow(sqlite3_stmt* stmt, const std::string& key, const V& value, int kind) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the map item behind it
    // must stay unchanged until the step is done.
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(stmt, 2, kind);
    // Widening a float to double is exact, so takeRow gets the same float back. The value column
    // has no declared type, so 2.0 stays a REAL and passes takeRow's type check.
    if (const auto* i32 = std::get_if<std::int32_t>(&value)) sqlite3_bind_int(stmt, 3, *i32);
    else if (const auto* f = std::get_if<float>(&value)) sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
    else {
        const auto& text = std::get<std::string>(value);
        sqlite3_bind_text64(stmt, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
}

} // namespace

Settings::Settings(Log& log) : log_(log) {}

Settings::~Settings() {
    try {
        if (db_) {
            // The last attempt to save. It ignores any retry pause, so keys still dirty afterwards
            // really failed to be written.
            commitDurable();
            if (!dirty_.empty())
                log_.errorf("Settings: {} changed keys could not be saved to '{}'", dirty_.size(), file_.string());
        }
    } catch (...) {
        // Nothing may leave a destructor (it would end the program); the store is closed all the same.
    }
    close();
}

// The text comes from the connection's latest error, so this must be called before another
// statement runs on it; commit() and createSchema() call it ahead of their rollback for that
// reason.
std::string Settings::describe(int rc) const {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    const int sys = db_ ? sqlite3_system_errno(db_) : 0;
    const int primary = rc & 0xff;
    // The system errno is added only for failures that come from the operating system; with other
    // codes it may be left over from something unrelated.
    const bool fromSystem = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
        primary == SQLITE_READONLY || primary == SQLITE_PERM;
    if (sys != 0 && fromSystem) msg += fmt::format(": {}", std::strerror(sys));
    return msg;
}

// Runs a kept statement to its end, throwing away any rows, and resets it so that it can be bound
// and run again. Success comes back as SQLITE_OK, not SQLITE_DONE, so calls can be chained on one
// code.
int Settings::run(sqlite3_stmt* stmt) {
    ++statements_;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The counterpart of run() for SQL needed once: the statement is prepared and finalized within the
// call.
int Settings::exec(const char* sql) {
    Query q(db_, sql, statements_);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {}
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Settings::close() {
    // Statements go before the connection, since sqlite3_close_v2 keeps a connection alive while
    // any of its statements exists. Finalizing null does nothing, so this also works after an open
    // that stopped halfway.
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &syncFull_, &syncNormal_, &checkpoint_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // Nothing is committed here, and the values and dirty list stay as they are; callers that want
    // pending changes saved run commitDurable() first.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Settings::open(const fs::path& file) {
    if (db_) {
        // Pending changes go to the old store first. Those that cannot be written stay dirty and
        // are carried over to the new one.
        commitDurable();
        close();
    }
    file_.clear();
    commitFailing_ = false;
    commitError_.clear();
    retryGap_ = retryIn_ = 0;
    movedAside_.reset();

    // Noted before openFile, because opening the database can itself create a -wal and a -shm, and
    // replaceFile must tell those from ones that were already there.
    std::array<bool, std::size(kCompanions)> hadCompanion{};
    for (std::size_t i = 0; i < std::size(kCompanions); ++i)
        hadCompanion[i] = existsNoFollow(withSuffix(file, kCompanions[i]));
    Map loaded;
    std::string reason;
    const Outcome outcome = openFile(file, loaded, reason);
    if (outcome == Outcome::Corrupt || outcome == Outcome::Salvage) {
        // A read that broke off may have left some rows in the map; only a salvage vouches for
        // what it loaded.
        if (outcome == Outcome::Corrupt) loaded.clear();
        if (!replaceFile(file, loaded, reason, hadCompanion, outcome == Outcome::Salvage)) return false;
    } else if (outcome == Outcome::Unusable) {
        // The file stays where it is. With db_ null, commit() returns at once and the getters and
        // setters go on working from the map.
        close();
        log_.errorf("Settings: cannot use store '{}' ({}); settings stay in memory only", file.string(), reason);
        return false;
    }

    // Clean keys belonged to an earlier file; uncommitted writes win over what the file holds.
    std::erase_if(values_, [](const auto& item) { return !item.second.dirty; });
    // merge adds only keys that are not there yet, and after the erase just the dirty ones are
    // left. If memory holds an unsaved 5 and the file a 3 for the same key, 5 stays and the next
    // commit writes it. The erase spares dirty items, so the pointers in dirty_ stay valid.
    values_.merge(loaded);
    file_ = file;
    log_.infof("Settings: opened '{}' ({} keys)", file_.string(), values_.size());
    return true;
}

// Moves the file aside and starts a new store at its place holding `loaded` (the good keys of a
// salvaged file; nothing for an unreadable one), written in the transaction that creates it.
bool Settings::replaceFile(const fs::path& file, Map& loaded, const std::string& reason,
                           const std::array<bool, 3>& hadCompanion, bool salvaged) {
    // The connection must be gone before its files are removed or renamed under it.
    close();
    // An empty WAL and its index made by the check itself hold nothing of the player's.
    for (std::size_t i = 0; i < std::size(kCompanions); ++i) {
        std::error_code ec;
        // Companions that were there before may hold committed data, so they stay and move along
        // with the store. A failed removal is ignored: moveAside then takes the leftover with it.
        if (!hadCompanion[i]) fs::remove(withSuffix(file, kCompanions[i]), ec);
    }
    fs::path moved;
    std::string why;
    if (!moveAside(file, moved, why)) {
        log_.errorf("Settings: store '{}' is unreadable ({}) and could not be moved aside ({}); "
                    "settings stay in memory only",
                    file.string(), reason, why);
        return false;
    }
    Map fresh;
    std::string createReason;
    // Taken out now because the openFile below clears lost_.
    const std::vector<std::string> lost = std::move(lost_);
    // The path is free now, so this takes the fresh branch and writes `loaded` as the seed rows.
    // The map `fresh` receives nothing; the caller merges `loaded` into the live values.
    if (openFile(file, fresh, createReason, loaded) != Outcome::Ok) {
        close();
        log_.errorf("Settings: moved the store '{}' aside to '{}' ({}) but cannot create a new one ({}); "
                    "settings stay in memory only",
                    file.string(), moved.string(), reason, createReason);
        return false;
    }
    movedAside_ = MovedAside{file, moved, reason, loaded.size(), salvaged ? lost : std::vector<std::string>{}};
    if (salvaged)
        log_.warningf("Settings: store '{}' has bad entries ({}); moved it aside to '{}' and started a new store "
                      "with its {} good keys{}",
                      file.string(), reason, moved.string(), loaded.size(),
                      lost.empty() ? std::string() : fmt::format("; lost: {}", fmt::join(lost, ", ")));
    else
        log_.warningf("Settings: store '{}' is unreadable ({}); moved it aside to '{}' and started an empty store",
                      file.string(), reason, moved.string());
    return true;
}

Settings::Outcome Settings::failure(int rc, const fs::path& file, std::string& reason) {
    // This choice decides the file's fate: Corrupt gets it moved aside and replaced, while
    // Unusable leaves it untouched, as a full disk or a locked file says nothing against its
    // contents.
    if (isCorruption(rc)) {
        reason = describe(rc);
        return Outcome::Corrupt;
    }
    reason = folderProblem(file);
    if (reason.empty()) reason = describe(rc);
    return Outcome::Unusable;
}

Settings::Outcome Settings::checkPath(const fs::path& file, std::string& reason) {
    std::error_code ec;
    // Never through a link: the game would write its progress wherever the link points.
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        reason = "it is a symbolic link";
        return Outcome::Unusable;
    }
    const auto status = fs::status(file, ec);
    if (fs::is_directory(status)) {
        reason = "it is a folder";
        return Outcome::Unusable;
    }
    // Corrupt rather than Unusable, so that something like a FIFO is renamed out of the way and a
    // store can start in its place. It also has to be caught before the fopen below, which could
    // block on a FIFO.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        reason = "it is not a regular file";
        return Outcome::Corrupt;
    }
    // Reject what is plainly not SQLite before SQLite opens it: it could reset or delete companions.
    if (!fs::is_regular_file(status)) return Outcome::Ok;
    const auto size = fs::file_size(file, ec);
    // SQLite takes an empty file as a new database. If the size cannot be read, the verdict is
    // left to SQLite.
    if (ec || size == 0) return Outcome::Ok;
    char header[16] = {};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return Outcome::Unusable;
    }
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    // The smallest SQLite page is 512 bytes, so a shorter file cannot hold even one. The
    // comparison covers 16 bytes: 15 characters and the terminating zero, which is part of the
    // format's header.
    if (size < 512 || got != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
        reason = "it is not an SQLite database";
        return Outcome::Corrupt;
    }
    return Outcome::Ok;
}

Settings::Outcome Settings::openConnection(const fs::path& file, std::string& reason) {
    // Extended result codes are needed for isCorruption to recognise a short read. NOFOLLOW
    // refuses a link at the moment of opening, even if one appeared after checkPath looked. A
    // failed open may still leave a handle in db_, which describe() reads and the caller closes.
    const int rc = sqlite3_open_v2(
        file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (rc != SQLITE_OK) return failure(rc, file, reason);
    // Until the file proves to be ours, closing must not checkpoint or delete its WAL: a file moved
    // aside keeps exactly the bytes it had.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite may fall back to read-only when it cannot open a file for writing; every later commit
    // would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        reason = "the file is read-only";
        return Outcome::Unusable;
    }
    return Outcome::Ok;
}

// Only collects facts; openFile and readContents judge them. Damage found by the check is
// recorded, not returned as a failure, so that a salvage can still be tried.
Settings::Outcome Settings::inspect(const fs::path& file, Inspection& found, std::string& reason) {
    int rc = SQLITE_OK;
    {
        // The argument 1 stops the check at the first problem, which is enough to choose the
        // salvage path. It gives one row, "ok" or the problem.
        Query q(db_, "PRAGMA quick_check(1)", statements_);
        rc = q.step();
        if (rc != SQLITE_ROW) return failure(rc, file, reason);
        const std::string result = q.text(0);
        if (result != "ok") found.damage = "integrity check failed: " + result;
    }
    const auto pragmaInt = [&](const char* sql, int& out) {
        Query q(db_, sql, statements_);
        const int r = q.step();
        if (r == SQLITE_ROW) out = sqlite3_column_int(q.get(), 0);
        return r == SQLITE_ROW ? SQLITE_OK : r;
    };
    if ((rc = pragmaInt("PRAGMA application_id", found.appId)) != SQLITE_OK) return failure(rc, file, reason);
    if ((rc = pragmaInt("PRAGMA user_version", found.version)) != SQLITE_OK) return failure(rc, file, reason);
    Query q(db_, "SELECT type, name, sql FROM sqlite_schema", statements_);
    while ((rc = q.step()) == SQLITE_ROW) found.objects.push_back({q.text(0), q.text(1), q.text(2)});
    if (rc != SQLITE_DONE) return failure(rc, file, reason);
    return Outcome::Ok;
}

Settings::Outcome Settings::readContents(const Inspection& found, Map& loaded, std::string& reason) {
    // Identity comes before contents: a file with another id or version is set aside whole, and
    // none of its rows are read.
    if (found.appId != kApplicationId) {
        reason = fmt::format("it is not a settings store (application id {:#x})", static_cast<unsigned>(found.appId));
        return Outcome::Corrupt;
    }
    if (found.version != kSchemaVersion) {
        reason = fmt::format("schema version {}, expected {}", found.version, kSchemaVersion);
        return Outcome::Corrupt;
    }
    // The table's layout decides whether the file is ours; anything else in it is salvaged around.
    std::vector<std::string> bad;
    bool table = false;
    for (const auto& o : found.objects) {
        if (o.type == "table" && o.name == "settings") {
            if (o.sql != kCreateTable) {
                reason = "the settings table has another layout";
                return Outcome::Corrupt;
            }
            table = true;
        } else {
            // An extra table, index or trigger is enough for a Salvage outcome even when every row
            // is good: the rows move to a new store and the extra object stays behind in the old
            // file.
            bad.push_back(fmt::format("an unexpected {} '{:.64}'", o.type, o.name));
        }
    }
    if (!table) {
        reason = "the settings table is missing";
        return Outcome::Corrupt;
    }
    if (!found.damage.empty()) {
        if (!salvageRows(loaded, bad, lost_)) {
            reason = found.damage;
            return Outcome::Corrupt;
        }
        // Put first so that it is still named when the list is cut to kNamed entries.
        bad.insert(bad.begin(), found.damage);
    } else if (const Outcome o = loadRows(loaded, bad, reason); o != Outcome::Ok) {
        return o;
    }
    if (bad.empty()) return Outcome::Ok;
    constexpr std::size_t kNamed = 10; // a long list of bad rows names the first few
    reason = fmt::format(
        "{}", fmt::join(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(std::min(bad.size(), kNamed)), "; "));
    // With 13 entries, 10 are named and the text ends in "and 3 more".
    if (bad.size() > kNamed) reason += fmt::format("; and {} more", bad.size() - kNamed);
    return Outcome::Salvage;
}

Settings::Outcome Settings::useWal(const fs::path& file, std::string& reason) {
    Query q(db_, "PRAGMA journal_mode=WAL", statements_);
    const int rc = q.step();
    if (rc != SQLITE_ROW) return failure(rc, file, reason);
    const std::string mode = q.text(0);
    if (mode != "wal") {
        reason = fmt::format("the folder does not allow a WAL journal (journal mode '{}')", mode);
        return Outcome::Unusable;
    }
    return Outcome::Ok;
}

// Each step runs only if the one before it gave Ok. On any other outcome db_ may still be open,
// and the caller must close it.
Settings::Outcome Settings::openFile(const fs::path& file, Map& loaded, std::string& reason, const Map& seed) {
    if (const Outcome o = checkPath(file, reason); o != Outcome::Ok) return o;
    if (const Outcome o = openConnection(file, reason); o != Outcome::Ok) return o;
    lost_.clear();
    Inspection found; // the file is ours only if its id, version and table say so
    if (const Outcome o = inspect(file, found, reason); o != Outcome::Ok) return o;
    // All four must hold. A database with tables but no id is somebody else's, and goes to
    // readContents to be refused.
    const bool fresh = found.objects.empty() && found.appId == 0 && found.version == 0 && found.damage.empty();
    // With no schema entries there is no table to salvage from. Stopping here also reports the
    // damage itself, not the missing id or table that follows from it.
    if (!found.damage.empty() && found.objects.empty()) {
        reason = found.damage;
        return Outcome::Corrupt;
    }
    // A fresh file is new, or one whose creation was interrupted before its first commit.
    if (!fresh)
        if (const Outcome o = readContents(found, loaded, reason); o != Outcome::Ok) return o;
    if (const Outcome o = useWal(file, reason); o != Outcome::Ok) return o;
    if (fresh)
        if (const Outcome o = createSchema(seed, reason); o != Outcome::Ok) return o;
    // The file has proved to be ours, so closing may checkpoint and tidy up the WAL again.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return prepareStatements(reason);
}

Settings::Outcome Settings::createSchema(const Map& seed, std::string& reason) {
    const std::string appId = fmt::format("PRAGMA application_id={}", kApplicationId);
    const std::string version = fmt::format("PRAGMA user_version={}", kSchemaVersion);
    // Table, id, version and seed rows share one transaction. If the process dies before COMMIT,
    // the file still has none of them and counts as fresh at the next open.
    int rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = exec(kCreateTable);
    if (rc == SQLITE_OK) rc = exec(appId.c_str());
    if (rc == SQLITE_OK) rc = exec(version.c_str());
    if (rc == SQLITE_OK && !seed.empty()) {
        // Prepared only now, since preparing it fails while the settings table does not exist.
        Query q(db_, kUpsert, statements_);
        for (auto it = seed.begin(); rc == SQLITE_OK && it != seed.end(); ++it) {
            bindRow(q.get(), it->first, it->second.value, static_cast<int>(kindOf(it->second.value)));
            while ((rc = q.step()) == SQLITE_ROW) {}
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            // A statement that has been stepped refuses new bindings until it is reset.
            sqlite3_reset(q.get());
        }
    }
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc == SQLITE_OK) return Outcome::Ok;
    reason = describe(rc);
    // Some errors make SQLite roll back by itself. Autocommit is then on again, and a second
    // ROLLBACK would only fail.
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    return Outcome::Unusable;
}

// Expects the columns key, kind, value in that order. A bad row is described in `bad` and skipped,
// so one broken entry does not end the scan.
void Settings::takeRow(sqlite3_stmt* s, Map& loaded, std::vector<std::string>& bad) {
    const auto text = [s](int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col))) : std::string();
    };
    // A TEXT column does not convert blobs, so a key can be of another type.
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
        bad.emplace_back("a key that is not text");
        return;
    }
    std::string key = text(0);
    // Read before any text is fetched from this column, because a conversion would make the
    // reported type unreliable.
    const int valueType = sqlite3_column_type(s, 2);
    // -1 stands for a kind that is not stored as an integer; the message below then prints the
    // stored text instead of the number.
    const sqlite3_int64 kind = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int64(s, 1) : -1;
    std::string problem;
    Value value;
    switch (kind) {
    case static_cast<int>(Kind::Int): {
        // Read as 64 bits so that the range can be checked: 2147483647 is kept, while 2147483648
        // is refused instead of wrapping to a negative number.
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (valueType != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            problem = "a bad int value";
        else value = static_cast<std::int32_t>(v);
        break;
    }
    case static_cast<int>(Kind::Float): {
        // Infinity is a valid float and passes. A finite 1e39 is refused, because it lies beyond
        // FLT_MAX (about 3.4e38) and cannot be narrowed.
        const double v = sqlite3_column_double(s, 2);
        if (valueType != SQLITE_FLOAT || std::isnan(v) || (std::isfinite(v) && std::fabs(v) > FLT_MAX))
            problem = "a bad float value";
        else value = static_cast<float>(v);
        break;
    }
    case static_cast<int>(Kind::Text):
        if (valueType != SQLITE_TEXT) problem = "a bad text value";
        else value = text(2);
        break;
    default:
        problem = fmt::format("bad kind {:.32}",
                              sqlite3_column_type(s, 1) == SQLITE_INTEGER ? std::to_string(kind) : text(1));
    }
    if (!problem.empty()) {
        bad.push_back(fmt::format("key '{:.64}' has {}", key, problem));
        return;
    }
    // emplace keeps the entry already there, so a key that salvageRows meets again in its second
    // scan does not replace the first copy.
    loaded.emplace(std::move(key), Entry{std::move(value)});
}

Settings::Outcome Settings::loadRows(Map& loaded, std::vector<std::string>& bad, std::string& reason) {
    Query q(db_, "SELECT key, kind, value FROM settings", statements_);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) takeRow(q.get(), loaded, bad);
    // Rows read before the error remain in `loaded`; open() clears them on Corrupt and does not
    // merge them on Unusable.
    if (rc != SQLITE_DONE) {
        reason = describe(rc);
        return isCorruption(rc) ? Outcome::Corrupt : Outcome::Unusable;
    }
    return Outcome::Ok;
}

bool Settings::salvageRows(Map& loaded, std::vector<std::string>& bad, std::vector<std::string>& lost) {
    // Counted apart from statements_, so that the limit below applies to this salvage alone.
    std::size_t steps = 0;
    // From both ends of the key order: a scan stops at the first damaged page it meets.
    for (const char* sql : {"SELECT key, kind, value FROM settings ORDER BY key",
                            "SELECT key, kind, value FROM settings ORDER BY key DESC"}) {
        // The counter runs on from the first scan to the second, so the limit bounds both
        // together.
        Query q(db_, sql, steps);
        while (q.step() == SQLITE_ROW && steps < 10000000) takeRow(q.get(), loaded, bad);
    }
    // A lookup reads only the pages on its key's way: a key between two damaged pages is found
    // this way, and one on a damaged page is known to be lost.
    Query q(db_, "SELECT key, kind, value FROM settings WHERE key = ?1", steps);
    // A key has three possible ends here: a row is loaded, SQLITE_DONE means that it was never
    // stored and nothing is reported, and an error puts it in `lost`. If the prepare failed,
    // step() returns that error each time and every key still missing is listed.
    for (const std::string& key : expected_) {
        if (loaded.count(key)) continue;
        sqlite3_reset(q.get());
        sqlite3_bind_text(q.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = q.step();
        if (rc == SQLITE_ROW) takeRow(q.get(), loaded, bad);
        else if (rc != SQLITE_DONE) lost.push_back(key);
    }
    statements_ += steps;
    // False when not one row was readable; readContents then reports the file as Corrupt instead
    // of salvaging nothing.
    return !loaded.empty();
}

Settings::Outcome Settings::prepareStatements(std::string& reason) {
    const std::pair<sqlite3_stmt**, const char*> all[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, kUpsert},
        {&syncFull_, "PRAGMA synchronous=FULL"},
        {&syncNormal_, "PRAGMA synchronous=NORMAL"},
        {&checkpoint_, "PRAGMA wal_checkpoint(FULL)"},
    };
    // The upsert compiles only once the settings table exists, so this comes last in openFile. A
    // failure partway leaves the earlier statements prepared, and close() finalizes them.
    for (const auto& [stmt, sql] : all) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            reason = describe(rc);
            return isCorruption(rc) ? Outcome::Corrupt : Outcome::Unusable;
        }
    }
    // In WAL mode NORMAL keeps every commit safe against a killed process without an fsync per frame.
    const int rc = run(syncNormal_);
    if (rc != SQLITE_OK) {
        reason = describe(rc);
        return Outcome::Unusable;
    }
    return Outcome::Ok;
}

int Settings::getInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    // There is no conversion between kinds: a key that holds the float 2.0 gives `def` here,
    // though has() reports it.
    const auto* v = std::get_if<std::int32_t>(&it->second.value);
    return v ? *v : def;
}

float Settings::getFloat(std::string_view key, float def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<float>(&it->second.value);
    return v ? *v : def;
}

std::string Settings::getText(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* v = std::get_if<std::string>(&it->second.value)) return *v;
    return std::string(def);
}

bool Settings::has(std::string_view key) const { return values_.find(key) != values_.end(); }

Settings::Kind Settings::kind(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? Kind::None : kindOf(it->second.value);
}

void Settings::markDirty(Map::value_type& item) {
    // The flag keeps each item in dirty_ once: three changes before a commit give one entry and
    // one upsert, with the last value. The list holds addresses, so a dirty item must not be
    // erased from the map.
    if (item.second.dirty) return;
    item.second.dirty = true;
    dirty_.push_back(&item);
}

template <class T> void Settings::set(std::string_view key, T&& v) {
    if (key.empty() || key.size() > kMaxKeyBytes) {
        log_.warningf("Settings: refused key of {} bytes (must be 1 to {})", key.size(), kMaxKeyBytes);
        return;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), Entry{Value(std::forward<T>(v))}).first;
    } else if (const auto* held = std::get_if<std::remove_cvref_t<T>>(&it->second.value); held && same(*held, v)) {
        return;
    } else {
        it->second.value = std::forward<T>(v);
    }
    markDirty(*it);
}

void Settings::setInt(std::string_view key, int v) { set(key, static_cast<std::int32_t>(v)); }

void Settings::setFloat(std::string_view key, float v) {
    // SQLite stores a NaN as NULL, which takeRow would refuse as a bad float at the next open, and
    // the whole store would then go through a salvage.
    if (std::isnan(v)) {
        log_.warningf("Settings: refused NaN for key '{:.64}'; it keeps its previous value", key);
        return;
    }
    set(key, v);
}

void Settings::setText(std::string_view key, std::string_view v) {
    if (v.size() > kMaxTextBytes) {
        log_.warningf("Settings: refused a text of {} bytes for key '{:.64}' (at most {}); it keeps its previous value",
                      v.size(), key, kMaxTextBytes);
        return;
    }
    // A key that already holds a text is compared and assigned in place, which avoids building a
    // temporary string when nothing changed. New keys and changes of kind go through set(), with
    // its check of the key.
    auto it = values_.find(key);
    if (it != values_.end())
        if (auto* held = std::get_if<std::string>(&it->second.value)) {
            if (*held == v) return;
            held->assign(v);
            markDirty(*it);
            return;
        }
    set(key, std::string(v));
}

void Settings::commit() {
    // Meant to be called often: with nothing changed, it does not touch the database.
    if (!db_ || dirty_.empty()) return;
    // While writes fail (a full disk), the next tries come further apart: a failing transaction
    // every frame would cost the game its frame rate for nothing.
    if (retryIn_ > 0) {
        --retryIn_;
        return;
    }
    // BEGIN IMMEDIATE takes the write lock at once, so another writer shows up here, after at most
    // the busy timeout, and not partway through the rows.
    int rc = run(begin_);
    for (std::size_t i = 0; rc == SQLITE_OK && i < dirty_.size(); ++i) {
        const auto& [key, entry] = *dirty_[i];
        bindRow(upsert_, key, entry.value, static_cast<int>(kindOf(entry.value)));
        rc = run(upsert_);
    }
    if (rc == SQLITE_OK) rc = run(commit_);
    if (rc != SQLITE_OK) {
        // Read before the rollback, which would overwrite the connection's error.
        const std::string why = describe(rc);
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        // Once per failure streak; a full disk would otherwise add a line every frame.
        if (!commitFailing_)
            log_.errorf("Settings: could not write {} changed keys to '{}' ({}); keeping them and retrying",
                        dirty_.size(), file_.string(), why);
        commitFailing_ = true;
        commitError_ = why;
        // The gap counts skipped calls and grows 0, 1, 3, 7 and so on up to kMaxRetryGap. After
        // the first failure the next call only counts down, and the one after it tries again.
        retryGap_ = std::min(retryGap_ * 2 + 1, kMaxRetryGap);
        retryIn_ = retryGap_;
        return;
    }
    // Flags are cleared only after COMMIT has succeeded. A failure at any earlier point returns
    // above with the whole list still dirty, matching the rollback that undid its rows.
    for (auto* item : dirty_) item->second.dirty = false;
    dirty_.clear();
    ++transactions_;
    if (commitFailing_) {
        log_.infof("Settings: writing to '{}' works again", file_.string());
        commitFailing_ = false;
        commitError_.clear();
    }
    retryGap_ = 0;
}

void Settings::commitDurable() {
    if (!db_) return;
    // Under FULL the commit below is synced to disk before it returns. The setting cannot change
    // inside a transaction, so it is switched before and after.
    run(syncFull_);
    retryIn_ = 0; // pause and quit always try
    commit();
    ++statements_;
    // Stepped by hand because run() throws rows away, and the first column of this row is the only
    // sign that the checkpoint was blocked: the call itself still succeeds. It runs even with
    // nothing dirty, since earlier commits under NORMAL may not have been synced yet.
    int rc = sqlite3_step(checkpoint_);
    const bool blocked = rc == SQLITE_ROW && sqlite3_column_int(checkpoint_, 0) != 0;
    while (rc == SQLITE_ROW) rc = sqlite3_step(checkpoint_);
    if (rc != SQLITE_DONE || blocked)
        log_.warningf("Settings: could not checkpoint '{}' ({})", file_.string(),
                      blocked ? "another connection is reading" : describe(rc));
    sqlite3_reset(checkpoint_);
    // Back to the cheap mode, so that ordinary commits do not pay for a sync each time.
    run(syncNormal_);
}

} // namespace engine
