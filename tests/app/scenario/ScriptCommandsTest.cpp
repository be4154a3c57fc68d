// The scenario commands beyond the engine core, on the runner's own test scenes: each form
// does what it says, and each expectation fails with what was there.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/scenario/ScenarioRunner.h"
#include "app/scenario/ScriptCommands.h"
#include "platform/engine/input/Input.h"
#include "platform/framework/DamageReceiver.h"
#include "platform/sdk/Sdks.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSoldierDamage.h"

namespace app {

// A soldier damage type of other fields than the runner's own, to show that soldier targets
// reach the fields of the receiver's own type.
class TestMechDamage : public framework::DamageReceiver {
public:
    float armour = 40;
    void ApplyDamage(float damage, glm::vec3, glm::vec3, engine::Entity*, bool, bool, engine::Rigidbody*,
                     float) override {
        armour -= damage;
    }
    // Gives the commands a count of hit points without their knowing the field it comes from. Once
    // it reaches zero the soldier no longer counts as alive, which is how enemy#0 passes from Mech
    // to Walker after a kill.
    float remainingHitPoints() const override { return armour; }
};

// Makes the type and its field known by name to scenes and scripts. The scene file asks for the
// component as "TestMechDamage", and a script reads enemy#0.armour; hitPoints is not registered
// here, so asking a Mech for it is an error, as ReportsScriptErrors checks.
ENGINE_COMPONENT(TestMechDamage) { t.field("armour", &TestMechDamage::armour); }

namespace {

namespace fs = std::filesystem;

// Gives each test its own scenes folder and a run() that returns what the runner printed. Scripts
// pick a scene by the name the manifest gives it, and the exit code of the latest run is left in
// exitCode_ for the test to check.
class ScriptCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "scenes");
        // The manifest written below names its scenes by bare file name, so the shared ones are
        // copied in next to the ones made here.
        for (const char* f : {"runner_ui.json", "runner_sdk.json", "runner_soldiers.json", "runner_physics.json"})
            fs::copy_file(fs::path(FPS_SOURCE_DIR) / "tests" / "scenes" / f, dir_ / "scenes" / f);
        write("scenes/manifest.json", R"({ "startup": "Boot", "scenes": { "Boot": "boot.json",
            "Ui": "runner_ui.json", "Sdk": "runner_sdk.json", "Soldiers": "runner_soldiers.json",
            "Physics": "runner_physics.json", "Mechs": "mechs.json" } })");
        write("scenes/boot.json", R"({ "entities": [] })");
        // No player anywhere: hits from the player come from in front of the soldier.
        write("scenes/mechs.json", R"({ "entities": [
            { "name": "Mech", "position": [ 2, 0, 0 ],
              "components": [ { "type": "AI", "fields": { "sightRange": 0 } }, { "type": "TestMechDamage" } ] },
            { "name": "Walker", "components": [ { "type": "AI", "fields": { "sightRange": 0 } }, { "type": "TestSoldierDamage" } ] },
            { "name": "Zone", "components": [ { "type": "BoxCollider", "fields": { "isTrigger": true } } ] } ] })");
    }

    // The stream is a temporary, so it is flushed and closed when the statement ends and the scene
    // can be read right after; binary mode writes line ends as given.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    GameOptions options() const {
        GameOptions o;
        o.scenesDir = dir_ / "scenes";
        return o;
    }

    // Runs the script in `game` (a fresh one when none); returns the output.
    std::string run(const std::string& text, Game* game = nullptr) {
        // A new runner per call starts its counts and exit code afresh, while a game passed in
        // keeps its world, so several calls can act on one scene step by step.
        std::ostringstream out;
        ScenarioRunner r(options(), out);
        if (game) r.runIn(*game, text, "t.scn");
        else r.runText(text, "t.scn");
        r.printSummary();
        // As the tests use it: 1 when an expectation failed, 2 when the script itself was at
        // fault.
        exitCode_ = r.exitCode();
        return out.str();
    }

    testsupport::TempDir tmp_{"fps-commands"};
    // Initialised from tmp_, so it must stay declared after it: members are set up in the order of
    // declaration.
    fs::path dir_ = tmp_.path();
    int exitCode_ = -1;
};

