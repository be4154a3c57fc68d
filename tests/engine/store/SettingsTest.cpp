/*
 * Exercises a key-value store that answers from memory and saves to an SQLite file. Setters change
 * the memory and mark keys dirty, commit writes the dirty keys in one transaction, and the
 * destructor saves what is left, so many tests close one Settings in an inner block and read the
 * result through a second. Opening merges the file into memory; a file that cannot be used as it
 * stands is moved to a ".corrupt-N" name and replaced. The helpers build such files, and the log
 * and the statement and transaction counters show what the store did.
 */
#include "platform/engine/store/Settings.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Settings;
using Kind = engine::Settings::Kind;

// Each test's folder is named after its suite.
struct TempDir : testsupport::TempDir {
    // The suite name goes to the base class, and the default constructor lets tests and fixtures
    // declare a folder without arguments.
    TempDir() : testsupport::TempDir("settings-test") {}
};

using testsupport::readBytes;

// An existing file is cut to nothing first, so the result holds exactly these bytes, and empty
// input gives a file of zero length.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Compares file contents without printing kilobytes of binary on failure.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "contents differ (" << actual.size() << " bytes, expected "
                                         << expected.size() << ")";
}

// The standard fixes the sequence mt19937 gives for a seed, so a seed stands for the same bytes on
// each run and a failure can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// += joins the suffix to the file name, where / would make a child path: "progress.db" and "-wal"
// give "progress.db-wal".
fs::path plus(const fs::path& p, const std::string& suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

// Returns copies of the lines above Info level or otherwise not Info. Tests check the number as
// well as the text, so one extra warning fails them.
std::vector<std::string> problems(const Log& log) {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
        if (l.level != LogLevel::Info) out.push_back(l.text);
    return out;
}

// Companion files count too, because "-wal" and "-shm" come after the ".corrupt-N" part of the
// name. One move can therefore give three entries.
std::vector<fs::path> movedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
}

