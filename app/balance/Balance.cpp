/*
 * Plays many game cases in parallel child processes and gathers the results into one ordered CSV
 * table and, if asked, an HTML report. The options become a Plan whose row numbers map to cases.
 * The parent keeps at most one case in flight per worker, sending it as a text line and waiting
 * with poll for one JSON line back. Results are tallied per row, and rows leave in plan order
 * whatever order the answers come in. A single case skips the workers and is played in this
 * process, while the merge rebuilds the table from CSV text alone.
 */
#include "app/balance/Balance.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/game/Game.h"
#include "app/replay/ReplayPage.h"
#include "app/timeline/Timeline.h"
#include "app/timeline/TraceWriter.h"
#include "platform/engine/World.h"

// Handed to posix_spawn, so the workers run with the parent's environment.
extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 10;  // levels of each campaign
constexpr int kAttempts = 2; // a case whose worker dies is tried once more

// Which cases a run makes: rows are levels, then guns, then the sweep's combinations (the
// first setting outermost); each row is run over seeds 1..runs.
struct Plan {
    // Campaign name and level number, in the order the rows follow.
    std::vector<std::pair<std::string, int>> levels;
    std::vector<std::string> guns;
    std::vector<BalanceSet> sets;
    // Seeds per row; they are not part of the row number, so a row's cases differ only in their
    // seed.
    long long runs = 1;
    // Half open: firstRow is included, endRow is not. The numbers count in the whole run, not from
    // the shard's start, so at() gives the same case for a row in any shard.
    long long firstRow = 0, endRow = 0; // this shard's rows

    // Counts the whole table without regard to the shard: 10 levels, 3 guns and two settings of 2
    // and 3 values make 10 * 3 * 2 * 3 = 180 rows.
    long long rows() const {
        long long n = static_cast<long long>(levels.size() * guns.size());
        for (const auto& s : sets) n *= static_cast<long long>(s.values.size());
        return n;
    }
    // Reads the row number as mixed-radix digits, the last setting being the fastest digit, then
    // the earlier settings, the gun and the level. With 4 guns and settings of 2 and 3 values, row
    // 17 gives 17 % 3 = 2 for the second setting, 5 % 2 = 1 for the first, then 2 % 4 = gun 2 and
    // 2 / 4 = level entry 0. Nothing is stored per case, so any row can be made again later, as
    // finish() in balance() does for its CSV line.
    BalanceCase at(long long row, long long seed) const {
        BalanceCase c;
        long long r = row;
        c.values.resize(sets.size());
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // and the loop is skipped when there are no settings.
        for (std::size_t k = sets.size(); k-- > 0;) {
            const auto n = static_cast<long long>(sets[k].values.size());
            c.values[k] = sets[k].values[static_cast<std::size_t>(r % n)];
            r /= n;
        }
        const auto g = static_cast<long long>(guns.size());
        c.gun = guns[static_cast<std::size_t>(r % g)];
        std::tie(c.campaign, c.level) = levels[static_cast<std::size_t>(r / g)];
        c.seed = static_cast<std::uint64_t>(seed);
        return c;
    }
    std::vector<std::string> setNames() const {
        std::vector<std::string> n;
        for (const auto& s : sets) n.push_back(s.name());
        return n;
    }
};

