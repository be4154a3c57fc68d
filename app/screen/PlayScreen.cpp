/*
 * Keeps a flat, parent-before-child list of the entities that hold a UI widget or have one below
 * them, and compares it from one refresh to the next to tell which panels appeared or went, which
 * texts changed and which buttons can be pressed. refresh() drives it: update() rereads the
 * hierarchy when a scene was loaded or the world's structure serial moved, then visibility, texts
 * and buttons are compared with what the nodes remember. Subtrees with an unmoved stamp carry
 * their nodes over, so that memory survives a reread. Lookups use the node list of the last
 * refresh(), which has to run first.
 */
#include "app/screen/PlayScreen.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/engine/World.h"

namespace app {

namespace {
constexpr double kTick = 1.05; // s: a change this soon after the last one is a clock's tick
constexpr int kClockTicks = 5; // ticks in a row that make a text a running clock
// The index fills the high 32 bits and the generation the low ones, so a match needs both to agree
// and not just the index.
std::uint64_t keyOf(const engine::Entity& e) { return (std::uint64_t{e.handleIndex()} << 32) | e.handleGeneration(); }
} // namespace

PlayScreen::PlayScreen(engine::World& world) : world_(world) {
    const engine::Registry& r = engine::Registry::global();
    types_ = {r.find<engine::Text>(), r.find<engine::Image>(), r.find<engine::Button>(), r.find<engine::Scrollbar>()};
}

bool PlayScreen::current() const { return world_.structureSerial() == structure_; }
// The raw pointer is used only while the structure is as last read; after that the widget may be
// gone, and the reference is asked instead.
const engine::Text* PlayScreen::textOf(const Node& n) const { return current() ? n.text : n.textRef.get(); }
const engine::Scrollbar* PlayScreen::barOf(const Node& n) const { return current() ? n.bar : n.barRef.get(); }

// Needs seen_ sorted by key, as update() leaves it before collecting. The node returned lies in
// oldRoots_, so it must not be used once update() clears that.
PlayScreen::Node* PlayScreen::seenNode(const engine::Entity& e) const {
    const std::uint64_t key = keyOf(e);
    auto it =
        std::lower_bound(seen_.begin(), seen_.end(), key, [](const auto& p, std::uint64_t k) { return p.first < k; });
    return it != seen_.end() && it->first == key ? it->second : nullptr;
}

// The entities entered on the way down get their nodes once a widget below them (or their own)
// is found, so a subtree without widgets costs only the walk. A node takes over what was seen
// of its entity when it was last read.
void PlayScreen::addPending(std::vector<Node>& out, const Reading& from) {
    // Chain entries that already have a node just pass their index on as parent. With A at node 0
    // and B and C still without one, B becomes node 1 with path "A/B" and C node 2 with "A/B/C".
    // Parents are held as indices because out may reallocate as it grows.
    int parent = -1;
    for (Pending& p : chain_) {
        if (p.node < 0) {
            p.node = static_cast<int>(out.size());
            Node& n = out.emplace_back();
            n.entity = p.entity;
            n.e = p.entity;
            n.parentInRoot = parent;
            n.name = p.entity->name();
            n.path = parent < 0 ? n.name : out[static_cast<std::size_t>(parent)].path + '/' + n.name;
            if (Node* o = seenNode(*p.entity)) {
                n.visible = o->visible;
                n.seenText = std::move(o->seenText);
                n.textChangedAt = o->textChangedAt;
                n.ticks = o->ticks;
                n.pressesAtChange = o->pressesAtChange;
            } else if (from.sceneLoad) {
                // The new scene as it starts is the screen itself, not a change to it.
                n.visible = p.entity->activeInHierarchy();
            }
        }
        parent = p.node;
    }
}

// Walks depth first, so a node's subtree is the unbroken run from its own index up to endInRoot.
// chain_ holds the path from the root to this entity.
void PlayScreen::collect(engine::Entity& e, std::vector<Node>& out, const Reading& from) {
    chain_.push_back(Pending{&e, -1});
    // By exact type: the engine's widgets have no subclasses, and this walk runs over whole scenes.
    for (const auto& c : e.components()) {
        const engine::TypeInfo* t = &c->typeInfo();
        // An image is not stored in the node, but it does earn the entity one, so a panel made of
        // images alone is still reported when shown or hidden.
        if (t != types_.text && t != types_.button && t != types_.bar && t != types_.image) continue;
        if (chain_.back().node < 0) addPending(out, from);
        Node& n = out[static_cast<std::size_t>(chain_.back().node)];
        if (t == types_.text) {
            if (!n.text) n.text = static_cast<engine::Text*>(c.get());
        } else if (t == types_.button) {
            if (!n.button) n.button = static_cast<engine::Button*>(c.get());
        } else if (t == types_.bar) {
            n.bar = static_cast<engine::Scrollbar*>(c.get());
        }
    }
    if (const int me = chain_.back().node; me >= 0) {
        Node& n = out[static_cast<std::size_t>(me)];
        n.textRef = n.text;
        n.barRef = n.bar;
        const bool onButton = n.button || (e.parent() && e.parent()->get<engine::Button>());
        // Marks a text as a button's label when the button is on the same entity or its direct
        // parent. Labels are reported with their button and stay out of textNodes_.
        n.label = n.text && onButton;
    }
    for (const auto& child : e.children()) {
        // As it was at the last read: its nodes are taken over, and without any it has no widgets.
        const bool unchanged = from.old && child->structureStamp() <= from.since;
        Node* o = unchanged ? seenNode(*child) : nullptr;
        if (unchanged && !o) continue;
        // keep() shifts indices within from.old, so the node must lie in that very list. A child
        // that came over from another root has its node elsewhere and is collected afresh, still
        // taking over what was seen of it.
        if (o && o >= from.old->data() && o < from.old->data() + from.old->size()) keep(*child, *o, out, from);
        else collect(*child, out, from);
    }
    // Set after the children are done, when out ends exactly where this subtree does.
    if (const int me = chain_.back().node; me >= 0)
        out[static_cast<std::size_t>(me)].endInRoot = static_cast<int>(out.size());
    chain_.pop_back();
}

// A child's subtree unchanged since the last read: its nodes move over with what was seen of
// them. Only what depends on the entities above it is looked at again: its path and whether its
// text labels the parent's button.
void PlayScreen::keep(engine::Entity& e, Node& oldNode, std::vector<Node>& out, const Reading& from) {
    addPending(out, from);
    const int parent = chain_.back().node;
    // Taken after addPending(), which may itself append nodes for the entities above.
    const std::size_t first = out.size();
    std::vector<Node>& old = *from.old;
    const std::size_t begin = static_cast<std::size_t>(&oldNode - old.data());
    const std::size_t end = static_cast<std::size_t>(oldNode.endInRoot);
    // Moves the indices to the new position. If the subtree was at 10 to 14 and now starts at 7,
    // the offset is -3: a parent index of 10 becomes 7 and the end 14 becomes 11. The top node
    // alone gets its parent from the chain.
    const int offset = static_cast<int>(first) - static_cast<int>(begin);
    for (std::size_t i = begin; i < end; ++i) {
        Node& n = out.emplace_back(std::move(old[i]));
        n.parentInRoot = i == begin ? parent : n.parentInRoot + offset;
        n.endInRoot += offset;
    }
    Node& top = out[first];
    const std::string& above = out[static_cast<std::size_t>(parent)].path;
    // The old path still fits if it is the parent's path, a slash and the name: under "A/B" a node
    // "C" must have 3 + 1 + 1 = 5 characters and begin with "A/B". Otherwise the paths are rebuilt
    // from the top down, each from a parent already corrected.
    const bool moved =
        top.path.size() != above.size() + 1 + top.name.size() || top.path.compare(0, above.size(), above) != 0;
    if (moved)
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].path = out[static_cast<std::size_t>(out[i].parentInRoot)].path + '/' + out[i].name;
    // keep() is called for children only, so there is a parent to ask. Labels further down depend
    // on entities inside the subtree and remain right.
    top.label = top.text && (top.button || e.parent()->get<engine::Button>());
}