// One row of the table below. The script is built as a load of scene, then setup, then line; got
// is the text that must follow "got" in the report.
struct FailCase {
    const char* scene;
    const char* setup; // lines before the expectation, after the load
    const char* line;  // the expectation, which must fail
    const char* got;
};

TEST_F(ScriptCommandsTest, EachExpectationFailsWithWhatWasThere) {
    // Some rows sit close to a limit. With no tolerance given, 3.02 against 3 already fails, and
    // so does a yaw of 90.2 against 90. Yaw 350 with tolerance 5 fails at 10, since the two are 20
    // degrees apart. Reported positions are rounded to four decimals: 1.23456 shows as 1.2346, and
    // -0.00001 as plain 0. Soldier numbers count the living, so killing enemy#0 twice kills both
    // enemies in turn, and the ally's death then leaves 0 soldiers.
    const FailCase cases[] = {
        {"Ui", "", "expect text \"Canvas/Play\" \"play\"", "\"Play\""},
        {"Ui", "", "expect text \"Canvas/Title\" \"Canvas/Play\"", "\"Ready \\\"now\\\"\""}, // a quoted text is literal
        {"Ui", "set TestProbe.target \"Canvas/Play\"", "expect text \"Canvas/Title\" TestProbe.target",
         "\"Ready \\\"now\\\"\""},
        {"Ui", "", "expect text \"Crate\" \"x\"", "nothing (\"Crate\" has no Text)"},
        {"Ui", "", "expect text \"Canvas/Nope\" \"x\"", "nothing (no entity \"Canvas/Nope\")"},
        {"Ui", "", "expect sprite \"Canvas/Badge\" \"star\"", "no sprite"},
        {"Ui", "", "expect sprite \"Canvas/Locked\" TestProbe.label", "\"padlock\""},
        {"Ui", "", "expect interactable \"Canvas/Locked\"", "not interactable"},
        {"Ui", "", "expect notinteractable \"Canvas/Play\"", "interactable"},
        {"Ui", "", "expect interactable \"Canvas/Title\"", "nothing (\"Canvas/Title\" has no Button)"},
        {"Ui", "", "expect animator \"Canvas/Badge\" state \"Idle\"", "no state played"},
        {"Ui", "call Animator.Play \"Pop\"", "expect animator \"Canvas/Badge\" state \"Idle\"", "\"Pop\""},
        {"Ui", "", "expect animator \"Canvas/Badge\" bool \"Shown\" true", "false"},
        {"Ui", "", "expect animator \"Canvas/Badge\" bool \"Hidden\" false", "no bool parameter \"Hidden\""},
        {"Ui", "call Animator.SetTrigger \"Flash\"", "expect animator Animator trigger \"Flash\" == 0", "1"},
        {"Ui", "", "expect animator Animator trigger \"Boom\" == 1", "0"}, // never set, as no such trigger can be
        {"Ui", "", "expect animator \"Crate\" state \"Idle\"", "nothing (\"Crate\" has no Animator)"},
        {"Ui", "", "expect position \"Crate/Lid\" 1 3 3.02", "1 3 3"},
        {"Ui", "move \"Crate\" 0 0 0", "expect position \"Crate\" 0.1 0 0 0.05", "0 0 0"},
        {"Ui", "", "expect yaw \"Crate\" 90.2", "90"},
        {"Ui", "move \"Crate\" 0.00001 -0.00001 1.23456", "expect position \"Crate\" 0 0 0", "0 0 1.2346"},
        {"Ui", "turn \"Crate\" 10", "expect yaw \"Crate\" 350 5", "10"},
        {"Ui", "", "expect played \"beep\" > 0", "0"},
        // A target stands for the clip name it holds, a number field for its decimal text.
        {"Ui", "call AudioSource.Play\nset TestProbe.label \"beep\"", "expect played TestProbe.label == 2", "1"},
        {"Ui", "set TestProbe.calls 7", "expect text \"Canvas/Title\" TestProbe.calls", "\"Ready \\\"now\\\"\""},
        {"Ui", "call TestProbe.OpenUrl \"https://a.example\"", "expect url \"https://b.example\"",
         "\"https://a.example\""},
        {"Ui", "", "expect url \"https://b.example\"", "no link opened"},
        {"Ui", "", "expect quit", "no quit request"},
        {"Sdk", "", "expect sdk initialize == 1", "0"},
        {"Sdk", "call TestSdkProbe.LogEvent \"subway\"", "expect analytics \"subway\" == 2", "1"},
        {"Sdk", "", "expect analytics \"subway\" \"value\" == 3", "no \"subway\" event"},
        {"Sdk", "call TestSdkProbe.LogEvent \"subway\"", "expect analytics \"subway\" \"level\" == 3",
         "no parameter \"level\" in the last \"subway\" event"},
        {"Sdk", "call TestSdkProbe.LogEvent \"subway\"", "expect analytics \"subway\" \"value\" > 3", "\"3\""},
        {"Sdk", "set TestSdkProbe.eventValue \"three\"\ncall TestSdkProbe.LogEvent \"subway\"",
         "expect analytics \"subway\" \"value\" == 3", "\"three\""},
        {"Sdk", "call TestSdkProbe.LogEvent \"subway\"", "expect analytics \"subway\" \"count\" == \"2\"", "1"},
        {"Sdk", "call TestSdkProbe.Indicator \"Shot\"", "expect indicator \"Shot\" == 0", "1"},
        {"Soldiers", "", "expect hitpoints < 100", "100"},
        {"Soldiers", "", "expect invulnerable true", "false"},
        {"Soldiers", "", "expect crouched true", "false"},
        {"Soldiers", "", "expect owned \"Player/Weapons/Rifle\" true", "false"},
        {"Soldiers", "", "expect weapon \"Player/Weapons/Rifle\"", "\"Player/Weapons/Pistol\""},
        {"Soldiers", "", "expect weapon \"Soldiers/Grunt\"", "\"Soldiers/Grunt\" is in no weapon inventory"},
        {"Soldiers", "", "expect value enemy#2.hitPoints == 1", "nothing (there are 2 enemies alive)"},
        {"Soldiers", "", "expect value ally#1 == \"Soldiers/Buddy\"", "nothing (there is 1 ally alive)"},
        {"Soldiers", "kill enemy#0\nkill enemy#0\nkill ally#0", "expect value soldier#0.anything == 1",
         "nothing (there are 0 soldiers alive)"},
        {"Boot", "", "expect hitpoints == 100", "nothing (no live FPSPlayer)"},
        {"Physics", "", "expect kinematic \"Ball\" true", "false"},
        {"Physics", "", "expect kinematic \"Crate\" false", "true"},
        {"Physics", "", "expect kinematic \"Wall\" true", "nothing (\"Wall\" has no Rigidbody)"},
        {"Physics", "", "expect enabled \"Wall\" BoxCollider false", "true"},
        {"Physics", "", "expect enabled \"Wall\" Rigidbody true", "nothing (\"Wall\" has no Rigidbody)"},
        {"Ui", "", "expect colour \"Canvas/Badge\" \"color\" 1 0.9 1 1", "1 1 1 1"},
        {"Ui", "", "expect colour \"Canvas/Badge\" \"_Color0\" 1 1 1 1", "nothing (\"Canvas/Badge\" has no Material)"},
        {"Ui", "", "expect colour \"Crate\" \"color\" 1 1 1 1", "nothing (\"Crate\" has no Material or Image)"},
    };
    for (const auto& c : cases) {
        std::string script = std::string("load \"") + c.scene + "\"\n" + c.setup + "\n" + c.line + "\n";
        int line = 3 + static_cast<int>(std::count(c.setup, c.setup + std::strlen(c.setup), '\n'));
        EXPECT_EQ(run(script),
                  "t.scn:" + std::to_string(line) + ": " + c.line + ": got " + c.got + "\n0 passed, 1 failed\n")
            << c.line;
        // A value that is missing altogether, such as the text of an entity with no Text, is still
        // a failed expectation (1) and not a script error (2).
        EXPECT_EQ(exitCode_, 1) << c.line;
    }
}

