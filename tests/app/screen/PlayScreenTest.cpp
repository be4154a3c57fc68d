/*
 * Tests a PlayScreen against a small world loaded from a scene written to a temporary folder. A
 * test changes entities, then frame() steps the world and refreshes the screen, which compares
 * what it now sees with what it saw before and lists the panels and texts that changed. Besides
 * those lists the tests read buttons, bars and visible widgets by name. A parameterised suite
 * makes structural changes and holds the running screen against one freshly built on the same
 * world.
 */
#include "app/screen/PlayScreen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "tests/support/TempDir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A pause panel with a title and a button, a HUD group whose widgets are its children, a text,
// an entity without widgets, an overlay template and a template of a labelled button.
constexpr const char* kScene = R"({ "entities": [
  { "name": "Panel", "active": false, "components": [ { "type": "Image" } ], "children": [
      { "name": "Title", "components": [ { "type": "Text", "fields": { "text": "Paused" } } ] },
      { "name": "Resume", "components": [ { "type": "Button" } ], "children": [
          { "name": "Label", "components": [ { "type": "Text", "fields": { "text": "Resume" } } ] } ] },
      { "name": "Quit", "components": [ { "type": "Button", "fields": { "interactable": false } },
                                         { "type": "Text", "fields": { "text": "Quit" } } ] } ] },
  { "name": "HUD", "children": [
      { "name": "Controls", "active": false, "children": [
          { "name": "Fire", "components": [ { "type": "Image" } ] },
          { "name": "Jump", "components": [ { "type": "Image" } ] } ] } ] },
  { "name": "Info", "components": [ { "type": "Text", "fields": { "text": "Hello" } } ] },
  { "name": "Bar", "components": [ { "type": "Scrollbar", "fields": { "size": 0.25 } } ] },
  { "name": "Health", "components": [ { "type": "Slider" } ] },
  { "name": "Ghost" }
],
"templates": { "Overlay": { "name": "Overlay", "components": [ { "type": "Text", "fields": { "text": "Loading..." } } ] },
  "Offer": { "name": "Offer", "components": [ { "type": "Button" } ], "children": [
      { "name": "Label", "components": [ { "type": "Text", "fields": { "text": "Take it" } } ] } ] } } })";

// Holds the world, the screen on top of it and helpers that turn the change lists into short
// strings for comparison. Tests start two frames after the load, when the scene's opening state
// has been taken in.
class PlayScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_ / "manifest.json") << R"({ "startup": "Menu", "scenes": { "Menu": "menu.json" } })";
        std::ofstream(dir_ / "menu.json") << kScene;
        engine::WorldOptions o;
        o.scenesDir = dir_;
        world_ = std::make_unique<engine::World>(o);
        screen_ = std::make_unique<PlayScreen>(*world_);
        load();
        frame(); // the scene's start
    }
    // The screen was built on a reference to the world, so it goes first.
    void TearDown() override {
        screen_.reset();
        world_.reset();
    }

    void load() {
        world_->loadScene("Menu");
        frame();
    }
    // Change lists cover one refresh, so a test has to look at them before calling this again. The
    // world moves first, so the screen reads the state after the step.
    void frame() {
        world_->frame(1.0 / 60);
        screen_->refresh();
    }
    // The path must exist and use current names: a failed lookup would be dereferenced.
    engine::Entity& at(const char* path) { return *world_->findPath(path); }

    // Writes a change as, for example, shown Panel "Paused" [Resume]: texts in quotes, buttons in
    // brackets, in the order the screen lists them.
    std::vector<std::string> panels() const {
        std::vector<std::string> out;
        for (const auto& c : screen_->panelChanges()) {
            std::string s = (c.shown ? "shown " : "hidden ") + c.name;
            for (const auto& t : c.texts) s += " \"" + t + "\"";
            for (const auto& b : c.buttons) s += " [" + b + "]";
            out.push_back(s);
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& t : screen_->textChanges()) out.push_back(t.name + "=" + t.text);
        return out;
    }

    testsupport::TempDir tmp_{"fps-screen"};
    fs::path dir_ = tmp_.path();
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<PlayScreen> screen_;
};

using Lines = std::vector<std::string>;

