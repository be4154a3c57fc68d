// Which folder may include which: the platform never includes the game, the engine nothing
// above it, and the game's subsystems, like the rooms of app/, reach each other without a cycle. The build links the
// layers one way (CMakeLists.txt); this table is the same order, written down for includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace enginetest_layering {

namespace fs = std::filesystem;

const std::set<std::string> kPlatform = {"platform/engine", "platform/framework", "platform/sdk"};
const std::set<std::string> kGame = {"progress", "missions", "combat", "menus", "ads"};

std::set<std::string> unite(std::initializer_list<std::set<std::string>> parts) {
    std::set<std::string> all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

// Folder -> the folders its files may include. Folders not listed (tests, bench, fuzz) are free.
std::map<std::string, std::set<std::string>> allowedEdges() {
    std::map<std::string, std::set<std::string>> table = {
        {"platform/engine", {"platform/engine"}},
        {"platform/framework", {"platform/engine", "platform/framework"}},
        {"platform/sdk", {"platform/engine", "platform/sdk"}},
        {"link", unite({kPlatform, kGame, {"link"}})},
        {"app", unite({kPlatform, kGame, {"link", "app"}})},
    };
    // Subsystems may use each other, one way only: findCycle below.
    for (const auto& g : kGame) table[g] = unite({kPlatform, kGame});
    return table;
}

// The folder a path relative to the root belongs to: platform/X for the platform, app/X for a
// room of the program (app itself for its top, Program and main), else the top. The engine's
// rooms (platform/engine/scene, physics, store...) and the game's sub-folders (menus/hud...) are
// one layer each with their folder: they may include each other.
std::string folderOf(const fs::path& rel) {
    auto it = rel.begin();
    if (it == rel.end()) return "";
    std::string top = it->string();
    if ((top == "platform" || top == "app") && ++it != rel.end() && std::next(it) != rel.end())
        return top + "/" + it->string();
    return top;
}

// The row of the table a folder is judged by: the rooms of app/ are one layer.
std::string layerOf(const std::string& folder) { return folder.rfind("app/", 0) == 0 ? "app" : folder; }
bool isAppRoom(const std::string& folder) { return layerOf(folder) == "app"; }
bool isSubsystem(const std::string& folder) { return kGame.count(folder) > 0; }

struct Include {
    std::string from, to, where; // folders, and "file:line: text"
};

// Every include between folders of the source tree under root, tried as written from the root
// and from the including file's folder.
std::vector<Include> scanIncludes(const fs::path& root, std::size_t& files) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp")) continue;
        const fs::path rel = entry.path().lexically_relative(root);
        const std::string from = folderOf(rel);
        if (from == "build" || from.rfind("build-", 0) == 0 || from == ".git") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            std::set<std::string> targets;
            for (const fs::path& base : {root, entry.path().parent_path()}) {
                auto r = fs::weakly_canonical(base / m[1].str()).lexically_relative(root);
                if (!r.empty() && *r.begin() != ".." && fs::exists(root / r)) targets.insert(folderOf(r));
            }
            for (const auto& to : targets)
                if (to != from) found.push_back({from, to, rel.string() + ":" + std::to_string(n) + ": " + line});
        }
    }
    return found;
}

std::vector<std::string> forbidden(const std::vector<Include>& includes) {
    const auto table = allowedEdges();
    std::vector<std::string> out;
    for (const auto& i : includes) {
        auto row = table.find(layerOf(i.from));
        if (row != table.end() && !row->second.count(layerOf(i.to)))
            out.push_back(i.from + " -> " + i.to + "  " + i.where);
    }
    return out;
}

// A cycle among the folders `among` accepts (the game's subsystems, the rooms of app/), as
// "a -> b -> a" with the include that makes each step, or empty.
std::string findCycle(const std::vector<Include>& includes, bool (*among)(const std::string&)) {
    std::map<std::string, std::map<std::string, std::string>> graph; // from -> to -> an include
    for (const auto& i : includes)
        if (among(i.from) && among(i.to)) graph[i.from].emplace(i.to, i.where);
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        for (const auto& [to, where] : graph[n]) {
            if (state[to] == 1) {
                auto start = std::find(path.begin(), path.end(), to);
                for (auto it = start; it != path.end(); ++it) {
                    const std::string& next = std::next(it) == path.end() ? to : *std::next(it);
                    cycle += *it + " -> " + next + "  " + graph[*it][next] + "\n";
                }
                return true;
            }
            if (state[to] == 0 && visit(to)) return true;
        }
        path.pop_back();
        state[n] = 2;
        return false;
    };
    for (const auto& [g, tos] : graph)
        if (state[g] == 0 && visit(g)) break;
    return cycle;
}

