/*
 * Exercises the UI widgets by changing them in a small world and reading back both their state and
 * what a recording listener received. Events reach the listener through bindings to an operation
 * registered by name, whether a test adds the binding in code or a scene file declares it. The
 * tests cover when a button fires, how sliders, scrollbars and images bound their values, and
 * which changes are reported. The last one loads the widgets from JSON and follows one press
 * through several of them.
 */
#include "platform/engine/World.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Scrollbar.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// Listener for the widgets' events: writes what reached it into its `calls`.
class WidgetListener : public engine::Component {
public:
    std::vector<std::string> calls;
    void first() { calls.push_back("first"); }
    void second() { calls.push_back("second"); }
    // Throws before recording anything, so it leaves no entry in `calls`; the button test looks
    // for it in the world's log instead.
    void broken() { throw engine::MissingReference("the reference is not set"); }
    void value(float v) { calls.push_back(std::to_string(v)); }
};

// Bindings find operations by these strings, both in bindTo and in the "op" entries of the scene
// file, so a renamed string has to change there too.
ENGINE_COMPONENT(WidgetListener) {
    t.op("first", &WidgetListener::first);
    t.op("second", &WidgetListener::second);
    t.op("broken", &WidgetListener::broken);
    t.op("value", &WidgetListener::value);
}

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Binds `op` of the listener on `target`; `passValue`: it receives the event's own value.
void bindTo(SceneEvent& ev, Entity& target, const char* op, bool passValue = false) {
    // Type and operation are looked up by name, and the binding goes to the end of the list, which
    // is the order the button test expects. Value{} fills the slot for a fixed argument; the
    // slider tests set passValue so that the listener gets the new value.
    const TypeInfo* t = Registry::global().find("WidgetListener");
    ev.bindings.push_back({Ref<Entity>(&target), t, t->op(op), Value{}, passValue});
}