// Pairs a script with a part of the message it must give. Where the part starts with t.scn and a
// line number, the place is checked as well. The sdk rows load no scene, as those commands are
// refused for their own words; in the bare hurt row the missing player is the error.
TEST_F(ScriptCommandsTest, ReportsScriptErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"load \"Ui\"\nclick \"Crate\"", "t.scn:2: error: \"Crate\" has no Button"},
        {"load \"Ui\"\nslide \"Canvas/Volume\" 1000000000000000000000000000000000000000",
         "the number is out of a float's range"},
        {"load \"Ui\"\nexpect text \"Canvas/Play\" 5", "expected a text, or an entity with a Text, got 5"},
        {"load \"Ui\"\nexpect position Crate 0 0 0 -1", "a tolerance must not be negative"},
        {"load \"Ui\"\nexpect animator Animator bool \"Shown\" maybe", "expected true|false, got maybe"},
        {"load \"Ui\"\nexpect animator Animator trigger \"Flash\" == \"x\"", "a number cannot be compared with a text"},
        {"sdk close", "t.scn:1: error: no full-screen ad is open"},
        {"sdk tier4 fill on", "expected interstitial|rewarded|appopen|banner|mrec|tier1|tier2|tier3"},
        {"sdk reward maybe", "expected on|off, got maybe"},
        {"sdk revenue -1", "revenue must not be negative"},
        {"sdk interstitial fill 1.5", "fill must be from 0 to 1, got 1.5"},
        {"sdk tier2 latency 3 1", "latency MIN MAX: 1 is less than 3"},
        {"sdk banner cap 1 10", "caps are for interstitial, rewarded and appopen"},
        {"sdk rewarded cap 0.5 10", "cap N S: N must be a whole number of at least 0, got 0.5"},
        {"sdk refresh -30", "refresh must be seconds of at least 0, got -30"},
        {"sdk profile slow", "expected phone|instant, got slow"},
        {"sdk consent maybe", "expected granted|denied|unknown, got maybe"},
        {"sdk country 5", "expected a text, got 5"},
        {"expect sdk loadInterstitials == 0", "no SDK call is named \"loadInterstitials\""},
        {"expect analytics \"e\" \"p\" == true", "an analytics parameter holds a number or a text"},
        {"hurt 5", "no live FPSPlayer"},
        {"load \"Soldiers\"\nhurt -5", "hurt takes hit points to take, not -5"},
        {"load \"Soldiers\"\ndamage enemy#0 -5", "a hit takes hit points, not -5"},
        {"load \"Soldiers\"\ndamage enemy#9 5", "t.scn:2: error: there are 2 enemies alive"},
        {"load \"Soldiers\"\ndamage \"Player\" 5", "\"Player\" has no soldier damage"},
        {"load \"Soldiers\"\nkill \"Soldiers/Corpse\"", "\"Soldiers/Corpse\" has no hit points left"},
        {"load \"Soldiers\"\ndamage enemy#0 5 from \"Nowhere\"", "no entity \"Nowhere\""},
        {"load \"Mechs\"\nexpect value enemy#0.hitPoints == 1", "TestMechDamage has no field \"hitPoints\""},
        {"load \"Ui\"\nkey Jump sideways", "expected down|up, got sideways"},
        {"load \"Physics\"\nenter \"Wall\"", "t.scn:2: error: \"Wall\" has no trigger collider"},
        {"load \"Physics\"\nstay \"Gate\" by \"Gate\"", "\"Gate\" cannot touch its own trigger"},
        {"load \"Physics\"\nexit \"Gate\" with \"Ball\"", "expected by, got with"},
        {"load \"Mechs\"\nenter \"Zone\"", "no entity is named \"Player\""},
        {"load \"Mechs\"\nenter \"Zone\" by \"Mech\"", "\"Mech\" has no collider"},
    };
    for (auto& [script, want] : cases) {
        std::string out = run(script);
        EXPECT_NE(out.find(want), std::string::npos) << script << "\n" << out;
        EXPECT_EQ(exitCode_, 2) << script;
    }
}

