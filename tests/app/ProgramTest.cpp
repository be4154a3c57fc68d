/*
 * Drives the command line by calling runProgram inside the test process and checks exit codes,
 * printed text and the files left behind. Each test starts with a temporary folder that holds a
 * manifest and one small scene, "Boot"; write() adds or replaces files there, and program() runs
 * one command. The captured output stays in out_ and err_ only until the next program() call, so
 * checks on a command have to follow it directly. Across the tests 0 means done, 1 that something
 * checked did not hold, and 2 that the command could not be carried out as given.
 */
#include "app/Program.h"

#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "app/game/StoreLock.h"
#include "platform/engine/Log.h"
#include "platform/engine/store/Settings.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist first, because an ofstream does not create one and write() would
        // then drop its text without a word.
        fs::create_directories(dir_ / "scenes");
        write("scenes/manifest.json", R"({ "startup": "Boot", "scenes": { "Boot": "boot.json" } })");
        write("scenes/boot.json",
              R"({ "entities": [ { "name": "Keeper", "components": [ { "type": "TestProbe" } ] } ] })");
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    // Runs the program; its standard output in `out_`.
    int program(std::vector<std::string> args) {
        // This goes in before the pointers are taken: argv points into the strings of args, so
        // args must not change once the loop below has run.
        args.insert(args.begin(), "fpsgame");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = runProgram(static_cast<int>(argv.size()), argv.data());
        // Both captures are ended even if a test reads only one of them, since gtest allows a
        // single open capture for each stream and the next call starts new ones.
        out_ = ::testing::internal::GetCapturedStdout();
        err_ = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    std::string scenes() const { return (dir_ / "scenes").string(); }

    // Has to stay above dir_, which is initialised from it; members are initialised in the order
    // they are declared.
    testsupport::TempDir tmp_{"fps-program"};
    fs::path dir_ = tmp_.path();
    std::string out_, err_;
};

TEST_F(ProgramTest, CheckPrintsEveryErrorWithItsFileAndPlace) {
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 0);
    EXPECT_EQ(out_, "1 scene checked, 0 errors\n");

    // One scene with a wrongly typed field and one whose file is absent. Both must turn up in a
    // single run, so the check has to go on after its first error: three scenes, two errors.
    write("scenes/manifest.json",
          R"({ "startup": "Boot", "scenes": { "Boot": "boot.json", "Bad": "bad.json", "Gone": "gone.json" } })");
    write(
        "scenes/bad.json",
        R"({ "entities": [ { "name": "X", "components": [ { "type": "TestProbe", "fields": { "delay": "slow" } } ] } ] })");
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 1);
    // The place is a path into the JSON with indexes from 0: first entity, its first component,
    // the field "delay".
    EXPECT_NE(out_.find("bad.json: /entities/0/components/0/fields/delay: "), std::string::npos) << out_;
    EXPECT_NE(out_.find("gone.json: "), std::string::npos) << out_;
    EXPECT_NE(out_.find("3 scenes checked, 2 errors"), std::string::npos) << out_;

    // A manifest that cannot be parsed is a finding of the check, so the exit code is 1 and not 2.
    write("scenes/manifest.json", "{ not json");
    EXPECT_EQ(program({"check", "--scenes", scenes()}), 1);
    EXPECT_NE(out_.find("manifest.json"), std::string::npos) << out_;
}

