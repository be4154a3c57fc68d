#pragma once
// What a player sees of the user interface: the widgets (texts, images, buttons and bars) of
// entities that are active in hierarchy. Sliders are left out: the ones the game has on screen
// sit in panels with other widgets, and the others are health bars over soldiers' heads. The
// timeline reports what changes on it and the autopilot reads it to decide what to press;
// neither looks at the game's own classes.
//
// refresh() after every frame reads the screen as that frame left it. It tracks every entity
// that carries a widget or is an ancestor of one, kept per scene root: a root is read again
// only when a scene loads or the world says its shape changed (World::structureSerial and the
// root's stamp: an entity or widget added, removed, renamed or moved below it), and then only
// down the branches that changed, keeping what was seen of the entities that remain. A panel is
// shown or hidden when its own visibility flips while its parent's does not, so a group that
// appears is one change, not one per widget. A text is new when a visible text that is not a
// button's label shows something other than it showed when last seen; after a scene load every
// visible text counts as new. A running clock (a text that has changed about every second five
// times in a row, with no button pressed in between) is news once a minute; a text that changed
// after a press is news whatever its pace (a shop's prices as its guns are pressed in turn). The
// new scene as it loads and starts (its first frame) is the screen itself, not a change to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Entity.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Scrollbar.h"
#include "platform/engine/ui/Text.h"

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

    // A name asked for every frame: the screen remembers where its answer lies until it reads
    // again what changed, so asking once more hashes and compares no text.
    class Name {
    public:
        explicit Name(std::string name) : name_(std::move(name)) {}
        const std::string& str() const { return name_; }

    private:
        friend class PlayScreen;
        std::string name_;
        mutable std::uint64_t entryAt_ = UINT64_MAX; // the screen's reads when entry_ was found
        mutable const std::vector<std::size_t>* entry_ = nullptr;
        mutable std::uint64_t buttonAt_ = UINT64_MAX; // the button list's version when button_ was found
        mutable std::size_t button_ = SIZE_MAX;       // in the list; none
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
    // The same, or null, as long as the screen is not read again.
    const ButtonView* button(const Name& labelOrName) const;
    // The visible buttons below the visible entity of that name (or whose direct child text
    // says that name, a panel's title), pressable or not.
    std::vector<ButtonView> buttonsIn(std::string_view group) const;
    // A visible entity of that name carrying a widget or holding some.
    bool visible(std::string_view name) const;
    bool visible(const Name& name) const;
    const engine::Text* text(std::string_view name) const;
    const engine::Text* text(const Name& name) const;
    const engine::Scrollbar* bar(std::string_view name) const;

private:
    struct Node {
        // Read directly while nothing below the root went (its stamp holds); what every frame
        // reads first.
        engine::Entity* e = nullptr;
        engine::Text* text = nullptr;
        engine::Button* button = nullptr;
        bool visible = false;
        bool changed = false; // visibility flipped in this refresh
        bool label = false;
        int parent = -1; // in hierarchy order over all roots
        int end = 0;     // one past the last node of this node's subtree
        engine::Scrollbar* bar = nullptr;
        engine::Ref<engine::Entity> entity; // tells a gone entity
        engine::Ref<engine::Text> textRef;
        engine::Ref<engine::Scrollbar> barRef;
        int parentInRoot = -1, endInRoot = 0; // within its root's nodes
        std::string name, path;
        std::vector<std::size_t>* named = nullptr; // its name's entry in byName_
        std::string seenText;
        double textChangedAt = -1;         // game time of its last change
        int ticks = 0;                     // changes in a row at most about a second apart
        std::uint64_t pressesAtChange = 0; // the world's button presses when it last changed
    };
    // What one scene root holds, as read when the root had that stamp.
    struct Root {
        engine::Ref<engine::Entity> root;
        std::uint64_t stamp = 0;
        std::vector<Node> nodes;
    };
    struct Pending {
        engine::Entity* entity;
        int node; // -1 until a widget below it needs it
    };
    // A root being read: its nodes as last read, when its stamp was `since` (none: all new).
    struct Reading {
        std::vector<Node>* old = nullptr;
        std::uint64_t since = 0;
        bool sceneLoad = false;
    };

    // Reads again the roots whose shape changed, in the world's root order.
    void update(bool sceneLoad);
    void collect(engine::Entity& e, std::vector<Node>& out, const Reading& from);
    void keep(engine::Entity& e, Node& oldNode, std::vector<Node>& out, const Reading& from);
    void addPending(std::vector<Node>& out, const Reading& from);
    // The node last read for that entity in a root read again, if any.
    Node* seenNode(const engine::Entity& e) const;
    const std::string& labelOf(std::size_t node) const;
    void listButtons();
    const std::vector<std::size_t>* named(std::string_view name) const;
    const std::vector<std::size_t>* named(const Name& name) const;
    std::size_t buttonIndex(std::string_view labelOrName) const;
    bool visibleIn(const std::vector<std::size_t>* list) const;
    const engine::Text* textIn(const std::vector<std::size_t>* list) const;
    // The engine pointers are good while nothing changed shape since the last refresh.
    bool current() const;
    const engine::Text* textOf(const Node& n) const;
    const engine::Scrollbar* barOf(const Node& n) const;

    struct WidgetTypes {
        const engine::TypeInfo *text, *image, *button, *bar;
    };

    engine::World& world_;
    WidgetTypes types_{};
    std::vector<Root> roots_;
    std::vector<Node*> nodes_; // every root's, in hierarchy order
    // Of those, the texts that are not a button's label, and the buttons.
    std::vector<std::size_t> textNodes_, buttonNodes_;
    // update()'s working lists, kept for their capacity.
    std::vector<Root> oldRoots_;
    std::vector<std::size_t> match_;                    // per world root: its entry in oldRoots_, or none
    std::vector<char> kept_;                            // per old root: taken over whole
    std::vector<std::pair<std::uint64_t, Node*>> seen_; // by entity, of the roots read again
    std::vector<Pending> chain_;                        // collect's way down from the root
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Nodes by entity name, in hierarchy order. Entries stay (emptied) while the scene lasts, so
    // that the nodes can keep pointing at theirs.
    std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> byName_;
    std::vector<ButtonView> visibleButtons_;
    std::uint64_t reads_ = 0;      // times the roots were read again (names found anew)
    std::uint64_t buttonList_ = 0; // times visibleButtons_ was made anew, or the nodes read again
    std::string buttonLabels_;
    std::uint64_t buttonsVersion_ = 0;
    std::uint64_t sceneLoads_ = UINT64_MAX;
    std::uint64_t structure_ = UINT64_MAX; // the world's structure serial as last read
    bool sceneChanged_ = false;
    bool settling_ = false; // the refresh after a scene load, whose frame ran the scene's start
    std::vector<PanelChange> panels_;
    std::vector<TextChange> texts_;
};

} // namespace app