// Accepts only text that is a number from end to end: "3x", " 3", "+3" and the empty string all
// fail, as does a number too large for long long. A minus sign passes, so callers check the range
// themselves.
bool parseWhole(std::string_view s, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Appends to `levels` and leaves it alone on failure. A campaign name gives its levels 1 to
// kLevels, and "all" puts subway before city, the same campaign order the merge sorts by.
bool parseLevels(const std::string& text, std::vector<std::pair<std::string, int>>& levels, std::string& why) {
    auto campaign = [&](const std::string& name) {
        for (int l = 1; l <= kLevels; ++l) levels.emplace_back(name, l);
    };
    if (text == "subway" || text == "city") return campaign(text), true;
    if (text == "all") return campaign("subway"), campaign("city"), true;
    const auto colon = text.find(':');
    long long level = 0;
    // The order of the tests matters: without a colon the first one ends the chain, so the substr
    // calls never see npos. An empty scene name is how an unknown campaign shows itself.
    if (colon == std::string::npos || balanceScene(text.substr(0, colon)).empty() ||
        !parseWhole(std::string_view(text).substr(colon + 1), level) || level < 1 || level > kLevels) {
        why = fmt::format("--levels \"{}\": write subway, city, all, or CAMPAIGN:LEVEL (as subway:3, level 1 to {})",
                          text, kLevels);
        return false;
    }
    levels.emplace_back(text.substr(0, colon), static_cast<int>(level));
    return true;
}

// The reason names no option, because both --guns and --case use this check and put their own name
// in front.
bool checkGun(const std::string& g, std::string& why) {
    if (std::find(balanceGuns().begin(), balanceGuns().end(), g) != balanceGuns().end()) return true;
    why = fmt::format("no gun \"{}\" (one of {})", g, fmt::join(balanceGuns(), ", "));
    return false;
}

// Turns the options into a plan or refuses them with a reason. The shard comes last since its
// bounds are computed from the row count, which needs the levels, guns and settings in place.
bool makePlan(const BalanceOptions& o, Plan& plan, std::string& why) {
    if (!parseLevels(o.levels, plan.levels, why)) return false;
    plan.guns = o.guns.empty() ? balanceGuns() : o.guns;
    for (const auto& g : plan.guns)
        if (!checkGun(g, why)) return why = "--guns: " + why, false;
    // Settings keep the order they were given in, which fixes the column order and which of them
    // varies slowest. Two with the same PATH.Component.field are refused, even if their values
    // differ.
    for (const auto& text : o.sets) {
        BalanceSet s;
        if (!parseBalanceSet(text, s, why)) return false;
        for (const auto& other : plan.sets)
            if (other.name() == s.name()) return why = fmt::format("--set {}: given twice", s.name()), false;
        plan.sets.push_back(std::move(s));
    }
    if (o.runs < 1) return why = "--runs must be at least 1", false;
    plan.runs = o.runs;
    plan.endRow = plan.rows();
    if (!o.shard.empty()) {
        const auto slash = o.shard.find('/');
        long long k = 0, n = 0;
        if (slash == std::string::npos || !parseWhole(std::string_view(o.shard).substr(0, slash), k) ||
            !parseWhole(std::string_view(o.shard).substr(slash + 1), n) || n < 1 || k < 1 || k > n) {
            why = fmt::format("--shard \"{}\": write K/N, K from 1 to N (as 2/3)", o.shard);
            return false;
        }
        // Contiguous parts of the rows, as even as they can be.
        const long long rows = plan.rows();
        // Multiplying before dividing makes each shard's end the next one's start, so no row is
        // lost or doubled. 10 rows in 3 shards give 0-3, 3-6 and 6-10, ends excluded. With more
        // shards than rows some are empty.
        plan.firstRow = rows * (k - 1) / n;
        plan.endRow = rows * k / n;
    }
    return true;
}

// The parent's view of one child process. An empty `busy` means the worker is idle; otherwise
// `row` says which tally its answer belongs to. `buffer` holds output that has not yet reached a
// newline.
struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1; // its input, its output
    std::string buffer;
    std::optional<BalanceCase> busy;
    long long row = -1;
    int attempts = 0; // of the case it runs
};

// The line balanceWorker() reads back: campaign, level, gun, seed, then one value per setting in
// plan order. Blanks separate the words, so no name may contain one. fmt writes a double in the
// shortest form that reads back as the same number, so the worker plays the value the CSV row
// shows.
std::string caseLine(const BalanceCase& c) {
    std::string line = fmt::format("{} {} {} {}", c.campaign, c.level, c.gun, c.seed);
    for (double v : c.values) line += fmt::format(" {}", v);
    return line + "\n";
}