TEST_F(ProgramTest, RunExitCodes) {
    write("pass.scn", "boot\nexpect scene \"Boot\"\n");
    // No frame has run when this is evaluated, so time is 0 and the expectation fails with "got
    // 0".
    write("fail.scn", "expect time == 1\n");
    write("error.scn", "bogus\n");
    const std::string p = (dir_ / "pass.scn").string(), f = (dir_ / "fail.scn").string(),
                      e = (dir_ / "error.scn").string();
    EXPECT_EQ(program({"run", "--scenes", scenes(), p}), 0);
    EXPECT_EQ(out_, "1 passed, 0 failed\n");
    // One failed script is enough for 1, even though the other passed.
    EXPECT_EQ(program({"run", "--scenes", scenes(), p, f}), 1);
    // The mistyped script is one of the failed, and its error goes to the error output.
    EXPECT_EQ(program({"run", "--scenes", scenes(), f, e, p}), 2);
    // The passing script comes last and is still counted, so a script in error does not end the
    // run. In the exit code an error outranks a failure: one failed, one mistyped and one passed
    // give 2.
    EXPECT_EQ(out_, f + ":1: expect time == 1: got 0\n1 passed, 2 failed\n");
    EXPECT_EQ(err_, e + ":1: error: unknown command \"bogus\"\n");
    // A missing file and a script that checks nothing count as well.
    write("empty.scn", "boot\nwait 1\n");
    const std::string none = (dir_ / "empty.scn").string(), gone = (dir_ / "gone.scn").string();
    EXPECT_EQ(program({"run", "--scenes", scenes(), p, none}), 1);
    EXPECT_EQ(out_, none + ": the script holds no expectation\n1 passed, 1 failed\n");
    EXPECT_EQ(program({"run", "--scenes", scenes(), gone, p}), 2);
    // The unreadable script comes first here, and the one after it still runs.
    EXPECT_EQ(out_, "1 passed, 1 failed\n");
    EXPECT_EQ(err_, gone + ": error: cannot read the script: no such file\n");
    EXPECT_EQ(program({"run", "--help"}), 0);
    EXPECT_NE(out_.find("--data-dir"), std::string::npos);
    EXPECT_EQ(program({"run", "--scenes", scenes()}), 2); // no FILE
    EXPECT_EQ(program({"run", "--fps", "0", p}), 2);
    EXPECT_EQ(program({}), 2);
}

TEST_F(ProgramTest, TheCommandLineNamesWhatItCannotDo) {
    EXPECT_EQ(program({"--version"}), 0);
    // Only the leading 1 and the shape of the line are fixed, so a new minor version or another
    // commit does not break the test.
    EXPECT_TRUE(out_.starts_with("fpsgame 1.")) << out_;
    EXPECT_NE(out_.find("(commit "), std::string::npos) << out_;
    EXPECT_EQ(program({"frobnicate"}), 2);
    // The complaint belongs on the error output alone; whoever pipes the standard output gets
    // nothing.
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("unknown command \"frobnicate\"; the commands are: play, serve, replay, balance, run, record, "
                        "inspect, check"),
              std::string::npos)
        << err_;
    EXPECT_EQ(program({"rnu"}), 2);
    // "rnu" is "run" with two letters swapped, near enough for a suggestion, while "frobnicate"
    // above resembles no command and gets the whole list.
    EXPECT_NE(err_.find("unknown command \"rnu\"; did you mean \"run\"?"), std::string::npos) << err_;
    EXPECT_EQ(program({}), 2);
    EXPECT_NE(err_.find("give a command: play, serve, replay"), std::string::npos) << err_;
    // Every help says what the exit status means; play's says what the built-in player does.
    for (const char* cmd : {"play", "replay", "balance", "run", "record", "inspect", "check"}) {
        EXPECT_EQ(program({cmd, "--help"}), 0);
        // The text is compared only as far as the 1, which leaves the wording of what 1 means open
        // for each command.
        EXPECT_NE(out_.find("Exit status: 0 done; 1 "), std::string::npos) << cmd << "\n" << out_;
    }
    EXPECT_EQ(program({"play", "--help"}), 0);
    EXPECT_NE(out_.find("then the Urban City levels"), std::string::npos) << out_;
    EXPECT_EQ(program({"--help"}), 0);
    EXPECT_NE(out_.find("Exit status"), std::string::npos) << out_;
    const std::string draft = (dir_ / "draft.scn").string();
    // The trace does not exist, so record has to give up before it creates its output file; the
    // missing draft below shows that it did.
    EXPECT_EQ(program({"record", (dir_ / "none.jsonl").string(), "-o", draft}), 2);
    EXPECT_NE(err_.find("cannot read the trace"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(draft)) << "nothing written from nothing";
}

TEST_F(ProgramTest, InspectPrintsTheSceneTree) {
    // Error output is added to the failure message, as that is where the reason for a non-zero
    // code would be.
    EXPECT_EQ(program({"inspect", "Boot", "--scenes", scenes(), "--at", "0.5"}), 0) << err_;
    EXPECT_TRUE(out_.starts_with("\"Keeper\" active\n  TestProbe\n")) << out_;
    // Scene names are matched by case: "boot" is not "Boot", only close enough to be suggested.
    EXPECT_EQ(program({"inspect", "boot", "--scenes", scenes()}), 2);
    EXPECT_NE(err_.find("no scene \"boot\" in the manifest; did you mean \"Boot\"?"), std::string::npos) << err_;
    // A time as far off as 1e9 is refused with 2 instead of being simulated.
    EXPECT_EQ(program({"inspect", "Boot", "--scenes", scenes(), "--at", "1e9"}), 2);
}