// Runs SQL on the file through a plain connection, as a hand edit or another program would.
void rawSql(const fs::path& file, const char* sql) {
    // The message is copied before sqlite3_free releases it, and the result is asserted last, so
    // the connection is closed even when the SQL failed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Fills KeyN with 200 copies of one letter, "a" for Key0, "b" for Key1 and "a" again for Key26,
// and adds Kills. Nothing commits here: the destructor of s writes the file, which is complete
// once the function returns.
void makeStore(const fs::path& file, int keys) {
    Log log;
    Settings s(log);
    ASSERT_TRUE(s.open(file));
    for (int i = 0; i < keys; ++i)
        s.setText("Key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    s.setInt("Kills", 12);
}

class SettingsStore : public ::testing::Test {
protected:
    // dir has to stay above db, since members are initialised in the order of declaration and db
    // is built from its path.
    TempDir dir;
    fs::path db = dir.path() / "progress.db";
};

TEST(SettingsValues, TypedValuesReadBackAndSurviveReopen) {
    // The defaults differ from the values the cases write, so a default coming back shows that the
    // store had no value of the type asked for.
    constexpr int defInt = -7;
    constexpr float defFloat = -7.5f;
    const std::string defText = "def";
    // The length is given because a string made from the bare literal would end at the NUL after
    // "a". The eight bytes include a lone 0xff, which is not valid UTF-8 and must survive all the
    // same.
    const std::string oddText("a\0b \xc3\xbc \xff", 8);
    const std::string oddKey("Key \xd0\xba\0tail", 11);
    const std::string longText(Settings::kMaxTextBytes, 't');
    struct Case {
        const char* name;
        std::string key;
        std::function<void(Settings&, const std::string&)> write;
        Kind kind;
        // A case states the value for its own kind and leaves the other two at their defaults. For
        // the int 42 the float getter must give -7.5 and the text getter "def", so the store may
        // not convert between types.
        int i = defInt;
        float f = defFloat;
        std::string text = "def";
    };
    const Case cases[] = {
        {"int", "k", [](Settings& s, auto& k) { s.setInt(k, 42); }, Kind::Int, 42},
        {"zero int", "k", [](Settings& s, auto& k) { s.setInt(k, 0); }, Kind::Int, 0},
        {"int min", "k", [](Settings& s, auto& k) { s.setInt(k, INT_MIN); }, Kind::Int, INT_MIN},
        {"int max", "k", [](Settings& s, auto& k) { s.setInt(k, INT_MAX); }, Kind::Int, INT_MAX},
        {"float", "k", [](Settings& s, auto& k) { s.setFloat(k, 0.1f); }, Kind::Float, defInt, 0.1f},
        {"negative zero", "k", [](Settings& s, auto& k) { s.setFloat(k, -0.0f); }, Kind::Float, defInt, -0.0f},
        {"infinity", "k", [](Settings& s, auto& k) { s.setFloat(k, -INFINITY); }, Kind::Float, defInt, -INFINITY},
        {"denormal", "k", [](Settings& s, auto& k) { s.setFloat(k, std::numeric_limits<float>::denorm_min()); },
         Kind::Float, defInt, std::numeric_limits<float>::denorm_min()},
        {"text", "k", [](Settings& s, auto& k) { s.setText(k, "Player One"); }, Kind::Text, defInt, defFloat,
         "Player One"},
        {"empty text", "k", [](Settings& s, auto& k) { s.setText(k, ""); }, Kind::Text, defInt, defFloat, ""},
        {"text with NUL and UTF-8", "k", [&](Settings& s, auto& k) { s.setText(k, oddText); }, Kind::Text, defInt,
         defFloat, oddText},
        {"key with NUL and UTF-8", oddKey, [](Settings& s, auto& k) { s.setInt(k, 3); }, Kind::Int, 3},
        {"longest key and text", std::string(Settings::kMaxKeyBytes, 'k'),
         [&](Settings& s, auto& k) { s.setText(k, longText); }, Kind::Text, defInt, defFloat, longText},
        {"int replaced by text", "k",
         [](Settings& s, auto& k) {
             // The digit in the text must not be read as a number: after the second write getInt
             // gives the default -7, not 5.
             s.setInt(k, 5);
             s.setText(k, "5");
         },
         Kind::Text, defInt, defFloat, "5"},
        {"text replaced by float", "k",
         [](Settings& s, auto& k) {
             s.setText(k, "x");
             s.setFloat(k, 2.0f);
         },
         Kind::Float, defInt, 2.0f},
        {"float replaced by int", "k",
         [](Settings& s, auto& k) {
             // The number stays the same and the kind changes, so the later write must replace the
             // type as well as the value.
             s.setFloat(k, 2.0f);
             s.setInt(k, 2);
         },
         Kind::Int, 2},
        {"int committed then replaced by text", "k",
         [](Settings& s, auto& k) {
             // The commit puts the key into the file as an int first, so the text has to replace a
             // stored row and not just a value in memory.
             s.setInt(k, 9);
             s.commit();
             s.setText(k, "nine");
         },
         Kind::Text, defInt, defFloat, "nine"},
        {"missing key", "k", [](Settings&, auto&) {}, Kind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path db = dir.path() / "s.db";
        // Runs on the store that was written and again on the reopened one, so memory and file are
        // held to the same expectations.
        const auto check = [&](const Settings& s, const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(s.kind(c.key), c.kind);
            EXPECT_EQ(s.has(c.key), c.kind != Kind::None);
            EXPECT_EQ(s.size(), c.kind == Kind::None ? 0u : 1u);
            EXPECT_EQ(s.getInt(c.key, defInt), c.i);
            // The bits are compared because -0.0f == 0.0f is true, so a lost sign would pass a
            // plain comparison.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(s.getFloat(c.key, defFloat)), std::bit_cast<std::uint32_t>(c.f))
                << s.getFloat(c.key, defFloat) << " vs " << c.f;
            EXPECT_EQ(s.getText(c.key, defText), c.text);
            // Counting the calls catches a forEach that visits nothing, in which case the checks
            // inside the callback would not run.
            std::size_t visited = 0;
            s.forEach([&](std::string_view key, Kind kind) {
                ++visited;
                EXPECT_EQ(key, c.key);
                EXPECT_EQ(kind, c.kind);
            });
            EXPECT_EQ(visited, s.size());
        };
        Log log;
        {
            // The inner block ends the life of this store, and its destructor saves the value
            // before the file is opened again.
            Settings s(log);
            ASSERT_TRUE(s.open(db));
            c.write(s, c.key);
            check(s, "in memory");
        }
        Settings reopened(log);
        ASSERT_TRUE(reopened.open(db));
        check(reopened, "after reopen");
        // Both stores write to this log, so neither the saving nor the reopening may have warned.
        EXPECT_TRUE(problems(log).empty()) << problems(log).front();
    }
}

TEST(SettingsValues, BadWritesAreRefusedAndKeepTheValue) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> write;
    };
    // The limits are inclusive: the round-trip test stores a key and a text of exactly the maximum
    // length, and here one byte more is refused.
    const Case cases[] = {
        {"NaN float", [](Settings& s) { s.setFloat("k", std::nanf("")); }},
        {"empty key", [](Settings& s) { s.setInt("", 1); }},
        {"oversized key", [](Settings& s) { s.setInt(std::string(Settings::kMaxKeyBytes + 1, 'k'), 1); }},
        {"oversized text", [](Settings& s) { s.setText("k", std::string(Settings::kMaxTextBytes + 1, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Settings s(log);
        // The store is not opened, so the refusal has to happen in the setter itself. This write
        // leaves one dirty key, and a refused write may change neither its value nor the dirty
        // count.
        s.setFloat("k", 1.5f);
        const std::size_t dirty = s.dirtyCount();
        c.write(s);
        EXPECT_EQ(s.size(), 1u);
        EXPECT_EQ(s.kind("k"), Kind::Float);
        EXPECT_EQ(s.getFloat("k", 0.0f), 1.5f);
        EXPECT_EQ(s.dirtyCount(), dirty);
        // A refused write is reported once in the log. The setter call itself gives the test
        // nothing to check.
        ASSERT_EQ(problems(log).size(), 1u);
        EXPECT_NE(problems(log).front().find("refused"), std::string::npos) << problems(log).front();
    }
}

TEST_F(SettingsStore, WritingTheHeldValueCommitsNothing) {
    Log log;
    Settings s(log);
    ASSERT_TRUE(s.open(db));
    // Opening runs statements of its own, so the count is taken afterwards and compared from
    // there.
    const std::size_t afterOpen = s.statementsExecuted();
    s.commit();
    EXPECT_EQ(s.statementsExecuted(), afterOpen) << "commit with nothing dirty ran SQL";

    s.setInt("A", 1);
    s.setFloat("B", -0.0f);
    s.setText("C", "x");
    s.commit();
    ASSERT_EQ(s.transactionsWritten(), 1u);
    // In write-ahead mode a commit lands in the "-wal" file and reaches the main file at a later
    // checkpoint, so both files have to be compared.
    const std::string dbBytes = readBytes(db);
    const std::string walBytes = readBytes(plus(db, "-wal"));
    const std::size_t statements = s.statementsExecuted();

    s.setInt("A", 1);
    s.setFloat("B", -0.0f);
    s.setText("C", "x");
    // Writing the value already held does not mark the key, so the commit that follows has nothing
    // to send.
    EXPECT_EQ(s.dirtyCount(), 0u);
    s.commit();
    EXPECT_EQ(s.transactionsWritten(), 1u);
    EXPECT_EQ(s.statementsExecuted(), statements);
    EXPECT_TRUE(sameBytes(readBytes(db), dbBytes));
    EXPECT_TRUE(sameBytes(readBytes(plus(db, "-wal")), walBytes));

    // Same number, other type or sign: a real change.
    s.setFloat("A", 1.0f);
    // Under == this value equals the stored -0.0f, so the store has to tell them apart by more
    // than numeric comparison.
    s.setFloat("B", 0.0f);
    EXPECT_EQ(s.dirtyCount(), 2u);
    s.commit();
    EXPECT_EQ(s.transactionsWritten(), 2u);
    EXPECT_FALSE(sameBytes(readBytes(plus(db, "-wal")), walBytes));
}

TEST_F(SettingsStore, DirtyKeysGoInOneTransactionAndSurviveReopen) {
    Log log;
    {
        Settings s(log);
        ASSERT_TRUE(s.open(db));
        for (int i = 0; i < 20; ++i) s.setInt("Key" + std::to_string(i), i * 3);
        s.setInt("Key0", 100); // a key written twice in a frame is still one dirty key
        s.setText("Name", "Ana");
        // Key0 to Key19 and Name make 21.
        EXPECT_EQ(s.dirtyCount(), 21u);
        s.commit();
        EXPECT_EQ(s.transactionsWritten(), 1u);
        EXPECT_EQ(s.dirtyCount(), 0u);
        s.setInt("Key5", 55); // left dirty: the destructor must save it
    }
    Settings s(log);
    ASSERT_TRUE(s.open(db));
    EXPECT_EQ(s.size(), 21u);
    EXPECT_EQ(s.getInt("Key0", -1), 100);
    EXPECT_EQ(s.getInt("Key5", -1), 55);
    // Key19 holds 19 * 3 = 57. Key0 and Key5 carry their later values, one from the commit and one
    // from the destructor.
    EXPECT_EQ(s.getInt("Key19", -1), 57);
    EXPECT_EQ(s.getText("Name", ""), "Ana");
    EXPECT_TRUE(problems(log).empty());
}

TEST_F(SettingsStore, WritesBeforeOpenWinOverTheFileAndAreSaved) {
    Log log;
    {
        Settings s(log);
        ASSERT_TRUE(s.open(db));
        s.setInt("A", 1);
        s.setInt("B", 2);
    }
    {
        Settings s(log);
        // Written before open, this value exists in memory alone. Open then finds A as 1 in the
        // file and must keep 10, but takes B from the file since memory has no value for it.
        s.setInt("A", 10);
        ASSERT_TRUE(s.open(db));
        EXPECT_EQ(s.getInt("A", 0), 10);
        EXPECT_EQ(s.getInt("B", 0), 2);
        // A differs from the file and is still to be saved, while B was just read and is not
        // dirty. The destructor then writes A, which the third store confirms.
        EXPECT_EQ(s.dirtyCount(), 1u);
    }
    Settings s(log);
    ASSERT_TRUE(s.open(db));
    EXPECT_EQ(s.getInt("A", 0), 10);
}

TEST_F(SettingsStore, FailedCommitKeepsKeysDirtyAndRetries) {
    Log log;
    Settings s(log);
    ASSERT_TRUE(s.open(db));
    s.setInt("A", 1);
    s.commit();

    // Another writer holds the store, as a stuck process or a full disk would make writes fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing a row, so commits from
    // the other connection fail until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s.setInt("A", 2);
    s.setText("B", "two");
    // Two failing commits in a row check that the keys stay dirty through both and that the second
    // adds no further log line.
    s.commit();
    s.commit();
    EXPECT_EQ(s.transactionsWritten(), 1u);
    EXPECT_EQ(s.dirtyCount(), 2u);
    // Reads come from memory, so the new value is visible although it has not reached the file.
    EXPECT_EQ(s.getInt("A", 0), 2);
    ASSERT_EQ(problems(log).size(), 1u) << "one line per failure streak";
    EXPECT_TRUE(s.commitFailing());
    EXPECT_NE(s.commitError().find("locked"), std::string::npos) << s.commitError();
    EXPECT_NE(problems(log).front().find(db.string()), std::string::npos) << problems(log).front();

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    s.commit();
    // The counter went from 1 to 2 with the retry; the two failed commits did not count.
    EXPECT_EQ(s.transactionsWritten(), 2u);
    EXPECT_EQ(s.dirtyCount(), 0u);
    // The end of a failure streak is logged too, and commitFailing goes back to false.
    EXPECT_TRUE(log.contains("works again"));
    EXPECT_FALSE(s.commitFailing());

    Log log2;
    Settings reopened(log2);
    ASSERT_TRUE(reopened.open(db));
    EXPECT_EQ(reopened.getInt("A", 0), 2);
    EXPECT_EQ(reopened.getText("B", ""), "two");
}

TEST_F(SettingsStore, EmptyFileBecomesAStore) {
    // SQLite takes a file of zero length as a new database, and the store does the same: no
    // warning and nothing moved aside, unlike the file with just a header in the next test.
    writeBytes(db, "");
    Log log;
    {
        Settings s(log);
        ASSERT_TRUE(s.open(db));
        s.setInt("A", 4);
    }
    Settings s(log);
    ASSERT_TRUE(s.open(db));
    EXPECT_EQ(s.getInt("A", 0), 4);
    EXPECT_TRUE(problems(log).empty());
    EXPECT_TRUE(movedAside(dir.path()).empty());
}

TEST_F(SettingsStore, UnreadableStoreIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Set when the case also makes "-wal" and "-shm" files, which have to move together with
        // the main file.
        bool withWal = false;
    };
    const Case cases[] = {
        {"garbage bytes", [](const fs::path& f) { writeBytes(f, randomBytes(8192, 1)); }},
        {"garbage with journal companions",
         [](const fs::path& f) {
             // Companions left behind would sit beside the new store under the names SQLite looks
             // for, so the test gives them contents of their own to follow.
             writeBytes(f, randomBytes(8192, 2));
             writeBytes(plus(f, "-wal"), randomBytes(4096, 3));
             writeBytes(plus(f, "-shm"), randomBytes(32768, 4));
         },
         true},
        {"truncated store",
         [](const fs::path& f) {
             // 200 keys of 200 bytes give a file of many pages, so cutting it in half loses real
             // content while the beginning stays intact.
             makeStore(f, 200);
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"text file", [](const fs::path& f) { writeBytes(f, "volume=0.8\nname=Player\n"); }},
        {"sqlite header only", [](const fs::path& f) { writeBytes(f, std::string("SQLite format 3\0", 16)); }},
        {"empty foreign database",
         [](const fs::path& f) { rawSql(f, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
        {"foreign settings table",
         [](const fs::path& f) { rawSql(f, "CREATE TABLE settings(key TEXT PRIMARY KEY, kind INTEGER, value)"); }},
        {"extra column",
         [](const fs::path& f) {
             // The table has the right name and valid rows, but one column too many is enough for
             // the file to be replaced.
             makeStore(f, 2);
             rawSql(f, "ALTER TABLE settings ADD COLUMN extra");
         }},
        {"settings table dropped",
         [](const fs::path& f) {
             makeStore(f, 2);
             rawSql(f, "DROP TABLE settings");
         }},
        {"newer schema version",
         [](const fs::path& f) {
             // The rows are still readable, yet nothing is taken over from a file with this
             // version: the new store starts with no keys.
             makeStore(f, 2);
             rawSql(f, "PRAGMA user_version=2");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path db = dir.path() / "progress.db";
        const fs::path aside = plus(db, ".corrupt-1");
        // An ASSERT inside a helper leaves just that helper, so this wrapper is needed to stop the
        // test when the file could not be made.
        ASSERT_NO_FATAL_FAILURE(c.make(db));
        // The bytes are read before open, because afterwards a new store stands under this name.
        const std::string bytes = readBytes(db);
        const std::string walBytes = c.withWal ? readBytes(plus(db, "-wal")) : "";

        Log log;
        {
            Settings s(log);
            ASSERT_TRUE(s.open(db));
            EXPECT_EQ(s.size(), 0u);
            EXPECT_EQ(s.file(), db);
            const auto lines = problems(log);
            ASSERT_EQ(lines.size(), 1u);
            std::string line = lines.front();
            const auto at = line.find(aside.string());
            ASSERT_NE(at, std::string::npos) << line;
            // The new name begins with the old one, as in "progress.db.corrupt-1". It is cut out
            // first, or the search for the original path would succeed on it alone.
            line.erase(at, aside.string().size());
            EXPECT_NE(line.find(db.string()), std::string::npos) << lines.front();

            EXPECT_TRUE(sameBytes(readBytes(aside), bytes));
            if (c.withWal) {
                // The write-ahead log must arrive unchanged, while the "-shm" file just has to be
                // there.
                EXPECT_TRUE(sameBytes(readBytes(plus(aside, "-wal")), walBytes));
                EXPECT_TRUE(fs::exists(plus(aside, "-shm")));
            }
            // The replacement must work as a normal store at once, and the second Settings below
            // must find this key and nothing else.
            s.setInt("After", 5);
            s.commit();
            EXPECT_EQ(s.transactionsWritten(), 1u);
        }
        Log log2;
        Settings s(log2);
        ASSERT_TRUE(s.open(db));
        EXPECT_EQ(s.getInt("After", 0), 5);
        EXPECT_EQ(s.size(), 1u);
        EXPECT_TRUE(problems(log2).empty()) << problems(log2).front();
        // With companions the moved files are the main file, "-wal" and "-shm". The second open
        // adds none.
        EXPECT_EQ(movedAside(dir.path()).size(), c.withWal ? 3u : 1u);
    }
}

TEST_F(SettingsStore, BadRowsAreNamedAndEveryGoodKeyIsKept) {
    struct Case {
        const char* name;
        const char* sql;   // spoils a store holding Key0, Key1 and Kills
        const char* named; // in the warning: the bad key, or the object
        // False when the SQL spoils Kills itself, which then has to be missing from the new store.
        bool killsKept;
    };
    // 1099511627776 is 2 to the power of 40, which fits SQLite's 64-bit integer but not an int.
    // The extra index and table harm no key, yet the file is still moved aside and its three keys
    // are carried over.
    const Case cases[] = {
        {"text in an int key", "UPDATE settings SET value='lots' WHERE key='Kills'", "'Kills'", false},
        {"a NaN (SQLite keeps it as NULL)", "INSERT INTO settings VALUES('Volume', 2, NULL)", "'Volume'", true},
        {"unknown kind", "UPDATE settings SET kind=7 WHERE key='Kills'", "'Kills' has bad kind 7", false},
        {"int value out of range", "UPDATE settings SET value=1099511627776 WHERE key='Kills'", "'Kills'", false},
        {"value of another type", "UPDATE settings SET value=x'00ff' WHERE key='Kills'", "'Kills'", false},
        {"a key that is not text", "INSERT INTO settings VALUES(x'01', 1, 5)", "a key that is not text", true},
        {"extra index", "CREATE INDEX byValue ON settings(value)", "index 'byValue'", true},
        {"extra table", "CREATE TABLE other(x)", "table 'other'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path db = dir.path() / "progress.db";
        const fs::path aside = plus(db, ".corrupt-1");
        ASSERT_NO_FATAL_FAILURE(makeStore(db, 2));
        ASSERT_NO_FATAL_FAILURE(rawSql(db, c.sql));
        const std::string bytes = readBytes(db);
        // makeStore wrote Key0, Key1 and Kills, so three keys remain, or two when Kills was
        // spoiled. A bad row that was inserted does not count.
        const std::size_t good = c.killsKept ? 3 : 2;

        Log log;
        {
            Settings s(log);
            ASSERT_TRUE(s.open(db));
            EXPECT_EQ(s.size(), good);
            EXPECT_EQ(s.getText("Key1", ""), std::string(200, 'b'));
            EXPECT_EQ(s.getInt("Kills", -1), c.killsKept ? 12 : -1);
            const auto lines = problems(log);
            // A single line has to name both the bad part and the place where the old file went.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(aside.string()), std::string::npos) << lines[0];
            // Asserted because the result is dereferenced next. It is set just when this open
            // moved a file: the second store, which opens the rebuilt one, has it empty.
            ASSERT_TRUE(s.movedAside());
            EXPECT_EQ(s.movedAside()->to, aside);
            EXPECT_EQ(s.movedAside()->keptKeys, good);
            EXPECT_TRUE(sameBytes(readBytes(aside), bytes)) << "the original is kept as it was";
        }
        // The good keys are in the new file itself, which opens cleanly.
        Log log2;
        Settings s(log2);
        ASSERT_TRUE(s.open(db));
        EXPECT_EQ(s.size(), good);
        EXPECT_EQ(s.getText("Key0", ""), std::string(200, 'a'));
        EXPECT_TRUE(problems(log2).empty()) << problems(log2).front();
        EXPECT_FALSE(s.movedAside());
        EXPECT_EQ(movedAside(dir.path()).size(), 1u);
    }
}

TEST_F(SettingsStore, SecondUnreadableStoreDoesNotOverwriteTheFirst) {
    const std::string first = randomBytes(4096, 10);
    const std::string second = randomBytes(4096, 11);
    // A name someone else already took stays theirs.
    writeBytes(plus(db, ".corrupt-2"), "not ours");
    // The first pass takes ".corrupt-1". In the second, 1 and 2 are both in use, so the file goes
    // to ".corrupt-3". Between them the new store made in the first pass is overwritten by
    // writeBytes.
    for (const std::string* bytes : {&first, &second}) {
        writeBytes(db, *bytes);
        Log log;
        Settings s(log);
        ASSERT_TRUE(s.open(db));
        EXPECT_EQ(problems(log).size(), 1u);
    }
    EXPECT_TRUE(sameBytes(readBytes(plus(db, ".corrupt-1")), first));
    EXPECT_EQ(readBytes(plus(db, ".corrupt-2")), "not ours");
    EXPECT_TRUE(sameBytes(readBytes(plus(db, ".corrupt-3")), second));
}

TEST(SettingsUnusablePlace, ClearErrorAndMemoryOnlyStore) {
    struct Case {
        const char* name;
        // Prepares the place inside the given folder as well, so it has to run before open.
        std::function<fs::path(const fs::path&)> make; // returns the store path to open
        std::string kept;                              // a file beside it that must stay as it was
    };
    std::vector<Case> cases = {
        {"folder missing", [](const fs::path& d) { return d / "missing" / "progress.db"; }, ""},
        {"parent is a file",
         [](const fs::path& d) {
             writeBytes(d / "file.txt", "keep");
             return d / "file.txt" / "progress.db";
         },
         "file.txt"},
        {"path is a folder",
         [](const fs::path& d) {
             fs::create_directories(d / "progress.db");
             // A file inside makes the folder worth keeping: open must neither remove it nor move
             // it aside to make room.
             writeBytes(d / "progress.db" / "keep.txt", "keep");
             return d / "progress.db";
         },
         "progress.db/keep.txt"},
    };
    // Permission bits do not stop root, so this case only means something for other users.
    if (::geteuid() != 0)
        cases.push_back({"read-only folder",
                         [](const fs::path& d) {
                             fs::create_directories(d / "ro");
                             // Reading and entering the folder stay possible, but without the
                             // write bit no file can be created in it.
                             fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                             return d / "ro" / "progress.db";
                         },
                         ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = c.make(dir.path());
        Log log;
        Settings s(log);
        // Set before the failed open, this value must still be there afterwards.
        s.setInt("Before", 1);
        EXPECT_FALSE(s.open(file));
        EXPECT_FALSE(s.isOpen());
        // The path is not kept after a failure, so file() cannot be taken for a store that exists.
        EXPECT_TRUE(s.file().empty());
        const auto lines = problems(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(log.lines().back().level, LogLevel::Error);
        EXPECT_NE(lines.front().find(file.string()), std::string::npos) << lines.front();
        // A path that cannot be used is not treated as a spoiled store, so nothing is renamed.
        EXPECT_TRUE(movedAside(dir.path()).empty());
        if (!c.kept.empty()) {
            EXPECT_EQ(readBytes(dir.path() / c.kept), "keep");
        }

        // Without a file both kinds of commit must return without running SQL, so this count may
        // not move, while the setters and getters go on working from memory.
        const std::size_t statements = s.statementsExecuted();
        s.setInt("After", 2);
        s.commit();
        s.commitDurable();
        EXPECT_EQ(s.getInt("Before", 0), 1);
        EXPECT_EQ(s.getInt("After", 0), 2);
        EXPECT_EQ(s.transactionsWritten(), 0u);
        EXPECT_EQ(s.statementsExecuted(), statements);
    }
}

} // namespace