void PlayScreen::update(bool sceneLoad) {
    // The name lists are emptied through the nodes that filled them.
    for (Node* n : nodes_)
        if (n->named) n->named->clear();
    if (sceneLoad) byName_.clear(); // the names of earlier scenes go with them
    oldRoots_.clear();
    oldRoots_.swap(roots_);
    std::vector<Root>& old = oldRoots_;
    const auto& worldRoots = world_.roots();

    // Which roots are as they were last read.
    constexpr std::size_t kNone = SIZE_MAX;
    // match_ gives each world root its place in the old list, and kept_ marks old roots whose
    // stamp has not moved. With A, B, C before and A, C now, the search for C starts at B and
    // finds it on the second try; it wraps round at the end.
    match_.assign(worldRoots.size(), kNone);
    kept_.assign(old.size(), 0);
    std::size_t from = 0;
    for (std::size_t w = 0; w < worldRoots.size() && !old.empty(); ++w) {
        const engine::Ref<engine::Entity> ref(worldRoots[w].get());
        // Roots keep their order: look on from the last one found.
        for (std::size_t k = 0; k < old.size(); ++k) {
            const std::size_t i = (from + k) % old.size();
            if (old[i].root != ref) continue;
            match_[w] = i;
            from = i + 1;
            kept_[i] = old[i].stamp == worldRoots[w]->structureStamp();
            break;
        }
    }

    // The others' entities, for what was seen of them; a gone panel that was on screen is hidden.
    seen_.clear();
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (kept_[i]) continue;
        std::vector<Node>& list = old[i].nodes;
        for (Node& n : list) {
            if (const engine::Entity* e = n.entity.get()) {
                // Entities of all changed roots go into one list, so one that moved from one
                // changed root to another keeps its history.
                seen_.emplace_back(keyOf(*e), &n);
            } else if (!sceneLoad && n.visible) {
                const Node* up = n.parentInRoot >= 0 ? &list[static_cast<std::size_t>(n.parentInRoot)] : nullptr;
                const bool parentGone = up && !up->entity && up->visible;
                // Just the topmost vanished panel is reported: a node whose visible parent
                // vanished too is covered by that one. Its button and text lists stay empty, as
                // there is nothing left to read.
                if (!parentGone) panels_.push_back(PanelChange{false, n.name, n.path, {}, {}});
            }
        }
    }
    std::sort(seen_.begin(), seen_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    roots_.reserve(worldRoots.size());
    for (std::size_t w = 0; w < worldRoots.size(); ++w) {
        const std::size_t at = match_[w];
        if (at != kNone && kept_[at]) {
            // Indices inside a root are relative to it, so an unchanged root moves over whole,
            // wherever it now stands among the others.
            roots_.push_back(std::move(old[at]));
            continue;
        }
        engine::Entity& r = *worldRoots[w];
        Root& root = roots_.emplace_back();
        root.root = &r;
        root.stamp = r.structureStamp();
        Reading reading;
        reading.sceneLoad = sceneLoad;
        if (at != kNone) {
            reading.old = &old[at].nodes;
            reading.since = old[at].stamp;
            root.nodes.reserve(reading.old->size());
        }
        collect(r, root.nodes, reading);
    }
    // Ends the life of the nodes seen_ points to, so it has to follow the last collect().
    oldRoots_.clear();

    nodes_.clear();
    textNodes_.clear();
    buttonNodes_.clear();
    for (Root& root : roots_) {
        const int base = static_cast<int>(nodes_.size());
        for (Node& n : root.nodes) {
            // Turns root-relative indices into indices in nodes_: with base 20, parent 1 and end 6
            // become 21 and 26.
            n.parent = n.parentInRoot < 0 ? -1 : base + n.parentInRoot;
            n.end = base + n.endInRoot;
            // A carried-over node still knows its name list. After a scene load byName_ was
            // emptied, so even those nodes must look theirs up again.
            if (!n.named || sceneLoad) n.named = &byName_.try_emplace(n.name).first->second;
            n.named->push_back(nodes_.size());
            if (n.text && !n.label) textNodes_.push_back(nodes_.size());
            if (n.button) buttonNodes_.push_back(nodes_.size());
            nodes_.push_back(&n);
        }
    }
}