TEST(Button, PressInvokesListenersInBindingOrderOnlyWhenPressable) {
    struct Case {
        const char* name;
        bool parentActive, active, enabled, interactable, fires;
    };
    const Case cases[] = {
        {"pressable", true, true, true, true, true},
        {"not interactable", true, true, true, false, false},
        {"own entity inactive", true, false, true, true, false},
        {"parent inactive", false, true, true, true, false},
        {"component disabled", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Entity& panel = w.createEntity("Panel");
        Entity& b = w.createEntity("Button", &panel);
        Entity& l1 = w.createEntity("L1");
        Entity& l2 = w.createEntity("L2");
        auto& first = l1.add<WidgetListener>();
        auto& second = l2.add<WidgetListener>();
        auto& button = b.add<Button>();
        // Bound in the other order than the entities were made; a failing listener between.
        bindTo(button.onClick, l2, "second");
        bindTo(button.onClick, l1, "broken");
        bindTo(button.onClick, l1, "first");
        bindTo(button.onClick, l2, "second");
        // The "parent inactive" row leaves the button's own active flag true, so press() has to
        // respect the entity above it as well.
        panel.setActive(c.parentActive);
        b.setActive(c.active);
        button.setEnabled(c.enabled);
        button.interactable = c.interactable;

        button.press();

        if (c.fires) {
            // "second" is bound twice and must arrive twice. "first" is bound after the throwing
            // operation, so its entry proves that one failing listener does not stop those behind
            // it.
            EXPECT_EQ(second.calls, (std::vector<std::string>{"second", "second"}));
            EXPECT_EQ(first.calls, (std::vector<std::string>{"first"}));
            EXPECT_TRUE(w.log().contains("WidgetListener.broken")) << "the failing listener is logged";
        } else {
            EXPECT_TRUE(first.calls.empty());
            EXPECT_TRUE(second.calls.empty());
        }
    }
}

// Members are built in declaration order: the world, then the entity, then the components on it.
// Each test starts with an upper limit of 10 and one binding that passes the slider's value to a
// listener on the same entity.
struct SliderFixture : ::testing::Test {
    World w;
    Entity& e = w.createEntity("Volume");
    WidgetListener& listener = e.add<WidgetListener>();
    Slider& slider = e.add<Slider>();
    SliderFixture() {
        slider.maxValue = 10;
        bindTo(slider.onValueChanged, e, "value", true);
    }
    // Hands over the recorded calls and leaves the list empty, so each check sees only what
    // happened since the last one.
    std::vector<std::string> events() { return std::exchange(listener.calls, {}); }
};

TEST_F(SliderFixture, ClampsAndReportsOnlyRealChanges) {
    struct Step {
        float set;
        float value;
        std::vector<std::string> events;
    };
    // The steps share one slider, so each starts from the value the previous one left. 25 is cut
    // to 10 and reported; 11 is then cut to 10 too, which is no change and gives no event. NaN
    // leaves the 0 of the step before it.
    const Step steps[] = {
        {4.5f, 4.5f, {std::to_string(4.5f)}},
        {4.5f, 4.5f, {}},                  // the same value again
        {25, 10, {std::to_string(10.0f)}}, // above the range
        {11, 10, {}},                      // clamps to the value it has
        {-3, 0, {std::to_string(0.0f)}},   // below the range
        {std::numeric_limits<float>::quiet_NaN(), 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        // True means that a person may move the slider, not that it moved: the repeated 4.5 and
        // NaN return true as well.
        EXPECT_TRUE(slider.setValueAsPerson(s.set));
        EXPECT_EQ(slider.value, s.value);
        EXPECT_EQ(events(), s.events);
    }
    slider.wholeNumbers = true;
    slider.setValue(2.6f);
    EXPECT_EQ(slider.value, 3);
    EXPECT_EQ(events(), std::vector<std::string>{std::to_string(3.0f)}) << "a change from code reports too";
    slider.setValueWithoutNotify(7);
    EXPECT_EQ(slider.value, 7);
    EXPECT_TRUE(events().empty());
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.7f);
}

TEST_F(SliderFixture, APersonCannotMoveAHiddenOrLockedSlider) {
    slider.interactable = false;
    EXPECT_FALSE(slider.setValueAsPerson(5));
    slider.interactable = true;
    e.setActive(false);
    EXPECT_FALSE(slider.setValueAsPerson(5));
    EXPECT_EQ(slider.value, 0);
    EXPECT_TRUE(events().empty());
}

// With minValue 5 and maxValue 1 the results match a clamp that tests the minimum first: 3 is
// below 5 and gives 5, while 9 passes that test, exceeds 1 and gives 1. std::clamp has undefined
// behaviour for such a range, so it cannot stand in here.
TEST_F(SliderFixture, UpsideDownRangeStillYieldsOneOfItsEnds) {
    slider.minValue = 5;
    slider.maxValue = 1;
    slider.setValue(3);
    EXPECT_EQ(slider.value, 5);
    slider.setValue(9);
    EXPECT_EQ(slider.value, 1);
}

TEST(Scrollbar, SizeAndValueStayInTheUnitRange) {
    World w;
    Entity& e = w.createEntity("Bar");
    auto& listener = e.add<WidgetListener>();
    auto& bar = e.add<Scrollbar>();
    bindTo(bar.onValueChanged, e, "value", true);
    bar.setSize(1.7f);
    EXPECT_EQ(bar.size, 1);
    bar.setSize(-1);
    EXPECT_EQ(bar.size, 0);
    bar.setSize(0.35f);
    EXPECT_EQ(bar.size, 0.35f);
    bar.setValue(2);
    bar.setValue(1);
    EXPECT_EQ(bar.value, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{std::to_string(1.0f)});
}

TEST(Image, FillAmountIsClamped) {
    World w;
    auto& image = w.createEntity("Bar").add<Image>();
    image.setFillAmount(1.5f);
    EXPECT_EQ(image.fillAmount, 1);
    image.setFillAmount(-0.5f);
    EXPECT_EQ(image.fillAmount, 0);
    image.setFillAmount(std::nanf(""));
    EXPECT_EQ(image.fillAmount, 0);
}

// The widgets as a scene file sets them up: field names, a value-passing slider event, a
// button bound to another widget's operation, values out of range clamped on creation.
TEST(Widgets, SceneFileSetsThemUp) {
    const testsupport::TempDir tmp("widgets-test");
    const fs::path& dir = tmp.path();
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before the world reads them.
    std::ofstream(dir / "manifest.json") << R"({"scenes": {"Menu": "menu.json"}})";
    std::ofstream(dir / "menu.json") << R"({"entities": [
      {"name": "Listener", "components": [{"type": "WidgetListener"}]},
      {"name": "Title", "components": [{"type": "Text", "fields": {"text": "Main Menu"}}]},
      {"name": "Badge", "components": [{"type": "Image",
         "fields": {"sprite": "Double", "color": [1, 0, 0, 0.5], "fillAmount": 3}}]},
      {"name": "Volume", "components": [{"type": "Slider", "fields": {
         "minValue": 0, "maxValue": 1, "value": 4,
         "onValueChanged": [{"target": "Listener", "type": "WidgetListener", "op": "value"}]}}]},
      {"name": "Bar", "components": [{"type": "Scrollbar", "fields": {"size": 0.8}}]},
      {"name": "Mute", "components": [{"type": "Button", "fields": {"interactable": true,
         "onClick": [{"target": "Volume", "type": "Slider", "op": "setValue", "arg": 0.25},
                     {"target": "Title", "type": "Text", "op": "setText", "arg": "Muted"}]}}]}
    ]})";
    {
        WorldOptions options;
        options.scenesDir = dir;
        World w(options);
        w.loadScene("Menu");
        w.frame(1.0 / 60);
        ASSERT_EQ(w.sceneName(), "Menu");
        auto* listener = w.find("Listener")->get<WidgetListener>();
        auto* slider = w.find("Volume")->get<Slider>();
        auto* image = w.find("Badge")->get<Image>();
        EXPECT_EQ(slider->value, 1) << "clamped when created";
        EXPECT_TRUE(listener->calls.empty()) << "creation reports no change";
        EXPECT_EQ(image->sprite, "Double");
        EXPECT_EQ(image->color, glm::vec4(1, 0, 0, 0.5f));
        EXPECT_EQ(image->fillAmount, 1);
        EXPECT_EQ(w.find("Bar")->get<Scrollbar>()->size, 0.8f);

        // One press sets off a chain: the slider goes from 1 to 0.25, its own event passes 0.25 to
        // the listener, and the button's second binding sets the title.
        w.find("Mute")->get<Button>()->press();
        EXPECT_EQ(slider->value, 0.25f);
        EXPECT_EQ(listener->calls, std::vector<std::string>{std::to_string(0.25f)});
        EXPECT_EQ(w.find("Title")->get<Text>()->text, "Muted");
    }
}

} // namespace
