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
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <csignal>

extern char** environ;

namespace app {

namespace {

constexpr int kLevels = 10; // levels of each campaign

struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1; // its input, its output
    std::string buffer;
    std::ptrdiff_t busy = -1; // the case it runs
};

bool spawnWorker(const BalanceOptions& o, Worker& w, std::string& why) {
    int in[2], out[2];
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
    args.insert(args.end(), {"--sdk-profile", std::string(sdk::profileName(o.sdkProfile))});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&w.pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        why = fmt::format("cannot start a worker \"{}\": {}", program, std::strerror(rc));
        return false;
    }
    w.to = in[1];
    w.from = out[0];
    return true;
}

bool send(Worker& w, const BalanceCase& c) {
    const std::string line = fmt::format("{} {} {} {}\n", c.campaign, c.level, c.gun, c.seed);
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t n = write(w.to, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool parseResult(const std::string& line, BalanceResult& r) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("end") || !j["end"].is_string()) return false;
    r.end = j["end"];
    r.seconds = j.value("seconds", 0.0);
    r.deaths = j.value("deaths", 0);
    r.hitPointsLost = j.value("hitPointsLost", 0.0);
    return true;
}

void progressBar(std::ostream& err, std::size_t done, std::size_t total) {
    constexpr int kWidth = 40;
    const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    err << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
        << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << fmt::format("] {}/{} runs", done, total)
        << std::flush;
}

// The processors this process may run on (taskset and containers limit them).
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

bool balanceCases(const BalanceOptions& o, std::vector<BalanceCase>& cases, std::string& why) {
    std::vector<std::pair<std::string, int>> levels;
    auto campaign = [&](const std::string& name) {
        for (int l = 1; l <= kLevels; ++l) levels.emplace_back(name, l);
    };
    if (o.levels == "subway" || o.levels == "city") campaign(o.levels);
    else if (o.levels == "all") campaign("subway"), campaign("city");
    else {
        const auto colon = o.levels.find(':');
        const std::string name = o.levels.substr(0, colon);
        int level = 0;
        // Without a colon there is no number; data() + npos + 1 would point nowhere.
        const char* last = o.levels.data() + o.levels.size();
        const char* first = colon == std::string::npos ? last : o.levels.data() + colon + 1;
        const bool number =
            colon != std::string::npos && std::from_chars(first, last, level).ptr == last && first != last;
        if (balanceScene(name).empty() || !number || level < 1 || level > kLevels) {
            why =
                fmt::format("--levels \"{}\": write subway, city, all, or CAMPAIGN:LEVEL (as subway:3, level 1 to {})",
                            o.levels, kLevels);
            return false;
        }
        levels.emplace_back(name, level);
    }
    std::vector<std::string> guns = o.guns.empty() ? balanceGuns() : o.guns;
    for (const auto& g : guns)
        if (std::find(balanceGuns().begin(), balanceGuns().end(), g) == balanceGuns().end()) {
            why = fmt::format("--guns: no gun \"{}\" (one of {})", g, fmt::join(balanceGuns(), ", "));
            return false;
        }
    if (o.runs < 1) {
        why = "--runs must be at least 1";
        return false;
    }
    cases.clear();
    for (const auto& [name, level] : levels)
        for (const auto& g : guns)
            for (int s = 1; s <= o.runs; ++s)
                cases.push_back(BalanceCase{name, level, g, static_cast<std::uint64_t>(s)});
    return true;
}

std::vector<BalanceRow> balanceTable(const std::vector<BalanceCase>& cases, const std::vector<BalanceResult>& results) {
    std::vector<BalanceRow> rows;
    std::vector<std::vector<double>> wins;
    for (std::size_t i = 0; i < cases.size() && i < results.size(); ++i) {
        const BalanceCase& c = cases[i];
        if (rows.empty() || rows.back().campaign != c.campaign || rows.back().level != c.level ||
            rows.back().gun != c.gun) {
            rows.push_back(BalanceRow{c.campaign, c.level, c.gun});
            wins.emplace_back();
        }
        BalanceRow& row = rows.back();
        const BalanceResult& r = results[i];
        ++row.runs;
        row.deaths += r.deaths;
        row.hitPointsLost += r.hitPointsLost;
        if (r.won()) {
            ++row.wins;
            wins.back().push_back(r.seconds);
        }
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        BalanceRow& row = rows[k];
        row.winRate = static_cast<double>(row.wins) / row.runs;
        row.deaths /= row.runs;
        row.hitPointsLost /= row.runs;
        auto& w = wins[k];
        std::sort(w.begin(), w.end());
        if (!w.empty()) row.medianWin = w.size() % 2 ? w[w.size() / 2] : (w[w.size() / 2 - 1] + w[w.size() / 2]) / 2;
    }
    return rows;
}