// Starts this program again as a worker, with its stdin and stdout on two pipes and its stderr
// shared with the parent. On failure every descriptor opened here is closed again and pid is -1,
// so stopWorker() has nothing to wait for.
bool spawnWorker(const BalanceOptions& o, Worker& w, std::string& why) {
    int in[2], out[2];
    // Close-on-exec keeps the pipes of one worker out of those started after it. Otherwise a later
    // worker would hold an earlier one's input open, that one would never see its end, and
    // stopWorker() would wait forever. The dup2 copies on 0 and 1 do not carry the flag and
    // survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string program = o.program.string();
    std::vector<std::string> args = {program, "balance", "--worker", "--scenes", o.scenesDir.string()};
    if (!o.buildSettings.empty()) args.insert(args.end(), {"--build-settings", o.buildSettings.string()});
    // The settings go over as the original texts in the same order, so the worker parses them into
    // the same list and the values of a case line match by position.
    for (const auto& s : o.sets) args.insert(args.end(), {"--set", s});
    args.insert(args.end(), {"--sdk-profile", std::string(sdk::profileName(o.sdkProfile))});
    std::vector<char*> argv;
    // The pointers reach into the strings of `args`, so that vector must not change from here
    // until the spawn has returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&w.pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The child's ends must be closed here. If the parent kept out[1], the read on out[0] would
    // never report the end of output and a worker's death would go unseen.
    close(in[0]);
    close(out[1]);
    // posix_spawn returns the error number itself, which is why strerror gets rc and not errno.
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        w.pid = -1;
        why = fmt::format("cannot start a worker \"{}\": {}", program, std::strerror(rc));
        return false;
    }
    w.to = in[1];
    w.from = out[0];
    // A dead predecessor may have left half a line in this slot; it must not be joined to the new
    // worker's first answer.
    w.buffer.clear();
    return true;
}

// Closes its pipes and waits for it; what ended it.
std::string stopWorker(Worker& w) {
    // Closing the input comes before the wait because it is what ends a living worker: its getline
    // fails, its loop stops and it exits. The wait blocks until then. Calling this on a worker
    // already stopped does nothing, as its descriptors and pid are -1.
    if (w.to >= 0) close(w.to);
    if (w.from >= 0) close(w.from);
    w.to = w.from = -1;
    std::string how = "it stopped";
    if (w.pid > 0) {
        int status = 0;
        if (waitpid(w.pid, &status, 0) == w.pid) {
            if (WIFSIGNALED(status)) how = fmt::format("it was killed by signal {}", WTERMSIG(status));
            else if (WIFEXITED(status)) how = fmt::format("it exited with {}", WEXITSTATUS(status));
        }
    }
    w.pid = -1;
    return how;
}