void PlayScreen::refresh() {
    // Cleared before update(), which already adds the panels that vanished with their entities.
    panels_.clear();
    texts_.clear();
    sceneChanged_ = world_.sceneLoads() != sceneLoads_;
    sceneLoads_ = world_.sceneLoads();
    // A scene entered as a frame ends starts (onStart) in the next frame: that frame still sets
    // the screen up.
    const bool settingUp = sceneChanged_ || std::exchange(settling_, false);
    // Keeps panel changes quiet for two refreshes: the one that notices the load and the next,
    // where the exchange above reads the flag and resets it.
    if (sceneChanged_) settling_ = true;
    if (sceneChanged_ || world_.structureSerial() != structure_) {
        update(sceneChanged_);
        structure_ = world_.structureSerial();
        // Both counters tell the caches inside Name that their list or button index is out of
        // date.
        ++reads_;
        ++buttonList_;
    }

    bool anyChanged = false;
    // Finished for the whole list before any panel is described, because a shown panel's report
    // reads the visibility of the nodes below it.
    for (Node* n : nodes_) {
        const bool vis = n->e->activeInHierarchy();
        n->changed = vis != n->visible;
        n->visible = vis;
        anyChanged = anyChanged || n->changed;
    }
    for (std::size_t i = 0; i < nodes_.size() && anyChanged && !settingUp; ++i) {
        Node& n = *nodes_[i];
        // A change that the parent shares is part of the parent's: opening a menu gives one entry,
        // not one for each node in it.
        if (!n.changed || (n.parent >= 0 && nodes_[static_cast<std::size_t>(n.parent)]->changed)) continue;
        PanelChange c{n.visible, n.name, n.path, {}, {}};
        if (n.visible) {
            for (std::size_t j = i; j < static_cast<std::size_t>(n.end); ++j) {
                Node& m = *nodes_[j];
                if (!m.visible) continue;
                if (m.button && m.button->interactable) c.buttons.push_back(labelOf(j));
                const engine::Text* t = m.text;
                if (t && !m.label && !t->text.empty()) {
                    c.texts.push_back(t->text);
                    // Remembered here so that the text loop below does not report the same text a
                    // second time.
                    m.seenText = t->text;
                }
            }
        }
        panels_.push_back(std::move(c));
    }
    if (settingUp) panels_.clear(); // and the gone ones update() noted
    const double now = world_.clock().time();
    for (std::size_t i : textNodes_) {
        Node& n = *nodes_[i];
        const engine::Text* t = n.text;
        // A text that changes while hidden is not marked as seen, so it can still be reported once
        // visible. Empty texts are passed over too: going from "A" to empty and back to "A"
        // reports nothing.
        if (!n.visible || t->text.empty() || t->text == n.seenText) continue;
        n.seenText = t->text;
        const bool afterPress = n.pressesAtChange != world_.buttonPresses();
        // Counts changes that follow each other within kTick with no button press between them; a
        // press or a longer gap starts again at 0. A text changing once a second is reported for
        // counts 0 to 4, then at 60, 120 and so on.
        n.ticks = !afterPress && n.textChangedAt >= 0 && now - n.textChangedAt <= kTick ? n.ticks + 1 : 0;
        n.textChangedAt = now;
        n.pressesAtChange = world_.buttonPresses();
        if (n.ticks >= kClockTicks && n.ticks % 60 != 0) continue;
        texts_.push_back(TextChange{n.name, n.path, t->text});
    }
    listButtons();
}

