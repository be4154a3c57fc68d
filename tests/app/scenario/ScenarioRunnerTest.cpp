/*
 * Runs small scripts through ScenarioRunner and compares the exact text it prints and its exit
 * code: 0 when all expectations pass, 1 when some fail, 2 when a script has an error. The fixture
 * writes its own manifest and three scenes to a temporary folder, and run writes each script
 * there, runs them in order in one runner and returns the output with the folder's path removed.
 * Most expected texts name script lines, so adding a line to a script shifts the numbers expected
 * below it. The exit code is left in exitCode_ and belongs to the latest run.
 */
#include "app/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/scenario/ScriptCommands.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A scenes folder of its own, so these tests do not depend on the game's scenes.
class ScenarioRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "scenes");
        // The manifest may list a scene that cannot be loaded: Broken names an unknown component
        // type, and that becomes an error only when a script loads it, so the other tests are
        // unaffected.
        write("scenes/manifest.json", R"({ "startup": "Boot",
            "scenes": { "Boot": "boot.json", "Probe": "probe.json", "Broken": "broken.json" } })");
        write("scenes/boot.json", R"({ "entities": [ { "name": "Keeper" } ] })");
        // The TestProbe here has a text, a reference to its child entity and a list with one
        // entry, so that scripts can exercise each kind of field path.
        write("scenes/probe.json", R"({ "entities": [ { "name": "Probe",
            "components": [ { "type": "TestProbe", "fields": { "label": "abc", "target": "Probe/Child",
                              "items": [ { "name": "one", "count": 1 } ] } } ],
            "children": [ { "name": "Child" } ] } ] })");
        write("scenes/broken.json",
              R"({ "entities": [ { "name": "X", "components": [ { "type": "NoSuchType" } ] } ] })");
    }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the path is returned. The parent folder must already exist, since opening the stream
        // does not create it.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // No data folder is set, so stored settings live only as long as the world of one script.
    GameOptions options() const {
        GameOptions o;
        o.scenesDir = dir_ / "scenes";
        return o;
    }

    // Runs scripts given as (file name, text); returns the output.
    std::string run(const std::vector<std::pair<std::string, std::string>>& scripts, GameOptions o) {
        // One runner takes all the scripts, so the passed and failed counts and the exit code
        // cover them together.
        std::ostringstream out;
        ScenarioRunner r(std::move(o), out);
        for (auto& [name, text] : scripts) r.runFile(write(name, text));
        r.printSummary();
        exitCode_ = r.exitCode();
        // File names print as given; keep the output short.
        std::string s = out.str();
        // Each pass erases one occurrence of a prefix that is never empty, so the loop ends when
        // the text holds no more of them.
        for (std::string prefix = dir_.string() + "/"; s.find(prefix) != std::string::npos;)
            s.erase(s.find(prefix), prefix.size());
        return s;
    }
    std::string run(const std::string& text) { return run({{"t.scn", text}}, options()); }

    // Must stay declared before dir_: members are initialised in order of declaration, and dir_
    // takes its path from this one.
    testsupport::TempDir tmp_{"fps-runner"};
    fs::path dir_ = tmp_.path();
    int exitCode_ = -1;
};

TEST_F(ScenarioRunnerTest, CountsExpectationsAndPrintsEachFailure) {
    std::string out = run("load \"Probe\"\n"
                          "expect scene \"Probe\"\n"
                          "expect value TestProbe.label == \"abd\"   # wrong on purpose\n"
                          "expect value TestProbe.items[0].count > 0\n"
                          "expect active TestProbe.target\n"
                          "expect count TestProbe != 1\n");
    EXPECT_EQ(out,
              "t.scn:3: expect value TestProbe.label == \"abd\": got \"abc\"\n"
              "t.scn:6: expect count TestProbe != 1: got 1\n"
              "3 passed, 2 failed\n");
    EXPECT_EQ(exitCode_, 1);
    EXPECT_EQ(run("expect time == 0\n"), "1 passed, 0 failed\n");
    EXPECT_EQ(exitCode_, 0);
    // A script that checks nothing fails, named: it would pass whatever the game did.
    EXPECT_EQ(run(""), "t.scn: the script holds no expectation\n0 passed, 1 failed\n");
    EXPECT_EQ(exitCode_, 1);
    EXPECT_EQ(run("boot\nwait 1\n"), "t.scn: the script holds no expectation\n0 passed, 1 failed\n");
    EXPECT_EQ(exitCode_, 1);
}