// Writes the whole line, going on after a partial write or an interrupting signal. False means the
// pipe no longer takes data.
bool send(Worker& w, const BalanceCase& c) {
    const std::string line = caseLine(c);
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t n = write(w.to, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool parseResult(const std::string& line, BalanceResult& r) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object and so fails the next test. Only `status` is required; the other fields fall back to
    // zero or empty.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("status") || !j["status"].is_string()) return false;
    r.status = j["status"];
    r.why = j.value("why", "");
    r.seconds = j.value("seconds", 0.0);
    r.deaths = j.value("deaths", 0);
    r.damageTaken = j.value("damageTaken", 0.0);
    r.kills = j.value("kills", 0);
    r.shots = j.value("shots", 0);
    r.hits = j.value("hits", 0);
    return true;
}

void progressBar(std::ostream& err, long long done, long long total) {
    constexpr long long kWidth = 40;
    // Whole cells only: 25 of 200 runs fill 40 * 25 / 200 = 5 of the 40. An empty shard has a
    // total of 0 and shows a full bar instead of dividing by zero.
    const long long filled = total ? kWidth * done / total : kWidth;
    err << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << fmt::format("] {}/{} runs", done, total)
        << std::flush;
}

// The processors this process may run on (taskset and containers limit them).
int processors() {
    // The affinity mask comes first; the hardware count serves only when the mask cannot be read.
    // That count may be 0 when unknown, hence the floor of 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The sweep's first combination of values must make scenes that load.
bool checkSets(const BalanceOptions& o, const Plan& plan, std::string& why) {
    if (plan.sets.empty()) return true;
    BalanceScenes scenes(o.scenesDir, plan.sets);
    std::vector<std::string> seen;
    for (const auto& [campaign, level] : plan.levels) {
        // Each campaign is tried once, however many of its levels are in the plan.
        if (std::find(seen.begin(), seen.end(), campaign) != seen.end()) continue;
        seen.push_back(campaign);
        // Row 0 is used even in a later shard, so all shards of a run test the same combination.
        // Only the campaign is replaced.
        BalanceCase c = plan.at(0, 1);
        c.campaign = campaign;
        fs::path dir;
        if (!scenes.folderFor(c, dir, why)) return false;
        GameOptions g;
        g.scenesDir = dir;
        Game game(g);
        if (!game.world().scenes().has(balanceScene(campaign))) return why = "the scenes have no such level", false;
        const engine::SceneRead read = game.world().scenes().readScene(balanceScene(campaign));
        if (!read.errors.empty()) {
            why = fmt::format("--set: the scene does not load with the values: {}", read.errors.front().text());
            return false;
        }
    }
    return true;
}

// Plays one case in this process, without a worker, and prints a table of one row. Returns 2 for a
// refused choice and 1 when the run or one of its files failed; the row is printed in the second
// case too.
int oneCase(const BalanceOptions& o, const Plan& plan, std::ostream& out, std::ostream& err) {
    auto refuse = [&](const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return 2;
    };
    // CAMPAIGN:LEVEL:GUN:SEED
    std::vector<std::string> parts;
    // Splitting goes on to a fifth part so that text with too much in it, such as city:7:UMP:3:9,
    // is seen to have 5 parts and refused, not cut down to 4.
    for (std::stringstream s(o.oneCase); parts.size() < 5;) {
        std::string p;
        if (!std::getline(s, p, ':')) break;
        parts.push_back(p);
    }
    long long level = 0, seed = 0;
    if (parts.size() != 4 || balanceScene(parts[0]).empty() || !parseWhole(parts[1], level) || level < 1 ||
        level > kLevels || !parseWhole(parts[3], seed) || seed < 1)
        return refuse(fmt::format("--case \"{}\": write CAMPAIGN:LEVEL:GUN:SEED (as city:7:UMP:3)", o.oneCase));
    std::string why;
    if (!checkGun(parts[2], why)) return refuse("--case: " + why);
    BalanceCase c{parts[0], static_cast<int>(level), parts[2], static_cast<std::uint64_t>(seed), {}};
    for (const auto& s : plan.sets) {
        // A single case has no sweep, so a setting with several values would leave open which one
        // to play.
        if (s.values.size() != 1) return refuse(fmt::format("--case: --set {} takes one value here", s.name()));
        c.values.push_back(s.values[0]);
    }
    if (!checkSets(o, plan, why)) return refuse(why);
    TraceWriter trace;
    // The events go to a ".part" file that takes the real name only after the run, so a run that
    // is cut short leaves no trace under the requested name.
    const fs::path traceAside = o.trace.empty() ? fs::path() : fs::path(o.trace.string() + ".part");
    if (!o.trace.empty() && !trace.open(traceAside, why)) return refuse(why);
    BalanceScenes scenes(o.scenesDir, plan.sets);
    fs::path dir;
    if (!scenes.folderFor(c, dir, why)) return refuse(why);
    std::optional<ReplayPage> page;
    std::optional<Game> library; // the page's maps come from the scenes as the run had them
    if (!o.replay.empty()) {
        GameOptions g;
        g.scenesDir = dir;
        library.emplace(g);
        page.emplace(library->world().scenes());
    }
    const BalanceResult r = runBalanceCase(
        c, dir, o.buildSettings,
        [&](const PlayEvent& e) {
            // One callback feeds both outputs, so the trace and the replay page get the same
            // events in the same order.
            if (!o.trace.empty()) trace.write(e);
            if (page) page->add(e);
        },
        BalanceEntry::Direct, o.sdkProfile);
    trace.endFrame();
    BalanceTally t;
    t.add(r);
    out << balanceCsvHeader(plan.setNames()) << balanceCsvLine(c, plan.sets, t) << std::flush;
    int rc = 0;
    if (r.status == "failed") {
        err << "fpsgame: the run could not be played: " << r.why << '\n';
        rc = 1;
    }
    if (!o.trace.empty()) {
        std::error_code ec;
        // Closing comes before the rename, and a failed close skips it: an incomplete trace keeps
        // its ".part" name.
        if (!trace.close()) rc = 1, err << "fpsgame: the trace could not be written in full\n";
        else if (fs::rename(traceAside, o.trace, ec); ec)
            rc = 1, err << fmt::format("fpsgame: cannot write the trace \"{}\": {}\n", o.trace.string(), ec.message());
    }
    if (page) {
        if (!writeWhole(o.replay, page->html(), why)) rc = 1, err << "fpsgame: " << why << '\n';
    }
    return rc;
}

} // namespace

// Splits at the first "=" and then at the last two dots of the name, so PATH may contain dots
// itself: "a.b.Comp.field=1" has path "a.b", component "Comp" and field "field". `set` may be
// partly filled when this returns false.
bool parseBalanceSet(const std::string& text, BalanceSet& set, std::string& why) {
    const auto eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const auto fieldDot = name.rfind('.');
    // A dot at position 0 is handled apart because fieldDot - 1 would wrap around and make rfind
    // search the whole name.
    const auto compDot =
        fieldDot == std::string::npos || fieldDot == 0 ? std::string::npos : name.rfind('.', fieldDot - 1);
    auto bad = [&](const std::string& what) {
        why = fmt::format("--set \"{}\": {}; write PATH.Component.field=V1,V2,... (as SoldierRifle.CharacterDamage."
                          "hitPoints=80,100)",
                          text, what);
        return false;
    };
    // The name heads a CSV column.
    if (name.find_first_of(",\"\n") != std::string::npos) return bad("a comma or quote in the name");
    if (eq == std::string::npos || compDot == std::string::npos || compDot == 0 || fieldDot == name.size() - 1 ||
        fieldDot == compDot + 1)
        return bad("no PATH.Component.field= before the values");
    set.path = name.substr(0, compDot);
    set.component = name.substr(compDot + 1, fieldDot - compDot - 1);
    set.field = name.substr(fieldDot + 1);
    set.values.clear();
    std::stringstream values(text.substr(eq + 1));
    for (std::string v; std::getline(values, v, ',');) {
        double d = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        // Infinity and NaN can be parsed as doubles but are refused; NaN would also break the
        // ordering that the sort below relies on.
        if (v.empty() || ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d))
            return bad(fmt::format("\"{}\" is not a number", v));
        set.values.push_back(d);
    }
    if (set.values.empty()) return bad("no values");
    // "100,80,80" becomes 80, 100. Ascending values give the same row order however they were
    // typed, and it is the order of the merge's keys; a repeated value would otherwise make two
    // equal rows.
    std::sort(set.values.begin(), set.values.end());
    set.values.erase(std::unique(set.values.begin(), set.values.end()), set.values.end());
    return true;
}

