/*
 * Checks that ScriptWriter turns calls into script text the runner accepts. Calls carry the game
 * frame they belong to; the writer counts the frames its script has used up and writes the gap as
 * a frames line before the next step. One table compares the exact text, another shows that input
 * the runner could not read throws and leaves the writer empty, and the last test plays a written
 * script through ScenarioRunner.
 */
#include "app/scenario/ScriptWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "app/scenario/ScenarioRunner.h"

namespace app {
namespace {

TEST(ScriptWriter, WritesEachStepAsTheRunnerReadsIt) {
    struct Case {
        std::function<void(ScriptWriter&)> write;
        const char* text;
    };
    // Numbers are written in full and without an exponent: 1.5e-9 becomes 0.0000000015, and 0.1f,
    // widened to double, shows the digits that make it 0.10000000149011612. Targets built with
    // entity() are quoted paths, while plain strings go out as references, so "Player" and Player
    // differ.
    const Case cases[] = {
        {[](ScriptWriter& w) { w.boot(0); }, "boot\n"},
        {[](ScriptWriter& w) { w.load(0, "Urban City"); }, "load \"Urban City\"\n"},
        {[](ScriptWriter& w) { w.key(0, "tab", true); }, "key tab down\n"},
        {[](ScriptWriter& w) { w.key(0, "left shift", false); }, "key \"left shift\" up\n"},
        {[](ScriptWriter& w) { w.input(0, "Mouse X", -0.25); }, "input \"Mouse X\" -0.25\n"},
        {[](ScriptWriter& w) { w.input(0, "Horizontal", 1.5e-9); }, "input Horizontal 0.0000000015\n"},
        {[](ScriptWriter& w) { w.input(0, "Mouse Y", 0.1f); }, "input \"Mouse Y\" 0.10000000149011612\n"},
        {[](ScriptWriter& w) { w.turn(0, "Player", -2.5e16); }, "turn Player -25000000000000000\n"},
        {[](ScriptWriter& w) { w.click(0, ScriptWriter::entity("Canvas/Main Menu/Play")); },
         "click \"Canvas/Main Menu/Play\"\n"},
        {[](ScriptWriter& w) { w.click(0, ScriptWriter::child("levelSelection.LevelButtons[1]", "Locked")); },
         "click levelSelection.LevelButtons[1]/Locked\n"},
        {[](ScriptWriter& w) { w.click(0, ScriptWriter::child(ScriptWriter::entity("A/B"), "Say \"hi\"")); },
         "click \"A/B\"/\"Say \\\"hi\\\"\"\n"},
        {[](ScriptWriter& w) { w.slide(0, "Soundsetting.volumeSilder", 0.5); },
         "slide Soundsetting.volumeSilder 0.5\n"},
        {[](ScriptWriter& w) { w.turn(0, ScriptWriter::entity("Player"), 123456.75); }, "turn \"Player\" 123456.75\n"},
        {[](ScriptWriter& w) { w.sdk(0, "country \"DE\""); }, "sdk country \"DE\"\n"},
        {[](ScriptWriter& w) { w.seed(0, 7); }, "seed 7\n"},
        {[](ScriptWriter& w) { w.store(0, "TotalEarning", -5); }, "store int TotalEarning -5\n"},
        {[](ScriptWriter& w) { w.command(0, "network off"); }, "network off\n"},
        {[](ScriptWriter& w) { w.comment("a draft\n\nof a run"); }, "# a draft\n#\n# of a run\n"},
        {[](ScriptWriter& w) { w.expectScene("MainMenu"); }, "expect scene \"MainMenu\"\n"},
        {[](ScriptWriter& w) { w.expectActive(ScriptWriter::entity("Menu/Intro"), false); },
         "expect inactive \"Menu/Intro\"\n"},
        {[](ScriptWriter& w) { w.expectText("Main_Menu.TotalCOins", "say \"1\" \\"); },
         "expect text Main_Menu.TotalCOins \"say \\\"1\\\" \\\\\"\n"},
        {[](ScriptWriter& w) { w.expectStore("TotalEarning", 1250); }, "expect store TotalEarning == 1250\n"},
        {[](ScriptWriter& w) { w.expectStore("odd key", "0"); }, "expect store \"odd key\" == \"0\"\n"},
        {[](ScriptWriter& w) { w.expect("count Soldier >= 2"); }, "expect count Soldier >= 2\n"},
        {[](ScriptWriter& w) { w.expect("expect quit"); }, "expect quit\n"},
        // Frames: boot and load run one each, a load before boot two; late steps follow at once.
        {[](ScriptWriter& w) {
             // Boot has used frame 1, so reaching 120 takes 119 more. The key asked for at 100 is
             // late and follows at once, running to 130 adds 10, and 125 lies behind by then and
             // writes nothing.
             w.boot(0);
             w.click(120, "Main_Menu");
             w.key(100, "tab", true);
             w.runTo(130);
             w.runTo(125);
         },
         "boot\nframes 119\nclick Main_Menu\nkey tab down\nframes 10\n"},
        {[](ScriptWriter& w) {
             // The load before any boot has used 2 frames, so frame 5 is 3 away. The second load
             // uses one, which leaves 4 to reach 10.
             w.load(0, "MainMenu");
             w.key(5, "tab", true);
             w.load(5, "gunselection");
             w.key(10, "tab", false);
         },
         "load \"MainMenu\"\nframes 3\nkey tab down\nload \"gunselection\"\nframes 4\nkey tab up\n"},
    };
    for (const auto& c : cases) {
        ScriptWriter w;
        c.write(w);
        EXPECT_EQ(w.text(), c.text);
    }
}

TEST(ScriptWriter, RefusesWhatTheRunnerCouldNotRead) {
    // A line break inside a name would start a new script line, so the key name that carries boot
    // after a break must be refused rather than quoted. The number row touches no writer; there
    // just the throw counts.
    const std::function<void(ScriptWriter&)> cases[] = {
        [](ScriptWriter& w) { w.click(0, "Canvas/Main Menu"); }, // a path must be quoted
        [](ScriptWriter& w) { w.click(0, "Main_Menu..x"); },
        [](ScriptWriter& w) { w.click(0, ""); },
        [](ScriptWriter& w) { w.key(0, "a\nboot", true); },
        [](ScriptWriter& w) { w.expectText("Main_Menu.TotalCOins", "two\nlines"); },
        [](ScriptWriter& w) { w.expect("sceen \"MainMenu\""); },
        [](ScriptWriter& w) { w.expect("scene"); },
        [](ScriptWriter& w) { w.sdk(0, "interstitial fill"); },
        [](ScriptWriter& w) { w.sdk(0, "interstitial refill on"); },
        [](ScriptWriter& w) { w.sdk(0, "close\nboot"); },
        [](ScriptWriter& w) { w.command(0, "expect quit"); }, // an expectation is no command
        [](ScriptWriter& w) { w.command(0, "network maybe"); },
        [](ScriptWriter&) { ScriptWriter::number(std::numeric_limits<double>::infinity()); },
    };
    for (const auto& write : cases) {
        ScriptWriter w;
        EXPECT_THROW(write(w), std::invalid_argument) << w.text();
        // The text is checked after the throw: a refused call must leave no half-written line
        // behind and must not count as an expectation.
        EXPECT_EQ(w.text(), "");
        EXPECT_EQ(w.expectations(), 0u);
    }
}

// A written script runs in the game and its expectations hold.
TEST(ScriptWriter, ItsScriptPassesInTheGame) {
    ScriptWriter w;
    w.comment("the main menu after the splash");
    w.boot(0);
    w.runTo(541);
    w.expectScene("MainMenu");
    w.expectActive(ScriptWriter::entity("Menu/Intro"));
    w.expectText("Main_Menu.TotalCOins", "0");
    w.expectStore("musicVolume", 1);
    w.click(541, ScriptWriter::entity("Menu/Settings"));
    w.expectActive(ScriptWriter::entity("Menu/Sound/Panel"));
    // Builds "Menu/Sound"/Panel/Volume: a quoted path followed by child names, which are added as
    // plain text.
    w.slide(542, ScriptWriter::child(ScriptWriter::entity("Menu/Sound"), "Panel") + "/Volume", 0.25);
    w.expect("store musicVolume == 0.25");
    // Expectations take no frames, so the count stays at the slide's 542.
    EXPECT_EQ(w.frame(), 542u);
    EXPECT_EQ(w.expectations(), 6u);

    GameOptions o;
    // The script runs against the game's own scenes, since it names the main menu and its widgets.
    o.scenesDir = std::filesystem::path(FPS_SOURCE_DIR) / "scenes";
    std::ostringstream out;
    ScenarioRunner r(o, out);
    r.runText(w.text(), "draft.scn");
    r.printSummary();
    EXPECT_EQ(out.str(), "6 passed, 0 failed\n") << w.text();
    EXPECT_EQ(r.exitCode(), 0);
}

} // namespace
} // namespace app
