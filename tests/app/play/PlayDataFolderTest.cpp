// What a data folder can hold that is not what the game left there: files that are not files,
// a store with a damaged page, values out of range, a broken build-settings file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/Program.h"
#include "app/play/Play.h"
#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Calls the game in this process on a data folder of its own, and keeps what it printed for the
// checks. The folder itself is not created here: a test makes it, with whatever contents it needs.
class PlayDataFolder : public ::testing::Test {
protected:
    PlayOptions options(double seconds = 20) {
        PlayOptions o;
        // The macro is joined to the path by the compiler, so it has to be a string literal.
        // Scenes and settings come from the source tree, and only the data folder is temporary.
        o.game.scenesDir = FPS_SOURCE_DIR "/scenes";
        o.game.buildSettings = FPS_SOURCE_DIR "/config/build-settings.json";
        o.game.dataDir = data_;
        o.seconds = seconds;
        return o;
    }
    // Both texts are replaced on each call, so the checks see the latest run alone.
    int run(const PlayOptions& o) {
        std::ostringstream out, err;
        const int rc = play(o, out, err);
        out_ = out.str();
        err_ = err.str();
        return rc;
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data_)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, and two listings can be compared only once
        // sorted.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir tmp_{"fps-datafolder"};
    fs::path data_ = tmp_.path() / "data";
    std::string out_, err_;
};

TEST_F(PlayDataFolder, AFileThatIsNotAPlainFileIsRefusedBeforeThePlayAndNothingIsWrittenThroughIt) {
    const fs::path outside = tmp_.path() / "outside.txt";
    using Make = void (*)(const fs::path& file, const fs::path& outside);
    // The label is both the name of the case and the words the error message must contain, so it
    // has to match the wording of the game. The lambdas capture nothing, which lets them convert
    // to the plain function pointer.
    const std::pair<const char*, Make> kinds[] = {
        {"a named pipe", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"a symbolic link", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o, f); }},
        {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directories(f); }},
        {"a socket",
         [](const fs::path& f, const fs::path&) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             // Copying one byte less than the array holds keeps the zero that ends the path. It is
             // bind that creates the file, and the file stays in the folder after the descriptor
             // is closed.
             std::strncpy(a.sun_path, f.c_str(), sizeof a.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         }},
    };
    for (const char* name : {"game.log", "analytics.jsonl", "progress.db"})
        for (const auto& [what, make] : kinds) {
            SCOPED_TRACE(std::string(name) + " as " + what);
            // Three names with four kinds make twelve cases, each on an empty folder. Removing a
            // symbolic link this way does not touch the file it points to.
            fs::remove_all(data_);
            fs::create_directories(data_);
            std::ofstream(outside) << "keep";
            make(data_ / name, outside);
            // Taken after the odd file is made, so the later comparison fails if the refused run
            // leaves behind a file of its own, such as a lock or a log.
            const auto before = listing();
            EXPECT_EQ(run(options()), 1);
            EXPECT_EQ(out_, "") << "nothing played";
            EXPECT_NE(err_.find((data_ / name).string()), std::string::npos) << err_;
            EXPECT_NE(err_.find(what), std::string::npos) << err_;
            EXPECT_EQ(listing(), before) << "the folder is as it was";
            // For the symbolic link this is the file a write through the link would have changed.
            EXPECT_EQ(slurp(outside), "keep");
        }
}

TEST_F(PlayDataFolder, AFolderReachedThroughALinkIsResolvedOnceAndSaid) {
    fs::create_directories(data_);
    const fs::path link = tmp_.path() / "linked";
    fs::create_symlink(data_, link);
    PlayOptions o = options(1);
    o.game.dataDir = link;
    ASSERT_EQ(run(o), 0) << err_;
    // The temporary folder's own path may go through links too, so the expected text uses the
    // canonical path.
    EXPECT_NE(out_.find("is a link: using \"" + fs::canonical(data_).string() + "\""), std::string::npos) << out_;
    EXPECT_TRUE(fs::is_regular_file(data_ / "progress.db"));
}

// The store's pages as the file holds them, to damage one the way a bad sector would.
struct StorePages {
    // The bytes are a copy taken at construction: the store must be closed and complete by then,
    // and damage() changes the file but not this copy.
    explicit StorePages(const fs::path& f) : file(f), bytes(slurp(f)) {
        // The SQLite header holds the page size at offset 16, high byte first: 0x10 0x00 gives
        // 4096.
        size = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    }
    // A leaf of the settings table that holds `text` and, with `without`, not that one.
    int leafWith(const std::string& text, const std::string& without = {}) const {
        // Pages count from 0 here, so index 0 is SQLite's page 1. The index found is what damage()
        // multiplies by the page size to get the file offset.
        for (std::size_t p = 1; p * size < bytes.size(); ++p) { // page 1 is the schema
            const std::string page = bytes.substr(p * size, size);
            if (page[0] != 0x0A) continue; // a leaf of an index-ordered table
            if (page.find(text) != std::string::npos && (without.empty() || page.find(without) == std::string::npos))
                return static_cast<int>(p);
        }
        // No such leaf. The caller must check for this before it passes the number on to damage().
        return -1;
    }
    void damage(int page) {
        // Opening for both reading and writing keeps the contents, while writing alone would empty
        // the file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(page) * size);
        // These eight bytes cover the header of a leaf page, including the type byte at its start.
        // 0xFF is not a page type SQLite knows, so the page can't be read as part of a table.
        f.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }
    fs::path file;
    std::string bytes;
    std::size_t size = 0;
};