// Its own text, else its first visible child text, else its name.
const std::string& PlayScreen::labelOf(std::size_t node) const {
    const Node& n = *nodes_[node];
    // The button's own text wins even when it is empty.
    if (const engine::Text* t = textOf(n)) return t->text;
    for (std::size_t j = node + 1; j < static_cast<std::size_t>(n.end); ++j)
        if (const engine::Text* t = textOf(*nodes_[j]); t && nodes_[j]->visible) return t->text;
    return n.name;
}

void PlayScreen::listButtons() {
    // Most frames show the same buttons as the last: then nothing is built.
    std::size_t k = 0;
    bool same = true;
    for (std::size_t i : buttonNodes_) {
        const Node& n = *nodes_[i];
        if (!n.visible) continue;
        same = k < visibleButtons_.size();
        if (!same) break;
        const ButtonView& v = visibleButtons_[k++];
        same = v.node == i && v.button == n.button && v.entity == n.e && v.pressable == n.button->pressable() &&
            v.label == labelOf(i);
        if (!same) break;
    }
    // The length check catches buttons that went from the end: if two of three still match, same
    // holds but k is 2, so the list is rebuilt.
    if (same && k == visibleButtons_.size()) return;

    std::string labels;
    ++buttonList_;
    visibleButtons_.clear();
    for (std::size_t i : buttonNodes_) {
        const Node& n = *nodes_[i];
        engine::Button* b = n.button;
        if (!n.visible) continue;
        ButtonView v{b, n.e, labelOf(i), b->pressable(), i};
        if (v.pressable) labels += v.label + '\n';
        visibleButtons_.push_back(std::move(v));
    }
    // buttonsVersion_ moves only when the pressable labels or their order change, while
    // buttonList_ moves with each rebuild, such as when another button takes over the same label.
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

// The first pressable match in hierarchy order wins, by label or entity name. SIZE_MAX means none.
std::size_t PlayScreen::buttonIndex(std::string_view labelOrName) const {
    for (std::size_t i = 0; i < visibleButtons_.size(); ++i) {
        const ButtonView& b = visibleButtons_[i];
        if (b.pressable && (b.label == labelOrName || nodes_[b.node]->name == labelOrName)) return i;
    }
    return SIZE_MAX;
}

std::optional<PlayScreen::ButtonView> PlayScreen::button(std::string_view labelOrName) const {
    const std::size_t i = buttonIndex(labelOrName);
    if (i == SIZE_MAX) return std::nullopt;
    return visibleButtons_[i];
}

// The cached index holds while buttonList_ stands still, and a failed search is cached as well.
// The pointer returned is good until the list is next rebuilt.
const PlayScreen::ButtonView* PlayScreen::button(const Name& labelOrName) const {
    if (labelOrName.buttonAt_ != buttonList_) {
        labelOrName.button_ = buttonIndex(labelOrName.name_);
        labelOrName.buttonAt_ = buttonList_;
    }
    return labelOrName.button_ == SIZE_MAX ? nullptr : &visibleButtons_[labelOrName.button_];
}

// Finds the first visible node with this name, or with a direct child showing it as a text that is
// no button label. The inner loop steps from sibling to sibling: a child at 5 ending at 8 is
// followed by the one at 8. Unlike buttons(), the result includes buttons that cannot be pressed,
// and a group without buttons gives an empty list and ends the search.
std::vector<PlayScreen::ButtonView> PlayScreen::buttonsIn(std::string_view group) const {
    std::vector<ButtonView> out;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& g = *nodes_[i];
        if (!g.visible) continue;
        bool match = g.name == group;
        for (std::size_t j = i + 1; !match && j < static_cast<std::size_t>(g.end);
             j = static_cast<std::size_t>(nodes_[j]->end)) {
            const Node& m = *nodes_[j];
            const engine::Text* t = textOf(m);
            match = t && !m.label && m.visible && t->text == group;
        }
        if (!match) continue;
        for (const auto& b : visibleButtons_)
            if (b.node >= i && b.node < static_cast<std::size_t>(g.end)) out.push_back(b);
        return out;
    }
    return out;
}