// What a hit hands the soldier's damage receiver, by where it comes from.
TEST_F(ScriptCommandsTest, HitsComeFromTheirAttacker) {
    { // one live world at a time: the player's instance slot is class-wide
        // All scripts of this block run in this one game. The pointers taken below stay good only
        // as long as no later script loads a scene again, so the load is done once, up front.
        Game game(options());
        // Doubles as a check that the load worked, as the entities looked up next are dereferenced
        // without a test for null.
        ASSERT_EQ(run("load \"Soldiers\"\nexpect scene \"Soldiers\"\n", &game), "1 passed, 0 failed\n");
        engine::World& w = game.world();
        auto* grunt = w.findPath("Soldiers/Grunt")->get<testsupport::TestSoldierDamage>();
        auto* brute = w.findPath("Soldiers/Brute")->get<testsupport::TestSoldierDamage>();
        engine::Entity* player = w.findPath("Player");
        engine::Entity* buddy = w.findPath("Soldiers/Buddy");

        // With no source named, the hit is the player's: it comes from where the player stands,
        // travels towards the soldier and carries the player flag.
        run("damage enemy#0 10\n", &game);
        EXPECT_EQ(grunt->lastAttacker.get(), player);
        EXPECT_EQ(grunt->lastAttackerPosition, glm::vec3(0, 0, -5));
        EXPECT_EQ(grunt->lastDirection, glm::vec3(0, 0, 1));
        EXPECT_TRUE(grunt->lastFromPlayer);
        EXPECT_FALSE(grunt->lastExplosion);

        run("damage \"Soldiers/Grunt\" 10 from ally#0\n", &game);
        EXPECT_EQ(grunt->lastAttacker.get(), buddy);
        EXPECT_EQ(grunt->lastAttackerPosition, glm::vec3(3, 0, 0));
        // The direction is the unit vector from attacker to soldier. Buddy stands at (3, 0, 0) and
        // Grunt at (0, 0, 5), so it is (-3, 0, 5) divided by the root of 34, or 5.831: x = -0.5145
        // and z = 0.8575.
        EXPECT_NEAR(grunt->lastDirection.x, -0.5145f, 1e-3f);
        EXPECT_NEAR(grunt->lastDirection.z, 0.8575f, 1e-3f);
        EXPECT_FALSE(grunt->lastFromPlayer);
        EXPECT_EQ(grunt->hitPoints, 80);

        run("kill enemy#1 from explosion\n", &game);
        // A kill is one hit for just the hit points left, here 200, which brings the soldier to
        // exactly 0. An explosion has a position and pushes straight up, but names no attacker and
        // is not the player's.
        EXPECT_EQ(brute->lastDamage, 200);
        EXPECT_EQ(brute->hitPoints, 0);
        EXPECT_EQ(brute->lastAttacker.get(), nullptr);
        EXPECT_EQ(brute->lastAttackerPosition, glm::vec3(-4, 0, 5));
        EXPECT_EQ(brute->lastDirection, glm::vec3(0, 1, 0));
        EXPECT_TRUE(brute->lastExplosion);
        EXPECT_FALSE(brute->lastFromPlayer);
    }

    // No player in the scene: the hit still counts as the player's, from in front of the soldier.
    Game mechs(options());
    // Traces the field of the other damage type: 40 at the start, 25 after a hit of 15. The kill
    // then takes Mech out of the living, so enemy#0 means Walker from there on.
    EXPECT_EQ(
        run("load \"Mechs\"\nexpect value enemy#0.armour == 40\ndamage enemy#0 15\nexpect value enemy#0.armour == 25\n"
            "kill enemy#0\nexpect value enemy#0 == \"Walker\"\n",
            &mechs),
        "3 passed, 0 failed\n");
    auto* walker = mechs.world().findPath("Walker")->get<testsupport::TestSoldierDamage>();
    run("damage enemy#0 1\n", &mechs);
    EXPECT_TRUE(walker->lastFromPlayer);
    EXPECT_EQ(walker->lastAttacker.get(), nullptr);
    // Walker has no position in the scene and stands at the origin, so the hit starts one unit
    // ahead of it along z and travels back towards it.
    EXPECT_EQ(walker->lastAttackerPosition, glm::vec3(0, 0, 1));
    EXPECT_EQ(walker->lastDirection, glm::vec3(0, 0, -1));
}