TEST_F(PlayDataFolder, ADamagedStoreGivesUpOnlyWhatIsOnItsDamagedPage) {
    for (const bool damageCash : {false, true}) {
        SCOPED_TRACE(damageCash ? "the page with the cash" : "a page of other rows");
        fs::remove_all(data_);
        fs::create_directories(data_);
        {
            // The block ends before the file is touched, so the store is closed by then.
            engine::Log log;
            engine::Settings s(log);
            ASSERT_TRUE(s.open(data_ / "progress.db"));
            s.setInt("TotalEarning", 11000);
            s.setInt("UnlockedLevel", 4);
            // Thousands of rows spread the table over many pages, so one damaged page takes just a
            // small part of them.
            for (int i = 0; i < 3000; ++i) s.setText(fmt::format("note{:04}", i), "an unimportant row of the store");
            s.commit();
        }
        // SQLite would prefer a page copy in the write-ahead log to the one in the main file,
        // which could hide the damage. Removing a file that isn't there is no error.
        fs::remove(data_ / "progress.db-wal");
        fs::remove(data_ / "progress.db-shm");
        StorePages pages(data_ / "progress.db");
        // The text note15 finds a leaf with rows from note1500 to note1599. A leaf that also holds
        // the cash is passed over, because that case expects the cash to survive.
        const int page = damageCash ? pages.leafWith("TotalEarning") : pages.leafWith("note15", "TotalEarning");
        ASSERT_GT(page, 0);
        pages.damage(page);

        ASSERT_EQ(run(options(1)), 0) << err_;
        engine::Log log;
        engine::Settings s(log);
        ASSERT_TRUE(s.open(data_ / "progress.db"));
        if (damageCash) {
            EXPECT_NE(out_.find("lost: TotalEarning"), std::string::npos) << out_;
        } else {
            EXPECT_EQ(s.getInt("TotalEarning", 0), 11000);
            EXPECT_EQ(s.getInt("UnlockedLevel", 1), 4);
            EXPECT_NE(out_.find("progress: cash 11000, Subway levels unlocked 4"), std::string::npos) << out_;
            // One leaf out of 3000 rows is lost, so the bound leaves ample room however many rows
            // fit on a page.
            EXPECT_GT(s.size(), 2000u) << "the rows on sound pages are kept";
        }
        bool keptAside = false;
        for (const auto& e : fs::directory_iterator(data_))
            keptAside |= e.path().filename().string().starts_with("progress.db.corrupt-");
        // The damaged file must be kept under a new name. What follows the prefix is left open.
        EXPECT_TRUE(keptAside);
    }
}

TEST_F(PlayDataFolder, StoredValuesOutOfRangeAreCorrectedSaidAndStored) {
    fs::create_directories(data_);
    {
        engine::Log log;
        engine::Settings s(log);
        ASSERT_TRUE(s.open(data_ / "progress.db"));
        // One value is below its range, one above it and one is a fraction. They should become 0,
        // 11 and 4, so 3.7 is rounded, not cut to 3.
        s.setInt("TotalEarning", -500);
        s.setInt("UnlockedLevel", 1000000);
        s.setFloat("CityUnlockedlevel", 3.7f);
        s.commit();
    }
    ASSERT_EQ(run(options(1)), 0) << err_;
    EXPECT_NE(out_.find("progress: cash 0, Subway levels unlocked 11, Urban City levels unlocked 4"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find("stored TotalEarning was -500"), std::string::npos) << out_;
    engine::Log log;
    engine::Settings s(log);
    ASSERT_TRUE(s.open(data_ / "progress.db"));
    // The fallback of -1 is none of the expected values, so a missing key fails the check as well.
    EXPECT_EQ(s.getInt("TotalEarning", -1), 0);
    EXPECT_EQ(s.getInt("UnlockedLevel", -1), 11);
    EXPECT_EQ(s.getInt("CityUnlockedlevel", -1), 4);
}

TEST_F(PlayDataFolder, ABrokenBuildSettingsFileStopsTheGameWithWhereItIsBroken) {
    const fs::path settings = tmp_.path() / "build-settings.json";
    // The doubled comma is on the third line of the text, which is the line the message must name.
    std::ofstream(settings) << "{\n  \"mediation\": {\n    \"sdkKey\": \"secret-key\",,\n  }\n}\n";
    const std::vector<std::string> args = {"fpsgame",          "play",
                                           "--data-dir",       data_.string(),
                                           "--build-settings", settings.string(),
                                           "--scenes",         FPS_SOURCE_DIR "/scenes"};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the program
    // returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // This goes through the program's entry function, which is handed no streams, so the process's
    // own output is captured instead.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int rc = runProgram(static_cast<int>(argv.size()), argv.data());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find(settings.string() + ": line 3, column"), std::string::npos) << err;
    // The key stands on the very line that is reported, so a message that quoted the line would
    // give it away.
    EXPECT_EQ(err.find("secret-key"), std::string::npos) << "the key is never shown";
    EXPECT_EQ(out, "");
}

} // namespace
} // namespace app