TEST_F(ScenarioRunnerTest, AScriptErrorStopsOnlyThatScript) {
    std::string out = run(
        {{"a.scn", "expect time == 0\nbogus 1\nexpect time == 5\n"}, {"b.scn", "expect time == 0\nexpect time == 1\n"}},
        options());
    // In a.scn the first line passes, the unknown command counts as one failure, and the third
    // line is never run, or it would add another failure. b.scn then runs from its start with one
    // pass and one failure, which makes 2 and 2.
    EXPECT_EQ(out,
              "a.scn:2: error: unknown command \"bogus\"\n"
              "b.scn:2: expect time == 1: got 0\n"
              "2 passed, 2 failed\n");
    // An error outranks a failed expectation: b.scn alone would give 1.
    EXPECT_EQ(exitCode_, 2);
}

TEST_F(ScenarioRunnerTest, ReportsScriptErrors) {
    // Each pair is a script and a part of the output it must cause. Where the expected part ends
    // in a newline, it also proves that no "did you mean" suggestion follows, as for "frobnicate",
    // which resembles no command. The limit of 5184000 frames is a day at 60 frames a second,
    // 86400 * 60, matching the limit for wait.
    const std::pair<const char*, const char*> cases[] = {
        {"wait -1", "t.scn:1: error: the time to wait must not be negative, got -1"},
        {"load \"Nowhere\"", "t.scn:1: error: no scene \"Nowhere\" in the manifest"},
        {"load \"Broken\"", "broken.json: /entities/0/components/0/type"},
        {"expect value NoSuchType.x == 1", "t.scn:1: error: no component type \"NoSuchType\""},
        {"expect value TestProbe.nope == 1", "t.scn:1: error: TestProbe has no field \"nope\""},
        {"expect value TestProbe.Tick == 1", "TestProbe.Tick is an operation, not a field"},
        {"expect value TestProbe.label[0] == 1", "TestProbe.label is a value, not a list"},
        {"expect value TestProbe.items == 1", "TestProbe.items is a list; name one of its entries"},
        {"load \"Probe\"\nexpect value TestProbe.label == 3",
         "t.scn:2: error: a text cannot be compared with a number"},
        {"load \"Probe\"\nexpect value TestProbe.flag < true", "t.scn:2: error: a boolean cannot be compared with <"},
        {"load \"Probe\"\ncall TestProbe.AddCalls 2.5",
         "t.scn:2: error: the operation takes int: expected a whole number"},
        {"load \"Probe\"\ncall TestProbe.AddCalls", "TestProbe.AddCalls takes an int argument"},
        {"load \"Probe\"\ncall TestProbe.Tick 1", "TestProbe.Tick takes no argument"},
        {"load \"Probe\"\ncall TestProbe.Nope", "TestProbe has no operation \"Nope\""},
        {"load \"Probe\"\ncall TestProbe.calls", "TestProbe.calls is a field, not an operation"},
        {"load \"Probe\"\ncall TestProbe.target.Tick",
         "t.scn:2: error: TestProbe.target is an entity, not a component"},
        {"load \"Probe\"\ncall \"Probe/Child\" TestProbe.Tick", "\"Probe/Child\" has no TestProbe"},
        {"load \"Probe\"\ncall TestProbe.SetTarget \"No/Where\"", "no entity \"No/Where\""},
        {"call TestProbe.Tick", "t.scn:1: error: no live TestProbe"},
        {"load \"Probe\"\nset TestProbe.calls \"many\"", "cannot set TestProbe.calls: expected a whole number"},
        {"expect store K == true", "a stored setting holds a number or a text"},
        {"frames 1.5", "expected a whole number"},
        // Beyond a day of game time a script would never end.
        {"frames 99999999999", "t.scn:1: error: expected a whole number from 0 to 5184000, got 99999999999"},
        {"wait 86400.5", "t.scn:1: error: the time to wait must be at most 86400 s (a day), got 86400.5"},
        // A mistyped name gets the nearest one the runner knows; a word where a number goes is named as neither.
        {"wiat 6", "t.scn:1: error: unknown command \"wiat\"; did you mean \"wait\"?"},
        {"expect sceen \"Boot\"", "unknown expectation \"expect sceen\"; did you mean \"scene\"?"},
        {"expect value TestProbe.lable == 1", "TestProbe has no field \"lable\"; did you mean \"label\"?"},
        {"expect value TestProbe.items[0].cuont == 1", "has no field \"cuont\"; did you mean \"count\"?"},
        {"expect value testprobe.label == 1", "no component type \"testprobe\"; did you mean \"TestProbe\"?"},
        {"load \"probe\"", "t.scn:1: error: no scene \"probe\" in the manifest; did you mean \"Probe\"?"},
        {"wait six", "t.scn:1: error: \"six\" is neither a number nor a component type\n"},
        {"wait inf", "t.scn:1: error: \"inf\" is neither a number nor a component type\n"},
        {"load Probe", "\"Probe\" is neither a quoted text nor a component type"},
        {"frobnicate", "t.scn:1: error: unknown command \"frobnicate\"\n"},
    };
    for (auto& [script, want] : cases) {
        // Every case gets a new runner, so an error in one cannot affect the exit code of the
        // next.
        std::string out = run(script);
        EXPECT_NE(out.find(want), std::string::npos) << script << "\n" << out;
        EXPECT_EQ(exitCode_, 2) << script;
    }
}