int balance(const BalanceOptions& o, std::ostream& out, std::ostream& err) {
    auto fail = [&](const std::string& why) {
        err << "fpsgame: " << why << '\n';
        return 1;
    };
    std::vector<BalanceCase> cases;
    std::string why;
    if (!balanceCases(o, cases, why)) return fail(why);
    if (!o.report.empty() && !std::ofstream(o.report, std::ios::binary | std::ios::trunc))
        return fail(fmt::format("cannot write the report \"{}\": {}", o.report.string(), std::strerror(errno)));
    std::signal(SIGPIPE, SIG_IGN); // a worker that died is reported, not fatal to the parent
    const int jobs = std::max(1, std::min<int>(o.jobs > 0 ? o.jobs : processors(), static_cast<int>(cases.size())));
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    auto stopAll = [&] {
        for (auto& w : workers) {
            if (w.to >= 0) close(w.to);
            if (w.from >= 0) close(w.from);
            w.to = w.from = -1;
            if (w.pid > 0) waitpid(w.pid, nullptr, 0);
            w.pid = -1;
        }
    };
    for (auto& w : workers)
        if (!spawnWorker(o, w, why)) {
            stopAll();
            return fail(why);
        }
    const bool bar = isatty(STDOUT_FILENO) == 1;
    std::vector<BalanceResult> results(cases.size());
    std::size_t next = 0, done = 0;
    for (auto& w : workers)
        if (next < cases.size() && send(w, cases[next])) w.busy = static_cast<std::ptrdiff_t>(next++);
    if (bar) progressBar(err, done, cases.size());
    while (done < cases.size()) {
        std::vector<pollfd> fds;
        for (auto& w : workers) fds.push_back(pollfd{w.from, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            stopAll();
            return fail(fmt::format("waiting for the workers: {}", std::strerror(errno)));
        }
        for (std::size_t k = 0; k < workers.size(); ++k) {
            Worker& w = workers[k];
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(w.from, chunk, sizeof chunk);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                stopAll();
                return fail(w.busy >= 0 ? fmt::format("a worker stopped during {} level {} with {} (seed {})",
                                                      cases[static_cast<std::size_t>(w.busy)].campaign,
                                                      cases[static_cast<std::size_t>(w.busy)].level,
                                                      cases[static_cast<std::size_t>(w.busy)].gun,
                                                      cases[static_cast<std::size_t>(w.busy)].seed)
                                        : "a worker stopped");
            }
            w.buffer.append(chunk, static_cast<std::size_t>(n));
            for (auto nl = w.buffer.find('\n'); nl != std::string::npos; nl = w.buffer.find('\n')) {
                const std::string line = w.buffer.substr(0, nl);
                w.buffer.erase(0, nl + 1);
                if (w.busy < 0 || !parseResult(line, results[static_cast<std::size_t>(w.busy)])) {
                    stopAll();
                    return fail(fmt::format("a worker answered \"{}\"", line));
                }
                ++done;
                w.busy = -1;
                if (next < cases.size() && send(w, cases[next])) w.busy = static_cast<std::ptrdiff_t>(next++);
                if (bar) progressBar(err, done, cases.size());
            }
        }
    }
    stopAll();
    if (bar) err << '\r' << std::string(60, ' ') << '\r' << std::flush;
    const std::vector<BalanceRow> rows = balanceTable(cases, results);
    out << balanceCsv(rows) << std::flush;
    if (!o.report.empty()) {
        std::ofstream html(o.report, std::ios::binary | std::ios::trunc);
        html << balanceHtml(rows, o.runs);
        html.close();
        if (!html) return fail(fmt::format("cannot write the report \"{}\"", o.report.string()));
    }
    return 0;
}

int balanceWorker(const std::filesystem::path& scenesDir, const std::filesystem::path& buildSettings, std::istream& in,
                  std::ostream& out, sdk::Profile profile) {
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        BalanceCase c;
        if (!(words >> c.campaign >> c.level >> c.gun >> c.seed)) {
            out << nlohmann::json{{"end", "bad case: " + line}}.dump() << '\n' << std::flush;
            continue;
        }
        const BalanceResult r = runBalanceCase(c, scenesDir, buildSettings, profile);
        out << nlohmann::json{{"end", r.end},
                              {"seconds", r.seconds},
                              {"deaths", r.deaths},
                              {"hitPointsLost", r.hitPointsLost}}
                   .dump()
            << '\n'
            << std::flush;
    }
    return 0;
}

} // namespace app
