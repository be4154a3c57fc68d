/*
 * Keeps a flat list of the entities that hold widgets or have such descendants, and on refresh()
 * works out which panels came or went, which texts are new and which buttons can be pressed. The
 * list is in pre-order with `end` closing each subtree, so a subtree is an index range and a
 * parent precedes its children. refresh() rebuilds the list if the scene or its roots changed,
 * then updates visibility, panels, texts and buttons in that order, since the later steps read the
 * flags set before. The queries answer from that state, and node indexes hold only until the next
 * rebuild.
 */
#include "app/play/PlayScreen.h"

#include <unordered_map>
#include <utility>

#include "platform/engine/World.h"

namespace app {

namespace {
constexpr double kTick = 1.05; // s: a change this soon after the last one is a clock's tick
constexpr int kClockTicks = 5; // ticks in a row that make a text a running clock
// The index fills the upper half and the generation the lower: index 5, generation 2 gives
// 0x500000002. An entity that reuses a slot under a new generation therefore doesn't inherit what
// was seen of the old one.
std::uint64_t keyOf(const engine::Entity& e) { return (std::uint64_t{e.handleIndex()} << 32) | e.handleGeneration(); }
} // namespace

PlayScreen::PlayScreen(engine::World& world) : world_(world) {
    const engine::Registry& r = engine::Registry::global();
    types_ = {r.find<engine::Text>(), r.find<engine::Image>(), r.find<engine::Button>(), r.find<engine::Scrollbar>()};
}

// Takes its slot before visiting the children, so that they land behind it, and gives it back if
// neither the entity nor anything below holds a widget. A node at 3 with two leaf children at 4
// and 5 gets end 6.
bool PlayScreen::collect(engine::Entity& e, int parent) {
    const int me = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    bool widget = false;
    // By exact type: the engine's widgets have no subclasses, and this walk runs over whole scenes.
    for (const auto& c : e.components()) {
        const engine::TypeInfo* t = &c->typeInfo();
        Node& n = nodes_[static_cast<std::size_t>(me)];
        if (t == types_.text) {
            if (!n.text) n.text = static_cast<engine::Text*>(c.get());
        } else if (t == types_.button) {
            if (!n.button) n.button = static_cast<engine::Button*>(c.get());
        } else if (t == types_.bar) {
            n.bar = static_cast<engine::Scrollbar*>(c.get());
        } else if (t != types_.image) {
            // Skips the line that marks the entity as a widget holder; an image does reach it,
            // though no field is kept for it.
            continue;
        }
        widget = true;
    }
    bool any = widget;
    // collect() stands left of the || so that it runs for each child; the other way round, the
    // first hit would stop the siblings from being listed.
    for (const auto& child : e.children()) any = collect(*child, me) || any;
    if (!any) {
        // Children that returned false have removed their own slots, so only this one is left to
        // drop.
        nodes_.resize(static_cast<std::size_t>(me));
        return false;
    }
    // Looked up again by index because the recursion may have grown the vector and moved its
    // nodes.
    Node& n = nodes_[static_cast<std::size_t>(me)];
    n.entity = &e;
    n.parent = parent;
    n.end = static_cast<int>(nodes_.size());
    n.name = e.name();
    n.path = e.path();
    // A text counts as a label on the button's own entity or directly below it, not deeper.
    const bool onButton = n.button || (e.parent() && e.parent()->get<engine::Button>());
    n.label = n.text && onButton;
    return true;
}

void PlayScreen::rebuild(bool sceneLoad) {
    // What was seen of the entities that remain; a gone panel that was on screen is hidden.
    std::unordered_map<std::uint64_t, std::size_t> old;
    std::vector<Node> previous;
    previous.swap(nodes_);
    for (std::size_t i = 0; i < previous.size(); ++i) {
        const Node& n = previous[i];
        if (const engine::Entity* e = n.entity.get()) {
            old.emplace(keyOf(*e), i);
        } else if (!sceneLoad && n.visible) {
            // Only the top of a vanished group is reported: if visible panel 4 goes along with its
            // children 5 and 6, those two are passed over.
            const bool parentGone = n.parent >= 0 && !previous[static_cast<std::size_t>(n.parent)].entity &&
                previous[static_cast<std::size_t>(n.parent)].visible;
            if (!parentGone) panels_.push_back(PanelChange{false, n.name, n.path, {}, {}});
        }
    }
    for (const auto& root : world_.roots()) collect(*root, -1);
    for (Node& n : nodes_) {
        const engine::Entity& e = *n.entity.get();
        if (auto it = old.find(keyOf(e)); it != old.end()) {
            const Node& o = previous[it->second];
            // The old visibility is carried over, not the current one, so that refresh() can still
            // see a flip. A new entity outside a scene load starts as hidden and so shows up as a
            // change if it is active.
            n.visible = o.visible;
            n.seenText = o.seenText;
            n.textChangedAt = o.textChangedAt;
            n.ticks = o.ticks;
        } else if (sceneLoad) {
            // The new scene as it starts is the screen itself, not a change to it.
            n.visible = e.activeInHierarchy();
        }
    }
    byName_.clear();
    // Indexes are added in ascending order, which is what makes the name lookups return the first
    // match in hierarchy order.
    for (std::size_t i = 0; i < nodes_.size(); ++i) byName_[nodes_[i].name].push_back(i);
    rootCount_ = world_.roots().size();
    lastRoot_ = rootCount_ ? world_.roots().back().get() : nullptr;
}

void PlayScreen::refresh() {
    panels_.clear();
    texts_.clear();
    sceneChanged_ = world_.sceneLoads() != sceneLoads_;
    sceneLoads_ = world_.sceneLoads();
    // A scene entered as a frame ends starts (onStart) in the next frame: that frame still sets
    // the screen up.
    const bool settingUp = sceneChanged_ || std::exchange(settling_, false);
    if (sceneChanged_) settling_ = true;
    const auto& roots = world_.roots();
    const engine::Entity* last = roots.empty() ? nullptr : roots.back().get();
    // The last root is compared as well as the count, so one root replaced by another at the end
    // is noticed though the number stays the same.
    if (sceneChanged_ || roots.size() != rootCount_ || lastRoot_.get() != last) rebuild(sceneChanged_);

    // Visibility is settled for the whole list first, because the panel loop below reads nodes
    // further down the subtree.
    for (Node& n : nodes_) {
        const engine::Entity* e = n.entity.get();
        const bool vis = e && e->activeInHierarchy();
        n.changed = vis != n.visible;
        n.visible = vis;
    }
    for (std::size_t i = 0; i < nodes_.size() && !settingUp; ++i) {
        Node& n = nodes_[i];
        if (!n.changed || (n.parent >= 0 && nodes_[static_cast<std::size_t>(n.parent)].changed)) continue;
        PanelChange c{n.visible, n.name, n.path, {}, {}};
        if (n.visible) {
            for (std::size_t j = i; j < static_cast<std::size_t>(n.end); ++j) {
                Node& m = nodes_[j];
                if (!m.visible) continue;
                if (m.button && m.button->interactable) c.buttons.push_back(labelOf(j));
                const engine::Text* t = m.text.get();
                if (t && !m.label && !t->text.empty()) {
                    c.texts.push_back(t->text);
                    // Marks the text as seen, so the text loop below doesn't report it a second
                    // time beside its panel.
                    m.seenText = t->text;
                }
            }
        }
        panels_.push_back(std::move(c));
    }
    if (settingUp) panels_.clear(); // and the gone ones rebuild() noted
    for (Node& n : nodes_) {
        if (!n.visible || n.label) continue;
        const engine::Text* t = n.text.get();
        // An empty text leaves seenText alone, so one that blanks and comes back with the same
        // words is not news.
        if (!t || t->text.empty() || t->text == n.seenText) continue;
        n.seenText = t->text;
        const double now = world_.clock().time();
        // The first change gives 0 ticks and each further one within kTick adds 1. Changes with
        // ticks 0 to 4 are reported, 5 to 59 are silent, and 60 is reported again; a longer gap
        // starts over at 0.
        n.ticks = n.textChangedAt >= 0 && now - n.textChangedAt <= kTick ? n.ticks + 1 : 0;
        n.textChangedAt = now;
        if (n.ticks >= kClockTicks && n.ticks % 60 != 0) continue;
        texts_.push_back(TextChange{n.name, n.path, t->text});
    }
    listButtons();
}

// The button's own text wins even when empty; next comes the first visible text at any depth
// below, then the entity name.
std::string PlayScreen::labelOf(std::size_t node) const {
    const Node& n = nodes_[node];
    if (const engine::Text* t = n.text.get()) return t->text;
    for (std::size_t j = node + 1; j < static_cast<std::size_t>(n.end); ++j)
        if (const engine::Text* t = nodes_[j].text.get(); t && nodes_[j].visible) return t->text;
    return n.name;
}

void PlayScreen::listButtons() {
    std::string labels;
    visibleButtons_.clear();
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        engine::Button* b = n.button.get();
        if (!b || !n.visible) continue;
        ButtonView v{b, n.entity.get(), labelOf(i), b->pressable(), i};
        if (v.pressable) labels += v.label + '\n';
        visibleButtons_.push_back(std::move(v));
    }
    // The joined labels act as a fingerprint: a button that appears, is renamed or becomes
    // pressable raises the version, while one that can't be pressed has no influence.
    if (labels != buttonLabels_) {
        buttonLabels_ = std::move(labels);
        ++buttonsVersion_;
    }
}