// Feeds the same game from separate scripts to show that a key or axis keeps its value between
// frames and between runs until a script sets it again.
TEST_F(ScriptCommandsTest, InputIsHeldUntilChanged) {
    Game game(options());
    run("input \"Mouse X\" -0.5\nkey \"left shift\" down\nframes 1\n", &game);
    engine::Input& in = engine::inputOf(game.world());
    EXPECT_EQ(in.axis("Mouse X"), -0.5f);
    EXPECT_TRUE(in.key("left shift"));
    run("frames 1\n", &game);
    EXPECT_TRUE(in.key("left shift"));
    run("key \"left shift\" up\ninput \"Mouse X\" 0\nframes 1\n", &game);
    EXPECT_FALSE(in.key("left shift"));
    EXPECT_EQ(in.axis("Mouse X"), 0.0f);
}

TEST_F(ScriptCommandsTest, SdkCommandsSetTheBehaviour) {
    Game game(options());
    const sdk::Behaviour& b = sdk::of(game.world()).behaviour();
    run("sdk mrec fill off\nsdk tier2 fill off\nsdk reward off\nsdk autoclose off\nsdk revenue 0.5\n"
        "sdk country \"DE\"\nsdk network \"Net\"\nsdk precision \"estimated\"\n",
        &game);
    EXPECT_EQ(b.fillChance(sdk::AdFormat::Mrec), 0.0);
    EXPECT_EQ(b.fillChance(sdk::AdFormat::Banner), 1.0);
    EXPECT_EQ(b.tierFillChance(1), 1.0);
    EXPECT_EQ(b.tierFillChance(2), 0.0);
    EXPECT_FALSE(b.reward);
    EXPECT_FALSE(b.autoclose);
    EXPECT_EQ(b.revenue, 0.5);
    EXPECT_EQ(b.country, "DE");
    EXPECT_EQ(b.network, "Net");
    EXPECT_EQ(b.precision, "estimated");

    run("sdk profile phone\n", &game);
    EXPECT_EQ(b.profile, sdk::Profile::Phone);
    EXPECT_EQ(b.fillChance(sdk::AdFormat::Mrec), 0.9); // the profile's own defaults, not the lines before
    // The revenue of 0.5 set above is gone too: a profile replaces the settings, so a script has
    // to choose its profile before the lines that adjust it.
    EXPECT_EQ(b.revenue, 1000.0);
    run("sdk tier3 fill 0.25\nsdk rewarded latency 2 5\nsdk timeout 7\nsdk refresh 45\nsdk revenue unknown\n"
        "sdk revenuetiming late\nsdk rewardorder after\nsdk consent denied\nsdk consentdelay 4\n"
        "sdk interstitial cap 3 90\n",
        &game);
    EXPECT_EQ(b.tierFillChance(3), 0.25);
    // The latency is optional, and dereferencing an empty one is undefined, so the test stops here
    // if the command has not set it.
    ASSERT_TRUE(b.loadLatency[static_cast<std::size_t>(sdk::AdFormat::Rewarded)]);
    EXPECT_EQ(b.loadLatency[static_cast<std::size_t>(sdk::AdFormat::Rewarded)]->max, 5.0);
    EXPECT_EQ(b.timeout, 7.0);
    EXPECT_EQ(b.refresh, 45.0);
    // Unknown revenue is kept as a negative number. A script says it with this word, since a plain
    // negative amount is refused as an error.
    EXPECT_LT(b.revenue, 0.0);
    EXPECT_EQ(b.lateRevenueChance, 1.0);
    EXPECT_EQ(b.rewardAfterChance, 1.0);
    EXPECT_EQ(b.consent, sdk::Consent::Denied);
    EXPECT_EQ(b.consentDelay, 4.0);
    EXPECT_EQ(b.caps[0].shows, 3);
    EXPECT_EQ(b.caps[0].seconds, 90.0);
    run("sdk revenue 2\nsdk revenuetiming ontime\nsdk profile instant\n", &game);
    EXPECT_EQ(b.revenue, 1000.0);
    EXPECT_EQ(b.profile, sdk::Profile::Instant);
}