TEST_F(PlayScreenTest, ANewSceneIsTheScreenItselfAndItsTextsAreNew) {
    // Reloading the same scene: a new screen again, and what was seen is forgotten.
    load();
    // The load in SetUp has already shown this scene, so Info would be old news if the screen had
    // kept what it saw.
    EXPECT_TRUE(screen_->sceneChanged());
    EXPECT_EQ(panels(), Lines{});
    EXPECT_EQ(texts(), Lines{"Info=Hello"}) << "hidden texts and button labels are not news";

    // What the scene's first frame shows or hides is how it starts.
    at("Panel").setActive(true);
    frame();
    EXPECT_FALSE(screen_->sceneChanged());
    EXPECT_EQ(panels(), Lines{});
    EXPECT_EQ(texts(), Lines{"Title=Paused"}) << "new, as every text of the new scene";
    // The opening is over by now, so hiding the same panel is reported.
    at("Panel").setActive(false);
    frame();
    EXPECT_EQ(panels(), Lines{"hidden Panel"});
}

TEST_F(PlayScreenTest, APanelShowsAndHidesAsOneChangeWithWhatIsInIt) {
    at("Panel").setActive(true);
    at("HUD/Controls").setActive(true);
    frame();
    // Title and Resume come inside Panel's entry and not as changes of their own. Controls has
    // just images, so its entry carries no texts or buttons.
    EXPECT_EQ(panels(), (Lines{"shown Panel \"Paused\" [Resume]", "shown Controls"}))
        << "one change per group; a button that cannot be pressed is not offered";
    EXPECT_EQ(texts(), Lines{}) << "the panel's texts came with it";

    // Panel itself stays up, so its title going is a change of its own.
    at("Panel/Title").setActive(false);
    at("HUD/Controls").setActive(false);
    frame();
    EXPECT_EQ(panels(), (Lines{"hidden Title", "hidden Controls"}));

    // A child shown inside a hidden parent is not on screen.
    at("Panel").setActive(false);
    // Uses up the hiding of the panel, so that the next frame's list can be empty.
    frame();
    at("Panel/Title").setActive(true);
    frame();
    EXPECT_EQ(panels(), Lines{});
}

TEST_F(PlayScreenTest, TextsAreNewWhenTheyShowSomethingElse) {
    auto* info = at("Info").get<engine::Text>();
    info->setText("Double Kill");
    frame();
    EXPECT_EQ(texts(), Lines{"Info=Double Kill"});
    frame();
    EXPECT_EQ(texts(), Lines{});
    info->setText("");
    frame();
    EXPECT_EQ(texts(), Lines{}) << "an empty text shows nothing";
    info->setText("Double Kill");
    frame();
    EXPECT_EQ(texts(), Lines{}) << "what it showed when last seen";
}

// A countdown of a few seconds is news at every step; a clock running for minutes is news for
// its first five ticks and then once a minute.
TEST_F(PlayScreenTest, ARunningClockIsNewsOnceAMinute) {
    auto* info = at("Info").get<engine::Text>();
    // Sets n different texts gap seconds apart and counts how many are reported. The texts contain
    // n, so the first of a new series differs from the last of the one before.
    auto tick = [&](int n, double gap) {
        for (int f = 0; f < 120; ++f) frame(); // a still moment first
        int reported = 0;
        for (int i = 0; i < n; ++i) {
            // One frame less than the gap, as the frame after the new text completes it: 59 + 1
            // frames for one second, 119 + 1 for two.
            for (int f = 0; f < static_cast<int>(gap * 60) - 1; ++f) frame();
            info->setText(std::to_string(i) + ":" + std::to_string(n));
            frame();
            reported += static_cast<int>(texts().size());
        }
        return reported;
    };
    EXPECT_EQ(tick(5, 1.0), 5) << "a short countdown";
    EXPECT_EQ(tick(125, 1.0), 5 + 2) << "the first five ticks, then the 60th and the 120th";
    EXPECT_EQ(tick(4, 2.0), 4) << "changes seconds apart are each news";
}

TEST_F(PlayScreenTest, SpawnedAndDestroyedRootsAreShownAndHidden) {
    engine::Entity* overlay = world_->spawn("Overlay", glm::vec3(0.0f));
    frame();
    EXPECT_EQ(panels(), Lines{"shown Overlay \"Loading...\""});
    overlay->destroy();
    // The entity is gone after this frame, so the name in the change has to come from what the
    // screen kept.
    frame();
    EXPECT_EQ(panels(), Lines{"hidden Overlay"});
    frame();
    EXPECT_EQ(panels(), Lines{});
}