// Nodes by entity name, in hierarchy order; several entities may share a name ("Home").
const std::vector<std::size_t>* PlayScreen::named(std::string_view name) const {
    auto it = byName_.find(name);
    // A list can be present but empty, since update() empties lists without removing the names
    // until a scene loads.
    return it == byName_.end() ? nullptr : &it->second;
}

const std::vector<std::size_t>* PlayScreen::named(const Name& name) const {
    // Only update() alters the lists, and reads_ moves after each one, so a cached entry, nullptr
    // included, holds until then.
    if (name.entryAt_ != reads_) {
        name.entry_ = named(name.name_);
        name.entryAt_ = reads_;
    }
    return name.entry_;
}

// A null list, for a name not known, counts as not visible.
bool PlayScreen::visibleIn(const std::vector<std::size_t>* list) const {
    if (list)
        for (std::size_t i : *list)
            if (nodes_[i]->visible) return true;
    return false;
}

const engine::Text* PlayScreen::textIn(const std::vector<std::size_t>* list) const {
    if (list)
        for (std::size_t i : *list)
            if (const engine::Text* t = textOf(*nodes_[i]); t && nodes_[i]->visible) return t;
    return nullptr;
}

bool PlayScreen::visible(std::string_view name) const { return visibleIn(named(name)); }
bool PlayScreen::visible(const Name& name) const { return visibleIn(named(name)); }
const engine::Text* PlayScreen::text(std::string_view name) const { return textIn(named(name)); }
const engine::Text* PlayScreen::text(const Name& name) const { return textIn(named(name)); }

// Bars on hidden nodes are passed over, so of several entities sharing the name the first visible
// one with a bar answers.
const engine::Scrollbar* PlayScreen::bar(std::string_view name) const {
    if (const auto* list = named(name))
        for (std::size_t i : *list)
            if (const engine::Scrollbar* b = barOf(*nodes_[i]); b && nodes_[i]->visible) return b;
    return nullptr;
}

} // namespace app