bool writeWhole(const fs::path& file, const std::string& text, std::string& why) {
    // The temporary file lies in the same directory, so the rename stays within one file system
    // and replaces the target in one step. The process id keeps two programs writing the same
    // target apart: process 4312 writes table.csv through .table.csv.4312.part.
    const fs::path aside = file.parent_path() / ("." + file.filename().string() + fmt::format(".{}.part", getpid()));
    {
        std::ofstream f(aside, std::ios::binary | std::ios::trunc);
        f << text;
        // Closed before the test, because buffered text may fail to reach the disk only when it is
        // flushed here.
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(aside, ec);
            why = fmt::format("cannot write \"{}\": {}", file.string(), std::strerror(errno));
            return false;
        }
    }
    std::error_code ec;
    fs::rename(aside, file, ec);
    if (ec) {
        fs::remove(aside, ec);
        why = fmt::format("cannot write \"{}\": {}", file.string(), ec.message());
        return false;
    }
    return true;
}

// Refusals come first, then the workers, then a loop that reads answers and hands out cases until
// every run is counted, then the files. Rows go to `out` as they complete, and `csv` collects the
// same text for the CSV file and the report.
int balance(const BalanceOptions& o, std::ostream& out, std::ostream& err) {
    auto say = [&](int rc, const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return rc;
    };
    Plan plan;
    std::string why;
    if (!makePlan(o, plan, why)) return say(2, why);
    if (!o.oneCase.empty()) return oneCase(o, plan, out, err);
    if (!o.replay.empty() || !o.trace.empty()) return say(2, "--replay and --trace go with --case");

    const long long rows = plan.endRow - plan.firstRow;
    // No more workers than runs, yet at least one, so that an empty shard still passes through the
    // same code and writes just the header.
    const int jobs = static_cast<int>(
        std::max<long long>(1, std::min<long long>(o.jobs > 0 ? o.jobs : processors(), rows * plan.runs)));
    // What fits in a day at the fastest a run can go, before anything is started or allocated.
    const double perRun = static_cast<double>(std::max<long long>(rows, 1)) * kFastestRunSeconds / jobs;
    // Example: 10 rows on 4 workers need at least 10 * 0.01 / 4 = 0.025 s per seed, so about
    // 3,456,000 seeds fit in a day. The comparison below is made in doubles, and `bound` is only
    // for the message.
    const long long bound = static_cast<long long>(kDaySeconds / perRun);
    if (static_cast<double>(plan.runs) > kDaySeconds / perRun)
        return say(2,
                   fmt::format("--runs {}: {} rows of {} runs cannot finish in a day with {} worker{}; at most {} "
                               "runs each (a run takes at least {} s)",
                               plan.runs, rows, plan.runs, jobs, jobs == 1 ? "" : "s", bound, kFastestRunSeconds));
    if (!checkSets(o, plan, why)) return say(2, why);
    for (const fs::path& f : {o.report, o.csv})
        if (!f.empty()) {
            // The directory is tested, not the file, since writeWhole() creates and renames a file
            // there. Testing now spares a long run that could not save its result.
            const fs::path dir = f.parent_path().empty() ? fs::path(".") : f.parent_path();
            if (access(dir.c_str(), W_OK) != 0)
                return say(2, fmt::format("cannot write \"{}\": {}", f.string(), std::strerror(errno)));
        }

    std::signal(SIGPIPE, SIG_IGN); // a worker that died is reported, not fatal to the parent
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    auto stopAll = [&] {
        for (auto& w : workers) stopWorker(w);
    };
    for (auto& w : workers)
        if (!spawnWorker(o, w, why)) {
            stopAll();
            return say(1, why);
        }

    const long long total = rows * plan.runs;
    const bool bar = isatty(STDERR_FILENO) == 1;
    std::string csv = balanceCsvHeader(plan.setNames());
    out << csv << std::flush;
    // Rows in flight: their tallies and how many of their runs are in.
    std::map<long long, BalanceTally> tallies;
    // nextRow and nextSeed name the next case to hand out, `written` is the first row not yet
    // printed, and `done` counts finished runs, failed ones included. written <= nextRow holds
    // throughout.
    long long nextRow = plan.firstRow, nextSeed = 1, written = plan.firstRow, done = 0;
    std::deque<std::pair<BalanceCase, long long>> retries;
    // Gives the worker its next case: a retry first, then the next seed of the current row, then
    // nothing, which leaves it idle. A retry starts at 1 and the increment below makes it attempt
    // 2; a new case goes from 0 to 1.
    auto take = [&](Worker& w) {
        if (!retries.empty()) {
            w.busy = retries.front().first;
            w.row = retries.front().second;
            w.attempts = 1;
            retries.pop_front();
        } else if (nextRow < plan.endRow) {
            w.busy = plan.at(nextRow, nextSeed);
            w.row = nextRow;
            w.attempts = 0;
            if (++nextSeed > plan.runs) nextSeed = 1, ++nextRow;
        } else {
            w.busy.reset();
            return;
        }
        ++w.attempts;
        // A worker that cannot be written to has died: its output closes and it is replaced.
        (void)send(w, *w.busy);
    };
    // Called once for each run, whether played or given up. If row 1 is complete before row 0 its
    // tally waits in the map; the run that completes row 0 then releases both, which keeps the
    // output the same for any number of workers.
    auto finish = [&](long long row, const BalanceResult& r) {
        tallies[row].add(r);
        ++done;
        // Rows are written in order, each once all its runs are in.
        while (written < plan.endRow) {
            auto it = tallies.find(written);
            if (it == tallies.end() || it->second.runs < plan.runs) break;
            // Any seed will do here, since the line describes the row and the results come from
            // the tally.
            const std::string line = balanceCsvLine(plan.at(written, 1), plan.sets, it->second);
            csv += line;
            out << line << std::flush;
            tallies.erase(it);
            ++written;
        }
        if (bar) progressBar(err, done, total);
    };
    for (auto& w : workers) take(w);
    if (bar) progressBar(err, done, total);
    int rc = 0;
    while (done < total) {
        std::vector<pollfd> fds;
        // Rebuilt on each pass because a replaced worker has new descriptors. Entry k must stay
        // the entry of workers[k], as the loop below uses one index for both.
        for (auto& w : workers) fds.push_back(pollfd{w.from, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            rc = say(1, fmt::format("waiting for the workers: {}", std::strerror(errno)));
            break;
        }
        bool broken = false;
        for (std::size_t k = 0; k < workers.size() && !broken; ++k) {
            Worker& w = workers[k];
            if (w.from < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(w.from, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 is the end of output. Answers written before a worker died are read
            // first, so a finished case is counted and only the one it still owed is lost.
            if (n <= 0) {
                // It died: a new one takes its place, and its case is tried once more.
                const std::string how = stopWorker(w);
                // Copied out before the slot is used again: spawnWorker() and take() below
                // overwrite it for the replacement.
                std::optional<BalanceCase> lost = w.busy;
                const long long row = w.row;
                const int attempts = w.attempts;
                w.busy.reset();
                // Put at the front, so the replacement started below takes this very case at once.
                // On the second loss the case is counted as failed, without which `done` would
                // never reach `total`.
                if (lost && attempts < kAttempts) retries.emplace_front(*lost, row);
                else if (lost) {
                    BalanceResult failed;
                    failed.status = "failed";
                    failed.why = how;
                    if (bar) err << '\n';
                    err << fmt::format("fpsgame: {} level {} with {} (seed {}) failed: its worker stopped twice; {}\n",
                                       lost->campaign, lost->level, lost->gun, lost->seed, how);
                    finish(row, failed);
                }
                // When that failure was the last run outstanding, no replacement is needed.
                if (done >= total) break;
                if (!spawnWorker(o, w, why)) {
                    rc = say(1, why);
                    broken = true;
                    break;
                }
                take(w);
                continue;
            }
            w.buffer.append(chunk, static_cast<std::size_t>(n));
            // A read may end in the middle of a line or bring more than one. Only whole lines are
            // taken, and the rest stays in the buffer for the next read.
            for (auto nl = w.buffer.find('\n'); nl != std::string::npos; nl = w.buffer.find('\n')) {
                const std::string line = w.buffer.substr(0, nl);
                w.buffer.erase(0, nl + 1);
                BalanceResult r;
                // An answer that cannot be read counts as a failed run and is not tried again,
                // since the worker itself is still alive and gets the next case.
                if (!w.busy || !parseResult(line, r)) {
                    r = BalanceResult{};
                    r.status = "failed";
                    r.why = fmt::format("the worker answered \"{}\"", line);
                }
                if (w.busy) finish(w.row, r);
                take(w);
            }
        }
        if (broken) break;
    }
    stopAll();
    if (bar) err << '\r' << std::string(60, ' ') << '\r' << std::flush;
    // After a broken run neither the CSV file nor the report is written; the rows already sent to
    // `out` stand, and the message tells how many there are.
    if (rc != 0) return say(rc, fmt::format("stopped with {} of {} rows written", written - plan.firstRow, rows));
    if (!o.csv.empty() && !writeWhole(o.csv, csv, why)) rc = say(1, why);
    if (!o.report.empty()) {
        std::string html;
        // The report is made from the CSV text and not from the tallies, so balanceMerge() can
        // make it by the same call from merged rows.
        if (!balanceHtml(csv, html, why) || !writeWhole(o.report, html, why)) rc = say(1, why);
    }
    return rc;
}

// Reads all parts before it prints anything, so a refused part leaves `out` empty. Rows are copied
// as text and only their leading cells are parsed, to sort them and find duplicates.
int balanceMerge(const std::vector<fs::path>& parts, const fs::path& report, const fs::path& csvFile, std::ostream& out,
                 std::ostream& err) {
    auto refuse = [&](const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return 2;
    };
    if (parts.empty()) return refuse("merge: name the shards' CSV files");
    std::string header;
    std::vector<std::string> setNames;
    // Rows in the whole run's order: campaign, level, gun in the shop's order, then the values.
    struct Key {
        // Compared in this order by the defaulted operator, as numbers: level 2 comes before level
        // 10, which sorting the text would reverse.
        int campaign, level, gun;
        std::vector<double> values;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, std::string> rows;
    for (const auto& part : parts) {
        std::ifstream in(part, std::ios::binary);
        if (!in) return refuse(fmt::format("merge: cannot read \"{}\": {}", part.string(), std::strerror(errno)));
        std::string first;
        if (!std::getline(in, first) || first.rfind("campaign,level,gun,", 0) != 0)
            return refuse(fmt::format("merge: \"{}\" is not a balance table", part.string()));
        // The first part sets the columns for all. Its names between "gun" and "runs" are the
        // sweep's settings, so "campaign,level,gun,A.B.c,runs,..." gives the one setting A.B.c.
        if (header.empty()) {
            header = first;
            std::stringstream cols(first);
            std::vector<std::string> names;
            for (std::string c; std::getline(cols, c, ',');) names.push_back(c);
            const auto runs = std::find(names.begin(), names.end(), "runs");
            setNames.assign(names.begin() + 3, runs);
        } else if (first != header) {
            return refuse(fmt::format("merge: \"{}\" has other columns than \"{}\"", part.string(), parts[0].string()));
        }
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            std::vector<std::string> cells;
            std::stringstream s(line);
            // Stops after the key's cells; the result columns are not looked at.
            for (std::string c; cells.size() < 3 + setNames.size() && std::getline(s, c, ',');) cells.push_back(c);
            Key key{};
            long long level = 0;
            const auto gun = std::find(balanceGuns().begin(), balanceGuns().end(), cells.size() > 2 ? cells[2] : "");
            // The size test must come first, as it guards the cells[0] and cells[1] after it.
            bool ok = cells.size() == 3 + setNames.size() && !balanceScene(cells[0]).empty() &&
                parseWhole(cells[1], level) && gun != balanceGuns().end();
            // A row of an unknown campaign also gets a number here, but `ok` is false by then and
            // the row is refused before the key is used.
            key.campaign = cells.empty() || cells[0] == "subway" ? 0 : 1;
            key.level = static_cast<int>(level);
            key.gun = static_cast<int>(gun - balanceGuns().begin());
            for (std::size_t k = 3; ok && k < cells.size(); ++k) {
                double d = 0;
                auto [p, ec] = std::from_chars(cells[k].data(), cells[k].data() + cells[k].size(), d);
                ok = ec == std::errc() && p == cells[k].data() + cells[k].size();
                key.values.push_back(d);
            }
            if (!ok) return refuse(fmt::format("merge: \"{}\": not a row of the table: {}", part.string(), line));
            // emplace does not overwrite, so the same shard named twice, or two that overlap, is
            // refused here.
            if (!rows.emplace(std::move(key), line + "\n").second)
                return refuse(fmt::format("merge: \"{}\": a row given twice: {}", part.string(), line));
        }
    }
    std::string csv = header + "\n";
    for (const auto& [key, line] : rows) csv += line;
    out << csv << std::flush;
    std::string why;
    int rc = 0;
    if (!csvFile.empty() && !writeWhole(csvFile, csv, why)) rc = 1, err << "fpsgame: " << why << '\n';
    if (!report.empty()) {
        std::string html;
        if (!balanceHtml(csv, html, why) || !writeWhole(report, html, why)) rc = 1, err << "fpsgame: " << why << '\n';
    }
    return rc;
}

// Answers each input line with exactly one output line until the input ends. The parent takes
// every line on `out` as the answer to the case in flight, so nothing else may be written there;
// messages go to stderr.
int balanceWorker(const fs::path& scenesDir, const fs::path& buildSettings, const std::vector<std::string>& setTexts,
                  std::istream& in, std::ostream& out, sdk::Profile profile) {
    std::vector<BalanceSet> sets;
    std::string why;
    for (const auto& t : setTexts) {
        BalanceSet s;
        if (!parseBalanceSet(t, s, why)) {
            std::cerr << "fpsgame: " << why << '\n';
            return 2;
        }
        sets.push_back(std::move(s));
    }
    BalanceScenes scenes(scenesDir, sets);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        BalanceCase c;
        BalanceResult r;
        // Sized before reading, so the loop below asks for one value per setting; a line with too
        // few is a bad case.
        c.values.resize(sets.size());
        bool ok = static_cast<bool>(words >> c.campaign >> c.level >> c.gun >> c.seed);
        for (double& v : c.values) ok = ok && static_cast<bool>(words >> v);
        fs::path dir;
        // A case that cannot be played still gets an answer. Silence would leave the parent
        // waiting for a line from a worker that is itself waiting for input.
        if (!ok) r.status = "failed", r.why = "bad case: " + line;
        else if (!scenes.folderFor(c, dir, why)) r.status = "failed", r.why = why;
        else r = runBalanceCase(c, dir, buildSettings, {}, BalanceEntry::Direct, profile);
        // dump() without an indent stays on one line and escapes newlines inside strings, so a
        // reason of several lines cannot split the answer. The flush is needed because the parent
        // sends the next case only after it has read this one's result.
        out << nlohmann::json{{"status", r.status},   {"why", r.why},
                              {"seconds", r.seconds}, {"deaths", r.deaths},
                              {"kills", r.kills},     {"shots", r.shots},
                              {"hits", r.hits},       {"damageTaken", r.damageTaken}}
                   .dump()
            << '\n'
            << std::flush;
    }
    return 0;
}

} // namespace app