std::vector<PlayScreen::ButtonView> PlayScreen::buttons() const {
    std::vector<ButtonView> out;
    for (const auto& b : visibleButtons_)
        if (b.pressable) out.push_back(b);
    return out;
}

std::optional<PlayScreen::ButtonView> PlayScreen::button(std::string_view labelOrName) const {
    for (const auto& b : visibleButtons_)
        if (b.pressable && (b.label == labelOrName || nodes_[b.node].name == labelOrName)) return b;
    return std::nullopt;
}

std::vector<PlayScreen::ButtonView> PlayScreen::buttonsIn(std::string_view group) const {
    std::vector<ButtonView> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& g = nodes_[i];
        if (!g.visible) continue;
        bool match = g.name == group;
        // Jumping to each node's end visits direct children only: from a child at 11 with end 15,
        // the next one looked at is 15.
        for (std::size_t j = i + 1; !match && j < static_cast<std::size_t>(g.end);
             j = static_cast<std::size_t>(nodes_[j].end)) {
            const engine::Text* t = nodes_[j].text.get();
            match = t && !nodes_[j].label && nodes_[j].visible && t->text == group;
        }
        if (!match) continue;
        for (const auto& b : visibleButtons_)
            if (b.node >= i && b.node < static_cast<std::size_t>(g.end)) out.push_back(b);
        // The first matching group decides, even if it holds no buttons.
        return out;
    }
    return out;
}

// Nodes by entity name, in hierarchy order; several entities may share a name ("Home").
const std::vector<std::size_t>* PlayScreen::named(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

bool PlayScreen::visible(std::string_view name) const {
    if (const auto* list = named(name))
        for (std::size_t i : *list)
            if (nodes_[i].visible) return true;
    return false;
}

// Entities of that name that are hidden or carry no text are passed over, so a shared name still
// finds the one showing text.
const engine::Text* PlayScreen::text(std::string_view name) const {
    if (const auto* list = named(name))
        for (std::size_t i : *list)
            if (const engine::Text* t = nodes_[i].text.get(); t && nodes_[i].visible) return t;
    return nullptr;
}

const engine::Scrollbar* PlayScreen::bar(std::string_view name) const {
    if (const auto* list = named(name))
        for (std::size_t i : *list)
            if (const engine::Scrollbar* b = nodes_[i].bar.get(); b && nodes_[i].visible) return b;
    return nullptr;
}

} // namespace app