TEST_F(ProgramTest, AMissingDataFolderIsMadeAndSaidSo) {
    // Two levels are missing, so the folder must be created together with its parent.
    const fs::path data = dir_ / "no" / "such";
    EXPECT_EQ(program({"play", "--scenes", scenes(), "--data-dir", data.string(), "--seconds", "1"}), 0) << err_;
    EXPECT_NE(out_.find("new data folder " + data.string() + "\n"), std::string::npos) << out_;
    EXPECT_TRUE(fs::is_directory(data));
    // The same command again depends on the first having made the folder; now that it exists, the
    // message must be gone.
    EXPECT_EQ(program({"play", "--scenes", scenes(), "--data-dir", data.string(), "--seconds", "1"}), 0) << err_;
    EXPECT_EQ(out_.find("new data folder"), std::string::npos) << "only a new one is named";
}

TEST_F(ProgramTest, PlayRunsTheStartUpSceneOnTheDataFolder) {
    const fs::path data = dir_ / "data" / "nested";
    EXPECT_EQ(program({"play", "--scenes", scenes(), "--data-dir", data.string(), "--seconds", "2"}), 0);
    EXPECT_NE(out_.find("Boot"), std::string::npos) << out_;
    EXPECT_NE(out_.find("scene \"Boot\""), std::string::npos) << out_;
    EXPECT_NE(out_.find("stopped: the time limit of 2 s"), std::string::npos) << out_;
    // No frame rate is given, so this also fixes the default: 2 s at 60 frames a second are 120
    // frames.
    EXPECT_NE(out_.find("(120 frames)"), std::string::npos) << out_;
    EXPECT_TRUE(fs::exists(data / "progress.db"));
    // A begin iterator equal to a default-made one would mean an empty folder.
    EXPECT_EQ(fs::directory_iterator(data) == fs::directory_iterator(), false);
    // The game log keeps the timeline's lines, from before the first frame on.
    std::stringstream log;
    // The temporary ifstream lives until the end of the full statement, long enough for its buffer
    // to be copied into log.
    log << std::ifstream(data / "game.log").rdbuf();
    EXPECT_NE(log.str().find("Scene \"Boot\" loaded"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Settings: opened"), std::string::npos) << log.str();
}

TEST_F(ProgramTest, AnUnusableDataFolderStopsBeforeAnythingStarts) {
    // A regular file in place of the parent makes creating the folder fail for every user, root
    // included, which taking away permissions would not.
    write("plainfile", "x");
    const std::string bad = (dir_ / "plainfile" / "data").string();
    EXPECT_NE(program({"play", "--scenes", scenes(), "--data-dir", bad}), 0);
    // No scene may be mentioned: the data folder has to be tried before a scene is loaded.
    EXPECT_EQ(out_.find("Scene"), std::string::npos) << out_;
    write("s.scn", "boot\n");
    EXPECT_NE(program({"run", "--scenes", scenes(), "--data-dir", bad, (dir_ / "s.scn").string()}), 0);
    EXPECT_EQ(out_, "");
}

TEST_F(ProgramTest, AScriptOnADataFolderIsOneGameOnItLikeAnyOther) {
    const fs::path data = dir_ / "data";
    // The script sets the cash to 0 while the store is prepared with 700, so a 700 found after a
    // refused run shows that the script never reached the store.
    write("reset.scn", "store int TotalEarning 0\nexpect store TotalEarning == 0\n");
    const std::string script = (dir_ / "reset.scn").string();
    // Opens the store anew on each call, so it sees what is in the file and not a value kept in
    // memory. The default of -1 tells a missing key from a stored 0.
    const auto cash = [&] {
        engine::Log log;
        engine::Settings s(log);
        EXPECT_TRUE(s.open(data / "progress.db"));
        return s.getInt("TotalEarning", -1);
    };
    {
        // The surrounding braces end the life of this store before the program opens the same
        // file.
        fs::create_directories(data);
        engine::Log log;
        engine::Settings s(log);
        ASSERT_TRUE(s.open(data / "progress.db"));
        s.setInt("TotalEarning", 700);
    }
    std::optional<StoreLock> held;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool lockHeld;
        int rc;
        const char* error;
    };
    const Case cases[] = {
        {"run while a game holds the folder",
         {"run", "--data-dir", data.string(), script},
         true,
         2,
         "is in use by another fpsgame"},
        {"run with an empty folder name", {"run", "--data-dir", "", script}, false, 2, "the name is empty"},
        {"play with an empty folder name", {"play", "--data-dir", "", "--seconds", "1"}, false, 2, "the name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        if (c.lockHeld) {
            // runProgram works in this same process, so the lock has to turn away a second holder
            // within one process as well as one from outside.
            held = StoreLock::acquire(data, why);
            ASSERT_TRUE(held) << why;
        }
        std::vector<std::string> args = c.args;
        // At this point args[0] is the command word, as program() puts "fpsgame" in front only
        // later; the scene options therefore go in at index 1.
        args.insert(args.begin() + 1, {"--scenes", scenes()});
        EXPECT_EQ(program(args), c.rc);
        EXPECT_NE(err_.find(c.error), std::string::npos) << err_;
        EXPECT_EQ(out_, "") << "nothing ran";
        // The lock must be gone before the next case, which expects the error about the empty
        // name. Resetting an empty optional does nothing, so cases without a lock pass through
        // here too.
        held.reset();
        EXPECT_EQ(cash(), 700) << "the store is as it was";
    }
    // Once the folder is free the script runs on it.
    EXPECT_EQ(program({"run", "--scenes", scenes(), "--data-dir", data.string(), script}), 0) << err_;
    // The 0 shows both that the script ran and that its write was in the file once the program had
    // returned.
    EXPECT_EQ(cash(), 0);
}

// The shipped scenes, copied, with one component's fields changed.
void copyScenesWith(const fs::path& to, const std::string& file, const std::string& type,
                    const std::function<void(nlohmann::json&)>& change) {
    fs::copy(FPS_SOURCE_DIR "/scenes", to, fs::copy_options::recursive);
    std::ifstream in(to / file);
    nlohmann::json scene = nlohmann::json::parse(in);
    // A std::function, because the lambda calls itself for children at any depth. It captures
    // itself by reference, which holds as it is used only inside this call.
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& e) {
        // Indexing a non-const json object with an absent key inserts a null, so contains() keeps
        // entities without these lists unchanged.
        if (e.contains("components"))
            for (auto& c : e["components"])
                if (c["type"] == type) change(c["fields"]);
        if (e.contains("children"))
            for (auto& child : e["children"]) walk(child);
    };
    for (auto& e : scene["entities"]) walk(e);
    // The scene has been parsed completely by now, so the same file can be truncated and
    // rewritten.
    std::ofstream(to / file, std::ios::trunc) << scene.dump(1);
}