TEST_F(PlayScreenTest, ButtonsByLabelNameAndGroup) {
    EXPECT_TRUE(screen_->buttons().empty()) << "the panel is hidden";
    EXPECT_FALSE(screen_->button("Resume"));
    at("Panel").setActive(true);
    frame();
    // Lists just the buttons that can be pressed, while buttonsIn() below also gives those that
    // cannot, marked as such.
    const auto pressable = screen_->buttons();
    ASSERT_EQ(pressable.size(), 1u);
    // The label is the text on a child here, while Quit carries its text on the button's own
    // entity; both ways are read.
    EXPECT_EQ(pressable[0].label, "Resume");
    EXPECT_TRUE(screen_->button("Resume")) << "by label";
    EXPECT_FALSE(screen_->button("Quit")) << "not interactable";

    const auto inPanel = screen_->buttonsIn("Panel");
    ASSERT_EQ(inPanel.size(), 2u);
    EXPECT_EQ(inPanel[1].label, "Quit");
    EXPECT_FALSE(inPanel[1].pressable);
    EXPECT_EQ(screen_->buttonsIn("Paused").size(), 2u) << "a panel found by its title";
    EXPECT_TRUE(screen_->buttonsIn("HUD").empty());

    const auto version = screen_->buttonsVersion();
    at("Panel/Quit").get<engine::Button>()->setInteractable(true);
    frame();
    EXPECT_NE(screen_->buttonsVersion(), version) << "a new button to press is a new screen";
    ASSERT_TRUE(screen_->button("Quit"));
    EXPECT_EQ(screen_->button("Quit")->entity, &at("Panel/Quit"));
}

TEST_F(PlayScreenTest, VisibleWidgetsByName) {
    EXPECT_TRUE(screen_->visible("Info"));
    EXPECT_FALSE(screen_->visible("Fire"));
    EXPECT_FALSE(screen_->visible("Ghost")) << "no widget";
    EXPECT_FALSE(screen_->visible("Health")) << "sliders hang over soldiers' heads";
    ASSERT_TRUE(screen_->bar("Bar"));
    EXPECT_FLOAT_EQ(screen_->bar("Bar")->size, 0.25f);
    ASSERT_TRUE(screen_->text("Info"));
    EXPECT_EQ(screen_->text("Info")->text, "Hello");
    at("HUD/Controls").setActive(true);
    frame();
    EXPECT_TRUE(screen_->visible("Fire"));
}

// The screen reads as of its last refresh; what a frame destroyed since is not reached through it.
TEST_F(PlayScreenTest, ReadsBeforeTheNextRefreshNeverReachWhatTheFrameDestroyed) {
    ASSERT_TRUE(screen_->text("Info"));
    at("Info").destroy();
    at("Bar").destroy();
    // Steps the world without refreshing, so the screen still holds its reading from before the
    // two were destroyed. Lookups must notice that and give null instead of a dangling pointer.
    world_->frame(1.0 / 60);
    EXPECT_EQ(screen_->text("Info"), nullptr);
    EXPECT_EQ(screen_->bar("Bar"), nullptr);
    screen_->refresh();
    EXPECT_FALSE(screen_->visible("Info"));
}