TEST_F(ScenarioRunnerTest, EveryCommandWithoutAHandlerIsAnErrorNeverAPass) {
    // This table is shared by the whole process, so the change made below has to be undone before
    // another test uses it.
    CommandTable& table = CommandTable::global();
    for (std::size_t id = 0; id < table.grammar().commands().size(); ++id)
        EXPECT_TRUE(table.handler(id)) << table.grammar().commands()[id].name << " has no handler";

    // A name whose handler is missing is recognised and refused, whatever its words.
    const std::size_t id = *parseScript("expect quit", table.grammar()).front().id;
    // The forms are copied out as texts because define needs them twice: once to put the command
    // in without a handler, and once to restore it.
    std::vector<std::string> forms;
    for (const auto& f : table.grammar().commands()[id].forms) forms.push_back(f.text);
    // A copy, not a reference, since the define below replaces the handler held in the table.
    const CommandFn saved = *table.handler(id);
    table.define("expect quit", forms, nullptr);
    struct Restore {
        CommandTable& t;
        std::vector<std::string> forms;
        CommandFn fn;
        ~Restore() { t.define("expect quit", forms, fn); }
    } restore{table, forms, saved};
    // The only expectation in the script could not be carried out, and that counts as a single
    // failure; the complaint about a script without expectations is not added.
    EXPECT_EQ(run("expect quit\n"),
              "t.scn:1: error: expect quit is not supported by this build yet\n0 passed, 1 failed\n");
    EXPECT_EQ(exitCode_, 2);
}

TEST_F(ScenarioRunnerTest, NothingThereFailsAnExpectationAndStopsACommand) {
    // Something missing from the world gives "got nothing" and the script goes on. The third line
    // is different: Probe without quotes is read as a component type, and an unknown type is an
    // error in the script itself.
    EXPECT_EQ(run("expect active \"Probe/Child\"\nexpect value TestProbe.calls == 0\nexpect inactive Probe\n"),
              "t.scn:1: expect active \"Probe/Child\": got nothing (no entity \"Probe/Child\")\n"
              "t.scn:2: expect value TestProbe.calls == 0: got nothing (no live TestProbe)\n"
              "t.scn:3: error: no component type \"Probe\"\n"
              "0 passed, 3 failed\n");
    // The last line passes only if the set took effect. The target was Probe/Child, which has no
    // child of its own; once it is "Probe", the path target/Child leads to Probe/Child.
    EXPECT_EQ(run("load \"Probe\"\nexpect value TestProbe.items[3].count == 1\nexpect active TestProbe/Child/Deeper\n"
                  "set TestProbe.target \"Probe\"\nexpect active TestProbe.target/Child\n"),
              "t.scn:2: expect value TestProbe.items[3].count == 1: got nothing (TestProbe.items has 1 entry)\n"
              "t.scn:3: expect active TestProbe/Child/Deeper: got nothing (\"Probe/Child\" has no child \"Deeper\")\n"
              "1 passed, 2 failed\n");
}

