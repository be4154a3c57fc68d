#pragma once
// Persistent key/value settings (options, progress flags, counters) backed by one SQLite file.
// Reads come from an in-memory map; writes mark keys dirty and commit() writes them once per frame.
// Used from the game thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class Settings {
public:
    enum class Kind { None, Int, Float, Text };

    // Starts as an empty in-memory store with no file.
    explicit Settings(Log& log);
    // Commits durably if a file is open.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Opens or creates the store file and loads every key. An unreadable or foreign file is moved
    // aside as `<file>.corrupt-N` and replaced by an empty store. A file of ours with damaged
    // pages (its integrity check fails) gives up only what is on them: every row that can still
    // be read (scanning from both ends, and looking up each expected key) goes into the new store,
    // and the expected keys that could not be read are named. A store whose table is sound but
    // holds bad rows (a value of the wrong type, a NaN, an unknown kind) or objects of its own
    // (an index, a table) is moved aside the same way, and the new store starts with every good
    // key of it; the bad ones are named by key. Returns false only when no store file can be used
    // at all; the settings then live in memory only. Keys set and not yet committed before the
    // call are kept and written to the new file.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return db_ != nullptr; }

    // What the last open() had to move aside, if anything.
    struct MovedAside {
        std::filesystem::path from, to;
        std::string reason;                // why the file could not be used as it was
        std::size_t keptKeys = 0;          // good keys carried into the new store
        std::vector<std::string> lostKeys; // expected keys a damaged file no longer gave
    };
    // The keys the game keeps; open() looks each up in a damaged file.
    void expectKeys(std::vector<std::string> keys) { expected_ = std::move(keys); }
    const std::optional<MovedAside>& movedAside() const { return movedAside_; }

    // A key that is missing or holds another type yields `def`.
    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key, float def) const;
    std::string getText(std::string_view key, std::string_view def) const;
    bool has(std::string_view key) const;
    Kind kind(std::string_view key) const;

    // Writing the value and type already held changes nothing. Refused with a warning, keeping the
    // previous value: a NaN float, an empty key or one over kMaxKeyBytes, a text over kMaxTextBytes.
    // Far above any real setting; keeps one runaway value from making every later commit fail.
    static constexpr std::size_t kMaxKeyBytes = 256;
    static constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setText(std::string_view key, std::string_view v);

    // Once per frame: writes all dirty keys in one transaction. With nothing dirty, or no file,
    // no SQL runs. A failed write is logged and the keys stay dirty; while writes keep failing the
    // commits in between skip 1, 3, 7 ... up to kMaxRetryGap before the next try (commitDurable
    // always tries).
    static constexpr int kMaxRetryGap = 63;
    void commit();
    // Since the last commit failed and until one succeeds; why it failed.
    bool commitFailing() const { return commitFailing_; }
    const std::string& commitError() const { return commitError_; }
    // On pause and quit: commit, then a synced WAL checkpoint so the store survives power loss.
    void commitDurable();

    std::size_t transactionsWritten() const { return transactions_; }
    // Every SQLite statement step this store has run, so tests can see that idle frames run none.
    std::size_t statementsExecuted() const { return statements_; }
    std::size_t size() const { return values_.size(); }
    std::size_t dirtyCount() const { return dirty_.size(); }
    const std::filesystem::path& file() const { return file_; }

    // Visits every key, in no particular order.
    template <class F> void forEach(F&& fn) const {
        for (const auto& [key, entry] : values_) fn(std::string_view(key), kindOf(entry.value));
    }

private:
    using Value = std::variant<std::int32_t, float, std::string>;
    struct Entry {
        Value value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    // Salvage: the table is sound, but some of the file is not; the good rows are in the map.
    enum class Outcome { Ok, Corrupt, Salvage, Unusable };

    static Kind kindOf(const Value& v) { return static_cast<Kind>(v.index() + 1); }
    template <class T> void set(std::string_view key, T&& v);
    void markDirty(Map::value_type& item);
    Outcome openFile(const std::filesystem::path& file, Map& loaded, std::string& reason, const Map& seed = {});
    // openFile's steps, in order; each sets `reason` when it does not return Ok.
    struct Inspection {
        struct Object {
            std::string type, name, sql;
        };
        std::string damage; // the file is ours, but some of its pages are not sound
        int appId = 0, version = 0;
        std::vector<Object> objects;
    };
    Outcome failure(int rc, const std::filesystem::path& file, std::string& reason);
    Outcome checkPath(const std::filesystem::path& file, std::string& reason);
    Outcome openConnection(const std::filesystem::path& file, std::string& reason);
    Outcome inspect(const std::filesystem::path& file, Inspection& found, std::string& reason);
    Outcome readContents(const Inspection& found, Map& loaded, std::string& reason);
    Outcome useWal(const std::filesystem::path& file, std::string& reason);
    bool replaceFile(const std::filesystem::path& file, Map& loaded, const std::string& reason,
                     const std::array<bool, 3>& hadCompanion, bool salvaged);
    // A fresh file's schema, and `seed` written in the same transaction.
    Outcome createSchema(const Map& seed, std::string& reason);
    // Every good row into `loaded`; the bad ones described in `bad`.
    Outcome loadRows(Map& loaded, std::vector<std::string>& bad, std::string& reason);
    // A damaged file's rows, as far as they can be read; the expected keys not among them that a
    // lookup cannot read go into `lost`. False when nothing at all could be read.
    bool salvageRows(Map& loaded, std::vector<std::string>& bad, std::vector<std::string>& lost);
    // One row of a query over key, kind, value into `loaded`, or its problem into `bad`.
    void takeRow(sqlite3_stmt* s, Map& loaded, std::vector<std::string>& bad);
    Outcome prepareStatements(std::string& reason);
    // Runs a prepared statement to completion and resets it; returns SQLITE_OK or the error.
    int run(sqlite3_stmt* stmt);
    int exec(const char* sql);
    std::string describe(int rc) const;
    void close();

    Log& log_;
    Map values_;
    std::vector<std::string> expected_;
    std::vector<std::string> lost_; // filled by openFile for the MovedAside of a damaged file
    std::vector<Map::value_type*> dirty_;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* syncFull_ = nullptr;
    sqlite3_stmt* syncNormal_ = nullptr;
    sqlite3_stmt* checkpoint_ = nullptr;
    std::size_t transactions_ = 0;
    std::size_t statements_ = 0;
    bool commitFailing_ = false;
    std::string commitError_;
    int retryGap_ = 0, retryIn_ = 0;
    std::optional<MovedAside> movedAside_;
};

} // namespace engine