TEST_F(ProgramTest, CheckFindsSceneDataTheGameCannotPlay) {
    struct Case {
        const char* name;
        const char* file;
        const char* type;
        std::function<void(nlohmann::json&)> change;
        std::string printed;
    };
    const Case cases[] = {
        {"a campaign of three levels", "subway.json", "SUBWAYController",
         [](nlohmann::json& f) { f["levels"].erase(f["levels"].begin() + 3, f["levels"].end()); },
         "subway.json: SUBWAYController on \"SUBWAYController\": levels: 3 levels, the campaign has 10\n"},
        {"a gun that pays to take", "gunselection.json", "WeaponSelection",
         [](nlohmann::json& f) { f["Weaponattributes"][2]["price"] = -5; },
         "gunselection.json: WeaponSelection on \"Shop\": Weaponattributes[2].price: -5 is negative\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = dir_ / "copy";
        // The copy made for the case before must go first: fs::copy is not told to overwrite and
        // would throw on files already there, and the earlier change must not add a second error.
        fs::remove_all(copy);
        copyScenesWith(copy, c.file, c.type, c.change);
        EXPECT_EQ(program({"check", "--scenes", copy.string()}), 1);
        EXPECT_NE(out_.find(c.printed), std::string::npos) << out_;
        // Exactly one error means that the change is what was found and that the shipped scenes
        // add none of their own.
        EXPECT_NE(out_.find(", 1 error\n"), std::string::npos) << out_;
    }
}

// A soldier's spawn point shut in a room without a door, and one off the ground altogether.
TEST_F(ProgramTest, CheckReportsPlacesTheWalkersCannotReach) {
    fs::create_directories(dir_ / "walled");
    std::ofstream(dir_ / "walled" / "manifest.json")
        << R"({ "base": ")" FPS_SOURCE_DIR R"(/scenes", "scenes": { "Walled": "walled.json" } })";
    // The ground reaches 20 units from the origin with its top at y 0. The room is centred on (10,
    // 10); its walls stand 3 units out and are 6.4 long and 0.4 thick, so they overlap at the
    // corners and leave no gap. Shut lies at the centre of the room, Nowhere at 100 is far past
    // the edge of the ground, and Open shares the free ground with the player.
    std::ofstream(dir_ / "walled" / "walled.json") << R"({ "entities": [
      { "name": "Ground", "position": [0, -0.5, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [40, 1, 40] } }] },
      { "name": "Room", "position": [10, 1.5, 10], "children": [
          { "name": "North", "position": [0, 0, 3], "components": [{ "type": "BoxCollider", "fields": { "size": [6.4, 3, 0.4] } }] },
          { "name": "South", "position": [0, 0, -3], "components": [{ "type": "BoxCollider", "fields": { "size": [6.4, 3, 0.4] } }] },
          { "name": "East", "position": [3, 0, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [0.4, 3, 6.4] } }] },
          { "name": "West", "position": [-3, 0, 0], "components": [{ "type": "BoxCollider", "fields": { "size": [0.4, 3, 6.4] } }] } ] },
      { "name": "Player", "position": [-10, 1, -10], "components": [
          { "type": "CharacterController", "fields": { "radius": 0.4, "height": 2 } },
          { "type": "Player", "fields": { "myCamera": "Player/Camera" } }],
        "children": [{ "name": "Camera", "position": [0, 0.6, 0], "components": [{ "type": "ViewCamera" }] }] },
      { "name": "Spawns", "children": [
          { "name": "Open", "position": [-5, 0, 5] },
          { "name": "Shut", "position": [10, 0, 10] },
          { "name": "Nowhere", "position": [100, 0, 100] } ] },
      { "name": "Spawner", "components": [{ "type": "NPCSpawner", "fields": {
          "npcTemplates": ["SoldierRifle"], "spawnPoints": ["Spawns/Open", "Spawns/Shut", "Spawns/Nowhere"] } }] } ] })";
    EXPECT_EQ(program({"check", "--stats", "--scenes", (dir_ / "walled").string()}), 1);
    // The five colliders are the ground and the four walls, and the three points are the spawn
    // points, two of them out of reach.
    for (const char* line : {
             "walled.json: Spawns/Shut (spawn point) at (10.0, 0.0, 10.0): not reachable from the player's start\n",
             "walled.json: Spawns/Nowhere (spawn point) at (100.0, 0.0, 100.0): not on the navigation mesh\n",
             "Walled: 5 static colliders, ",
             " navmesh polygons, 3 points checked, 2 unreachable\n",
         })
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\nin:\n" << out_;
    // The reachable point must not be named, or the check would be reporting all points alike.
    EXPECT_EQ(out_.find("Spawns/Open"), std::string::npos) << out_;
}

TEST_F(ProgramTest, AMissingManifestIsNamedAsSuch) {
    write("s.scn", "boot\n");
    const std::string none = (dir_ / "none").string(), data = (dir_ / "data").string();
    const std::vector<std::string> commands[] = {
        {"play", "--scenes", none, "--data-dir", data},
        {"run", "--scenes", none, (dir_ / "s.scn").string()},
        {"check", "--scenes", none},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        EXPECT_NE(program(args), 0);
        // check prints its findings on the standard output and run its errors on the error output,
        // so both are searched.
        const std::string said = out_ + err_;
        EXPECT_NE(said.find(none + "/manifest.json: cannot be read"), std::string::npos) << said;
        // Without a manifest there is no start-up scene either; that follow-on complaint must not
        // appear beside the real cause.
        EXPECT_EQ(said.find("no start-up scene"), std::string::npos) << said;
    }
}

} // namespace
} // namespace app