// dump prints the tree among the verdicts, each line marked, and counts as no expectation.
TEST_F(ScenarioRunnerTest, DumpPrintsTheTreeAsItIsNow) {
    const std::string out = run("load \"Probe\"\nhide \"Probe/Child\"\ndump TestProbe\nexpect scene \"Probe\"\n"
                                "dump\ndump \"Nowhere\"\n");
    std::istringstream lines(out);
    std::vector<std::string> first;
    // The prefix is 15 characters long, so substr(15) leaves the dump's own text with its
    // indentation, which shows the depth in the tree.
    for (std::string l; std::getline(lines, l);)
        if (l.starts_with("t.scn:3: dump: ")) first.push_back(l.substr(15));
    // Fatal, because the lines below index into the list and take its last element.
    ASSERT_GE(first.size(), 4u) << out;
    EXPECT_EQ(first[0], "\"Probe\" active");
    EXPECT_EQ(first[1], "  TestProbe");
    EXPECT_NE(std::find(first.begin(), first.end(), "    label = \"abc\""), first.end()) << out;
    EXPECT_NE(std::find(first.begin(), first.end(), "    target = Probe/Child"), first.end()) << out;
    EXPECT_NE(std::find(first.begin(), first.end(), "    items = list of 1 entry"), first.end()) << out;
    // The child was hidden directly, and the dump says so with "itself"; its parent is still
    // active.
    EXPECT_EQ(first.back(), "  \"Probe/Child\" inactive itself");
    EXPECT_NE(out.find("t.scn:5: dump: \"Probe\" active\n"), std::string::npos) << "the whole tree: " << out;
    // A dump adds nothing to the counts when it works, but an unknown entity is an error and
    // counts as the one failure.
    EXPECT_NE(out.find("t.scn:6: error: no entity \"Nowhere\"\n1 passed, 1 failed\n"), std::string::npos) << out;
}

TEST_F(ScenarioRunnerTest, StoredSettingsCompareByWhatTheyHold) {
    // An absent key does not stand for 0, so Missing == 0 fails. Comparing a stored text with a
    // number is a plain failure here, while the same comparison on a component's field is a script
    // error, as ReportsScriptErrors shows. The whole number 5 equals both the text "5" and 5.0.
    EXPECT_EQ(run("store int K 5\n"
                  "expect store K == 5\n"
                  "expect store K == \"5\"\n" // a text compares as text
                  "expect store K == 5.0\n"
                  "expect store Missing == 0\n"
                  "store text T \"abc\"\n"
                  "expect store T == 1\n"
                  "expect store T < \"abd\"\n"
                  "store float F 0.1\n"
                  "expect store F == 0.1\n"
                  "expect store F absent\n"),
              "t.scn:5: expect store Missing == 0: got absent\n"
              "t.scn:7: expect store T == 1: got \"abc\"\n"
              "t.scn:11: expect store F absent: got 0.1\n"
              "5 passed, 3 failed\n");
}

TEST_F(ScenarioRunnerTest, EachFileRunsInAFreshWorldUnlessTheStoreIsOnDisk) {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"a.scn", "load \"Probe\"\nstore int K 7\nwait 1\nexpect store K == 7\n"},
        {"b.scn", "expect scene \"\"\nexpect time == 0\nexpect count TestProbe == 0\nexpect store K absent\n"},
    };
    // The second script sees no scene, a clock at zero and no K, although the first loaded a
    // scene, waited and stored one: 1 pass from a.scn and 4 from b.scn.
    EXPECT_EQ(run(scripts, options()), "5 passed, 0 failed\n");
    GameOptions onDisk = options();
    onDisk.dataDir = dir_ / "data";
    std::string why;
    // The folder does not exist yet, so it is prepared before a runner is given it.
    ASSERT_TRUE(prepareDataDir(onDisk.dataDir, why)) << why;
    // With a data folder only the store outlives a script. K is still 7 in b.scn, while the scene,
    // the time and the probe count are fresh, so 3 of its 4 expectations pass.
    EXPECT_EQ(run(scripts, onDisk), "b.scn:4: expect store K absent: got 7\n4 passed, 1 failed\n");
    EXPECT_TRUE(fs::exists(onDisk.dataDir / "progress.db"));
}