// The screen is kept up to date root by root and branch by branch: whatever changes shape, it
// must read as a screen read from scratch would, and report the change on the frame it happens.
struct ShapeCase {
    const char* what;
    std::function<void(engine::World&)> before; // a frame earlier
    std::function<void(engine::World&)> change;
    Lines panels;     // shown and hidden on the frame of the change
    Lines texts = {}; // new texts then
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its description
// instead of its raw bytes, so it must stay in the namespace of ShapeCase.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class PlayScreenShapes : public PlayScreenTest, public ::testing::WithParamInterface<ShapeCase> {};

// For the lambdas below, which are given a world and have no fixture; the path must exist.
engine::Entity& in(engine::World& w, const char* path) { return *w.findPath(path); }
void none(engine::World&) {}

TEST_P(PlayScreenShapes, ReadAsAFreshReadWouldAndAreToldOnTheirFrame) {
    const ShapeCase& c = GetParam();
    c.before(*world_);
    frame();
    // Names asked for before the change (the templates' too) answer after it as a fresh read does.
    std::vector<std::string> words = {"Offer", "Label", "Overlay", "Take it", "Resume", "Quit"};
    // Recursive, so it is a std::function that captures itself by reference; a lambda held in auto
    // could not name itself.
    std::function<void(const engine::Entity&)> gather = [&](const engine::Entity& e) {
        words.push_back(e.name());
        for (const auto& ch : e.children()) gather(*ch);
    };
    for (const auto& r : world_->roots()) gather(*r);
    // Made once and used both before and after the change, so an answer remembered for a name must
    // not outlive the change. Names that vanish in a case, such as Info when renamed, stay in the
    // list and must then answer as absent.
    std::vector<PlayScreen::Name> names(words.begin(), words.end());
    for (const auto& n : names) {
        screen_->visible(n);
        screen_->text(n);
        screen_->button(n);
    }
    c.change(*world_);
    frame();
    EXPECT_EQ(panels(), c.panels);
    EXPECT_EQ(texts(), c.texts);

    // A second screen on the same world has no past, so its first refresh is the reading from
    // scratch. Its change lists are not compared; those of the running screen were checked above.
    PlayScreen fresh(*world_);
    fresh.refresh();
    std::function<void(const engine::Entity&)> compare = [&](const engine::Entity& e) {
        const std::string& n = e.name();
        EXPECT_EQ(screen_->visible(n), fresh.visible(n)) << n;
        EXPECT_EQ(screen_->text(n), fresh.text(n)) << n;
        EXPECT_EQ(screen_->bar(n), fresh.bar(n)) << n;
        // Buttons are compared by label, state and path, so a failure prints something readable
        // and the order counts too.
        auto views = [](const std::vector<PlayScreen::ButtonView>& list) {
            std::vector<std::string> out;
            for (const auto& b : list) out.push_back(b.label + (b.pressable ? "" : " (off)") + " " + b.entity->path());
            return out;
        };
        EXPECT_EQ(views(screen_->buttonsIn(n)), views(fresh.buttonsIn(n))) << n;
        if (const auto* t = e.get<engine::Text>()) { // a panel's title
            EXPECT_EQ(views(screen_->buttonsIn(t->text)), views(fresh.buttonsIn(t->text))) << t->text;
        }
        for (const auto& ch : e.children()) compare(*ch);
    };
    // Walks the world as it is now, which brings in names that came with the change, such as
    // Notice.
    for (const auto& r : world_->roots()) compare(*r);
    auto pressable = [](const PlayScreen& s) {
        std::vector<std::string> out;
        for (const auto& b : s.buttons()) out.push_back(b.label + " " + b.entity->path());
        return out;
    };
    EXPECT_EQ(pressable(*screen_), pressable(fresh));
    for (const auto& n : names) {
        EXPECT_EQ(screen_->visible(n), fresh.visible(n.str())) << n.str();
        EXPECT_EQ(screen_->text(n), fresh.text(n.str())) << n.str();
        const auto b = fresh.button(n.str());
        // Asked with a Name the screen gives a pointer, asked with a string an optional, so
        // presence is compared in two ways. The assertion stops the test before either is followed
        // when they disagree.
        ASSERT_EQ(screen_->button(n) != nullptr, b.has_value()) << n.str();
        if (b) {
            EXPECT_EQ(screen_->button(n)->entity, b->entity) << n.str();
        }
    }
}

// Each case gives the change and what has to be told on its frame; an empty list means the change
// must be silent, while the answers by name still have to be right.
INSTANTIATE_TEST_SUITE_P(
    Changes, PlayScreenShapes,
    ::testing::Values(
        ShapeCase{"a button spawned below a root on screen",
                  none,
                  [](engine::World& w) { w.spawn("Offer", glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &in(w, "HUD")); },
                  {"shown Offer [Take it]"}},
        ShapeCase{"a widget added to an entity that had none",
                  none,
                  [](engine::World& w) { in(w, "Ghost").add<engine::Text>().setText("Boo"); },
                  {"shown Ghost \"Boo\""}},
        // Its entity stays: only a panel that goes is told.
        ShapeCase{"a widget removed",
                  [](engine::World& w) { in(w, "HUD/Controls").setActive(true); },
                  [](engine::World& w) { w.destroyLater(*in(w, "HUD/Controls/Fire").get<engine::Image>()); },
                  {}},
        ShapeCase{"a child destroyed below a root on screen",
                  [](engine::World& w) { in(w, "HUD/Controls").setActive(true); },
                  [](engine::World& w) { in(w, "HUD/Controls/Jump").destroy(); },
                  {"hidden Jump"}},
        ShapeCase{"a root destroyed and another spawned in the same frame",
                  [](engine::World& w) { w.spawn("Overlay", glm::vec3(0.0f)); },
                  [](engine::World& w) {
                      // Old and new share a name, so the two can be told apart by entity alone,
                      // and both the going and the coming are reported.
                      w.findPath("Overlay")->destroy();
                      w.spawn("Overlay", glm::vec3(0.0f))->get<engine::Text>()->setText("Loading more...");
                  },
                  {"hidden Overlay", "shown Overlay \"Loading more...\""}},
        ShapeCase{"renamed", none, [](engine::World& w) { in(w, "Info").setName("Notice"); }, {}},
        ShapeCase{"renamed while showing something else",
                  none,
                  [](engine::World& w) {
                      // The rename by itself is no news, as the case above shows; the new text is,
                      // and it is told under the new name.
                      in(w, "Info").setName("Notice");
                      in(w, "Notice").get<engine::Text>()->setText("Bye");
                  },
                  {},
                  {"Notice=Bye"}},
        // The new root is news, the group that was already on screen is not.
        ShapeCase{"a shown group moved to a new root",
                  [](engine::World& w) { in(w, "HUD/Controls").setActive(true); },
                  [](engine::World& w) { in(w, "HUD/Controls").setParent(&w.createEntity("Overlay")); },
                  {"shown Overlay"}},
        ShapeCase{"a text moved into a hidden panel",
                  none,
                  [](engine::World& w) { in(w, "Info").setParent(&in(w, "Panel")); },
                  {"hidden Info"}},
        ShapeCase{"a panel shown again while another root changes shape",
                  [](engine::World& w) { in(w, "Panel").setActive(false); },
                  [](engine::World& w) {
                      in(w, "Panel").setActive(true);
                      w.spawn("Offer", glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &in(w, "Ghost"));
                  },
                  {"shown Panel \"Paused\" [Resume]", "shown Ghost [Take it]"}},
        // The title becomes the label of the panel's button, no longer a title to find it by.
        ShapeCase{"a button added above a text",
                  [](engine::World& w) { in(w, "Panel").setActive(true); },
                  [](engine::World& w) { in(w, "Panel").add<engine::Button>(); },
                  {}},
        ShapeCase{"a button reordered before its sibling",
                  [](engine::World& w) { in(w, "Panel").setActive(true); },
                  [](engine::World& w) { in(w, "Panel/Quit").setSiblingIndex(0); },
                  {}}));

// What was seen of a branch that is taken over as it was: a text it shows later is still news,
// and one it showed before is not, whatever changes shape next to it.
TEST_F(PlayScreenTest, ABranchTakenOverKeepsWhatWasSeenOfItsTexts) {
    engine::Entity& hud = at("HUD");
    engine::Entity& score = world_->createEntity("Score", &world_->createEntity("Top", &hud));
    score.add<engine::Text>().setText("0");
    frame();
    EXPECT_EQ(panels(), Lines{"shown Top \"0\""});
    world_->createEntity("Marker", &hud); // the HUD changes shape; Top does not
    frame();
    EXPECT_EQ(texts(), Lines{});
    score.get<engine::Text>()->setText("1");
    // The text changes on the same frame as the shape next to it, so taking Top over must not
    // swallow the news.
    world_->createEntity("Marker2", &hud);
    frame();
    EXPECT_EQ(texts(), Lines{"Score=1"});
    hud.setName("Hud"); // every path below changes
    frame();
    at("Hud/Top").setActive(false);
    frame();
    ASSERT_EQ(screen_->panelChanges().size(), 1u);
    // The path is the current one; a path kept from before the rename would still read HUD/Top.
    EXPECT_EQ(screen_->panelChanges()[0].path, "Hud/Top");
}

} // namespace
} // namespace app