// A script's world starts the SDKs as scripts are written for, and a data folder gets the logs.
TEST_F(ScriptCommandsTest, TheGameStartsTheSdksAndKeepsItsLogsInTheDataFolder) {
    GameOptions o = options();
    o.dataDir = dir_ / "data";
    std::string why;
    ASSERT_TRUE(prepareDataDir(o.dataDir, why)) << why;
    {
        // The game lives in this block so that it is gone, and its log files closed, before they
        // are read back below.
        Game game(o);
        const sdk::Behaviour& b = sdk::of(game.world()).behaviour();
        for (std::size_t f = 0; f < sdk::kAdFormats; ++f) EXPECT_TRUE(b.fill[f]);
        for (int t = 1; t <= 3; ++t) EXPECT_EQ(b.tierFillChance(t), 1.0);
        EXPECT_TRUE(b.reward);
        EXPECT_TRUE(b.autoclose);
        EXPECT_EQ(b.answerDelay(), 0.0);
        EXPECT_TRUE(b.dependencyFailure.empty());
        std::ostringstream out;
        ScenarioRunner r(o, out);
        r.runIn(game, "load \"Sdk\"\ncall TestSdkProbe.LogEvent \"subway\"\nexpect scene \"Sdk\"\n", "t.scn");
        // No summary is asked for here, so empty output means that no expectation or line failed:
        // a passing one prints nothing.
        EXPECT_EQ(out.str(), "");
    }
    std::ifstream events(o.dataDir / "analytics.jsonl");
    std::string line;
    // The event must be on the very first line, so the start of the game itself may not log any
    // event ahead of it.
    ASSERT_TRUE(std::getline(events, line));
    EXPECT_NE(line.find("\"event\":\"subway\""), std::string::npos) << line;
    std::stringstream log;
    // Copies the whole file into memory. A missing or empty file leaves log empty, and the search
    // below then fails.
    log << std::ifstream(o.dataDir / "game.log").rdbuf();
    EXPECT_NE(log.str().find("Scene \"Sdk\" loaded"), std::string::npos) << log.str();

    // Without a data folder nothing is written anywhere.
    Game inMemory(options());
    EXPECT_TRUE(sdk::of(inMemory.world()).analytics().file().empty());
}

} // namespace
} // namespace app