TEST_F(ScenarioRunnerTest, SeedAndFrameRateComeFromTheOptions) {
    GameOptions o = options();
    o.fps = 30;
    o.seed = 5;
    // At 30 frames a second the load takes 2 frames and wait 1 takes 30, so the time is 32 / 30 =
    // 1.0666667, and the probe has counted 31 of those frames. The first roll is stored because
    // the second overwrites the field. They are equal only if the seed from the options acts like
    // the seed command and nothing draws a random number before the first roll.
    EXPECT_EQ(run({{"t.scn",
                    "load \"Probe\"\n" // boots first: two frames
                    "wait 1\n"
                    "expect value TestProbe.frames == 31\n"
                    "expect time == 1.0666667\n"
                    "call TestProbe.Roll\n"
                    "store int First TestProbe.roll\n"
                    "seed 5\n"
                    "call TestProbe.Roll\n"
                    "expect store First == TestProbe.roll\n"}},
                  o),
              "3 passed, 0 failed\n");
}

TEST_F(ScenarioRunnerTest, CallsConvertTheirArgumentAndFailuresInsideAreLogged) {
    // AddCalls gets 2 and then the entry's count of 1, hence 3 calls. An argument may be a literal
    // or a field path, and a reference can be passed on from one field to an operation. Fail hits
    // a missing reference inside the component; that goes to the log and the script continues, so
    // the expectations after it still run.
    EXPECT_EQ(run("load \"Probe\"\n"
                  "call TestProbe.AddCalls 2\n"
                  "call \"Probe\" TestProbe.AddCalls TestProbe.items[0].count\n"
                  "call TestProbe.SetDelay 2\n"
                  "call TestProbe.SetFlag true\n"
                  "call TestProbe.SetLabel TestProbe.items[0].name\n"
                  "call TestProbe.SetTarget TestProbe.target\n"
                  "call TestProbe.Fail\n"
                  "expect value TestProbe.calls == 3\n"
                  "expect value TestProbe.delay == 2\n"
                  "expect value TestProbe.flag == true\n"
                  "expect value TestProbe.label == \"one\"\n"
                  "expect value TestProbe.target == \"Probe/Child\"\n"
                  "expect log \"Missing reference in TestProbe.Fail on \\\"Probe\\\"\"\n"),
              "6 passed, 0 failed\n");
}

TEST_F(ScenarioRunnerTest, NumbersCompareWithinFloatPrecisionWholeNumbersExactly) {
    // The nearest float to 0.1 is not the nearest double, so an exact comparison would fail the
    // first check. Values that close count as equal, which also makes < fail and <= pass. 16777217
    // is 2^24 + 1, the first whole number a float cannot hold: compared as floats it would equal
    // 16777216, so whole numbers have to be compared exactly.
    EXPECT_EQ(run("load \"Probe\"\n"
                  "call TestProbe.SetDelay 0.1\n"
                  "expect value TestProbe.delay == 0.1\n"
                  "expect value TestProbe.delay < 0.1\n"
                  "expect value TestProbe.delay <= 0.1\n"
                  "call TestProbe.AddCalls 16777217\n"
                  "expect value TestProbe.calls == 16777216\n"
                  "expect value TestProbe.calls > 16777216\n"),
              "t.scn:4: expect value TestProbe.delay < 0.1: got 0.1\n"
              "t.scn:7: expect value TestProbe.calls == 16777216: got 16777217\n"
              "3 passed, 2 failed\n");
}

TEST_F(ScenarioRunnerTest, AFileThatCannotBeReadIsAnError) {
    std::ostringstream out;
    ScenarioRunner r(options(), out);
    // Both bad paths go to the same runner, to show that it still takes the next file after one it
    // cannot read. A folder gets a message of its own, different from that for a missing file.
    r.runFile(dir_ / "missing.scn");
    r.runFile(dir_);
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_NE(out.str().find("missing.scn: error: cannot read the script: no such file"), std::string::npos);
    EXPECT_NE(out.str().find("error: cannot read the script: it is not a file"), std::string::npos);
}

} // namespace
} // namespace app