// Within one folder, the pairs of files (a header and its .cpp as one) that include each other
// both ways, as "a <-> b  include; include", in name order.
std::vector<std::string> twoWayPairs(const fs::path& dir) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::map<std::string, std::map<std::string, std::string>> graph; // from -> to -> an include
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string from = entry.path().stem().string();
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const fs::path target = fs::path(m[1].str());
            const std::string to = target.stem().string();
            if (to != from && fs::exists(dir / target.filename()))
                graph[from].emplace(to, entry.path().filename().string() + ":" + std::to_string(n));
        }
    }
    std::vector<std::string> out;
    for (const auto& [a, tos] : graph)
        for (const auto& [b, where] : tos)
            if (a < b && graph.count(b) && graph[b].count(a))
                out.push_back(a + " <-> " + b + "  " + where + "; " + graph[b][a]);
    return out;
}

std::string lines(const std::vector<std::string>& v) {
    std::string all;
    for (const auto& s : v) all += "\n  " + s;
    return all;
}

TEST(Layering, TheSourceTreeKeepsTheTable) {
    const fs::path root = fs::weakly_canonical(FPS_SOURCE_DIR);
    std::size_t files = 0;
    const auto includes = scanIncludes(root, files);
    EXPECT_GT(files, 200u) << "the scan found too few files under " << root;
    // The scan sees the edges that are there: the game reaches the platform, the link the game.
    auto has = [&](const std::string& from, const std::string& to) {
        return std::any_of(includes.begin(), includes.end(), [&](auto& i) { return i.from == from && i.to == to; });
    };
    EXPECT_TRUE(has("missions", "platform/framework"));
    EXPECT_TRUE(has("link", "missions"));
    EXPECT_TRUE(has("app/play", "app/timeline"));
    const auto bad = forbidden(includes);
    EXPECT_TRUE(bad.empty()) << "includes the layering table does not allow:" << lines(bad);
    const std::string cycle = findCycle(includes, isSubsystem);
    EXPECT_TRUE(cycle.empty()) << "the game's subsystems include each other in a cycle:\n" << cycle;
    const std::string appCycle = findCycle(includes, isAppRoom);
    EXPECT_TRUE(appCycle.empty()) << "rooms of app/ include each other in a cycle:\n" << appCycle;
    const auto pairs = twoWayPairs(root / "platform/framework/soldier");
    EXPECT_TRUE(pairs.empty()) << "files of the soldier room that include each other both ways:" << lines(pairs);
}

// Two soldier files that include each other are named with both includes; a one-way include
// is no pair.
TEST(Layering, TwoFilesIncludingEachOtherAreAPair) {
    const auto pairs = twoWayPairs(fs::path(FPS_SOURCE_DIR) / "tests/engine/data/soldier_pair");
    ASSERT_EQ(pairs.size(), 1u) << lines(pairs);
    EXPECT_EQ(pairs[0], "Brain <-> Roster  Brain.h:1; Roster.h:1");
}

// A small tree with an upward include and a two-subsystem cycle: both are named with the
// includes that make them.
TEST(Layering, AFixtureTreeWithAnUpwardIncludeAndACycleFails) {
    const fs::path root = fs::path(FPS_SOURCE_DIR) / "tests/engine/data/layering";
    std::size_t files = 0;
    const auto includes = scanIncludes(root, files);
    ASSERT_EQ(files, 4u);
    const auto bad = forbidden(includes);
    ASSERT_EQ(bad.size(), 1u) << lines(bad);
    EXPECT_EQ(bad[0], "platform/engine -> menus  platform/engine/Clock.h:2: #include \"menus/Menu.h\"");
    EXPECT_EQ(findCycle(includes, isSubsystem),
              "combat -> missions  combat/Fight.h:2: #include \"missions/Brief.h\"\n"
              "missions -> combat  missions/Brief.h:3: #include \"../combat/Fight.h\"\n");
}

// Rooms of app/ in a loop through a third are named, step by step; the top including its rooms
// and a room including the game are allowed.
TEST(Layering, AFixtureProgramWithRoomsInALoopFails) {
    const fs::path root = fs::path(FPS_SOURCE_DIR) / "tests/engine/data/app_rooms";
    std::size_t files = 0;
    const auto includes = scanIncludes(root, files);
    ASSERT_EQ(files, 5u);
    EXPECT_TRUE(forbidden(includes).empty()) << lines(forbidden(includes));
    EXPECT_EQ(findCycle(includes, isAppRoom),
              "app/play -> app/replay  app/play/Run.h:2: #include \"app/replay/Page.h\"\n"
              "app/replay -> app/timeline  app/replay/Page.h:2: #include \"../timeline/Event.h\"\n"
              "app/timeline -> app/play  app/timeline/Event.h:2: #include \"app/play/Run.h\"\n");
    EXPECT_EQ(findCycle(includes, isSubsystem), "");
}

} // namespace enginetest_layering
