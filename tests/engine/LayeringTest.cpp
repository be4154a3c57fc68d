// platform/ never includes a game header: the game depends on the platform, not the reverse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace enginetest_layering {

namespace fs = std::filesystem;

const fs::path kRoot = fs::weakly_canonical(FPS_SOURCE_DIR);
const std::vector<std::string> kGameDirs = {"progress", "missions", "combat", "menus", "ads", "app"};

// The top folder of the source tree an include lands in, tried as written from the root and
// from the including file's folder.
std::vector<std::string> landsIn(const fs::path& includer, const std::string& target) {
    std::vector<std::string> tops;
    for (const fs::path& base : {kRoot, includer.parent_path()}) {
        fs::path p = fs::weakly_canonical(base / target);
        auto rel = p.lexically_relative(kRoot);
        if (!rel.empty() && *rel.begin() != "..") tops.push_back(rel.begin()->string());
    }
    return tops;
}

TEST(Layering, NoFileUnderPlatformIncludesAGameHeader) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::size_t files = 0;
    std::vector<std::string> offences;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "platform")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp")) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            for (const auto& top : landsIn(entry.path(), m[1].str()))
                if (std::find(kGameDirs.begin(), kGameDirs.end(), top) != kGameDirs.end())
                    offences.push_back(entry.path().lexically_relative(kRoot).string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    EXPECT_GT(files, 20u) << "the scan found too few files under " << (kRoot / "platform");
    std::string all;
    for (auto& o : offences) all += "\n  " + o;
    EXPECT_TRUE(offences.empty()) << "game headers included from platform/:" << all;
}

} // namespace enginetest_layering
