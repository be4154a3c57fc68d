#pragma once
// What a player sees of the user interface: the widgets (texts, images, buttons and bars) of
// entities that are active in hierarchy. Sliders are left out: the ones the game has on screen
// sit in panels with other widgets, and the others are health bars over soldiers' heads. The timeline reports what changes on it and the
// autopilot reads it to decide what to press; neither looks at the game's own classes.
//
// refresh() after every frame reads the screen as that frame left it. It tracks every entity
// that carries a widget or is an ancestor of one; the list is rebuilt when a scene loads or
// the scene roots change (the game spawns overlays and soldiers as roots), keeping what was
// seen of the entities that remain. A panel is shown or hidden when its own visibility flips
// while its parent's does not, so a group that appears is one change, not one per widget.
// A text is new when a visible text that is not a button's label shows something other than
// it showed when last seen; after a scene load every visible text counts as new. A running
// clock (a text that has changed about every second five times in a row) is news once a minute. The new scene
// as it loads and starts (its first frame) is the screen itself, not a change to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Button.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Image.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scrollbar.h"
#include "platform/engine/Text.h"

namespace engine {
class World;
}

namespace app {

class PlayScreen {
public:
    struct ButtonView {
        engine::Button* button = nullptr;
        const engine::Entity* entity = nullptr;
        std::string label; // its own text, else its first visible child text
        bool pressable = true;
        std::size_t node = 0;
    };
    struct PanelChange {
        bool shown = false;
        std::string name, path;
        std::vector<std::string> texts;   // shown: the visible texts inside, in order
        std::vector<std::string> buttons; // shown: the labels of the buttons inside
    };
    struct TextChange {
        std::string name, path, text;
    };

    explicit PlayScreen(engine::World& world);

    void refresh();
    // The refresh saw a newly loaded scene.
    bool sceneChanged() const { return sceneChanged_; }
    const std::vector<PanelChange>& panelChanges() const { return panels_; }
    const std::vector<TextChange>& textChanges() const { return texts_; }
    // Goes up when the labels of the pressable buttons on screen change: a new screen to read.
    std::uint64_t buttonsVersion() const { return buttonsVersion_; }

    // ---- what is on screen now (as of the last refresh)
    // Visible buttons that a press would reach, in hierarchy order.
    std::vector<ButtonView> buttons() const;
    // The pressable button with that label or entity name, first in hierarchy order.
    std::optional<ButtonView> button(std::string_view labelOrName) const;
    // The visible buttons below the visible entity of that name (or whose direct child text
    // says that name, a panel's title), pressable or not.
    std::vector<ButtonView> buttonsIn(std::string_view group) const;
    // A visible entity of that name carrying a widget or holding some.
    bool visible(std::string_view name) const;
    const engine::Text* text(std::string_view name) const;
    const engine::Scrollbar* bar(std::string_view name) const;

private:
    struct Node {
        engine::Ref<engine::Entity> entity;
        engine::Ref<engine::Text> text;
        engine::Ref<engine::Button> button;
        engine::Ref<engine::Scrollbar> bar;
        int parent = -1;
        int end = 0; // one past the last node of this node's subtree
        bool label = false;
        bool visible = false;
        bool changed = false; // visibility flipped in this refresh
        std::string name, path;
        std::string seenText;
        double textChangedAt = -1; // game time of its last change
        int ticks = 0;             // changes in a row at most about a second apart
    };

    void rebuild(bool sceneLoad);
    bool collect(engine::Entity& e, int parent);
    std::string labelOf(std::size_t buttonNode) const;
    void listButtons();
    const std::vector<std::size_t>* named(std::string_view name) const;

    struct WidgetTypes {
        const engine::TypeInfo *text, *image, *button, *bar;
    };

    engine::World& world_;
    WidgetTypes types_{};
    std::vector<Node> nodes_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> byName_;
    std::vector<ButtonView> visibleButtons_;
    std::string buttonLabels_;
    std::uint64_t buttonsVersion_ = 0;
    std::uint64_t sceneLoads_ = UINT64_MAX;
    std::size_t rootCount_ = 0;
    engine::Ref<engine::Entity> lastRoot_;
    bool sceneChanged_ = false;
    bool settling_ = false; // the refresh after a scene load, whose frame ran the scene's start
    std::vector<PanelChange> panels_;
    std::vector<TextChange> texts_;
};

} // namespace app
