/*
 * Checks an append-only file of lines by comparing its bytes on disk with the counters the writer
 * reports. Lines that do not fit wait in memory and go out in order before a newer one. The cases
 * cover a full disk, a last line without its end, and paths that are not regular files.
 */
#include "platform/engine/store/LineFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary mode leaves the bytes as they are. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using DiskFull = testsupport::FileSizeLimit; // writes past it fail as on a full disk

TEST(LineFile, AFullDiskLeavesOnlyWholeLinesAndTheRestGoesInOnceThereIsSpace) {
    testsupport::TempDir tmp("fps-lines");
    const fs::path file = tmp.path() / "events.jsonl";
    LineFile f;
    std::string why;
    ASSERT_TRUE(f.open(file, false, why)) << why;
    const std::string line(100, 'x'); // 101 bytes with its end
    {
        // Two lines take 202 of the 250 bytes. The third would end at 303, so 48 bytes of it fit
        // and have to be cut off again.
        DiskFull full(250);
        for (int i = 0; i < 5; ++i) f.append(line);
        EXPECT_TRUE(f.failing());
        EXPECT_FALSE(f.error().empty());
        EXPECT_EQ(f.written(), 2u);
        EXPECT_EQ(f.waiting(), 3u);
        EXPECT_EQ(slurp(file), line + "\n" + line + "\n") << "the third line was cut back, not left half";
        EXPECT_FALSE(f.retry());
    }
    // With space again, this append first writes the three waiting lines and then its own: 2 + 3 +
    // 1 = 6.
    EXPECT_TRUE(f.append("last"));
    EXPECT_FALSE(f.failing());
    EXPECT_EQ(f.written(), 6u);
    EXPECT_EQ(f.waiting(), 0u);
    EXPECT_EQ(f.dropped(), 0u);
    std::string want;
    for (int i = 0; i < 5; ++i) want += line + "\n";
    EXPECT_EQ(slurp(file), want + "last\n") << "in their order";
}

TEST(LineFile, ALineAKillCutShortStandsAloneAndABlockGoesInWhole) {
    testsupport::TempDir tmp("fps-lines");
    const fs::path file = tmp.path() / "events.jsonl";
    // The temporary stream closes at the end of this statement, so the half line is on disk before
    // open looks at the file.
    std::ofstream(file) << "{\"whole\":1}\n{\"cut";
    LineFile f;
    std::string why;
    ASSERT_TRUE(f.open(file, false, why)) << why;
    EXPECT_TRUE(f.appendLines("a\nb\n"));
    EXPECT_EQ(slurp(file), "{\"whole\":1}\n{\"cut\na\nb\n");
    // The line end that closes the cut line is not counted.
    EXPECT_EQ(f.written(), 2u);
    LineFile again;
    ASSERT_TRUE(again.open(file, true, why));
    EXPECT_TRUE(again.append("fresh"));
    EXPECT_EQ(slurp(file), "fresh\n") << "truncate starts it empty";
}

TEST(LineFile, WhatIsNotAPlainFileIsRefusedWithoutWritingThroughIt) {
    testsupport::TempDir tmp("fps-lines");
    const fs::path target = tmp.path() / "elsewhere.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, tmp.path() / "link.jsonl");
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here.
    ASSERT_EQ(::mkfifo((tmp.path() / "fifo.jsonl").c_str(), 0644), 0);
    fs::create_directories(tmp.path() / "folder.jsonl");
    for (const char* name : {"link.jsonl", "fifo.jsonl", "folder.jsonl"}) {
        SCOPED_TRACE(name);
        LineFile f;
        std::string why;
        EXPECT_FALSE(f.open(tmp.path() / name, false, why));
        EXPECT_NE(why.find(name), std::string::npos) << why;
        EXPECT_FALSE(f.append("x"));
    }
    EXPECT_EQ(slurp(target), "keep");
}

} // namespace
} // namespace engine
