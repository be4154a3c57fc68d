#pragma once
// The base of every component. All hooks are optional; the world calls them at these moments:
//   onCreate          once, when the component first becomes live: at load for an entity that is
//                     active in hierarchy, otherwise at its first activation
//   onActivate        each time the entity becomes active in hierarchy (after onCreate), and when
//   onDeactivate      the component is enabled / disabled while its entity is active
//   onStart           once, in frame step 2, before the first onUpdate
//   onUpdate          frame step 6, while active and enabled
//   onLateUpdate      frame step 9, while active and enabled
//   onTrigger*        physics contacts with trigger volumes, on both entities' components
//   onAppPause(bool)  the application goes to the background (true) / comes back (false)
//   onDestroy         when the entity (or the component) is destroyed, if it was created
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Sequence.h"

namespace engine {

class Entity;
class World;
class Transform;
class Collider;
class Log;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Entity& entity() const { return *entity_; }
    World& world() const;
    Transform& transform() const;
    Log& log() const;
    const TypeInfo& typeInfo() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool created() const { return created_; }

    virtual void onCreate() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onAppPause(bool) {}
    virtual void onDestroy() {}

    // Delayed calls: an operation of this component called by its registered name after
    // `seconds` of game time. Write it with the member so a misspelt name cannot compile.
    template <class C> void callLater(void (C::*op)(), float seconds) {
        const TypeInfo* t = Registry::global().template find<C>();
        const OpInfo* o = t ? t->opFor(op) : nullptr;
        callLaterUnnamed(o, seconds);
    }
    void callLater(std::string_view op, float seconds);
    void cancelCalls();
    void cancelCalls(std::string_view op);
    bool callPending(std::string_view op) const;

    // Timed sequences, owned by this component.
    SequenceHandle startSequence(Sequence seq);
    void stopSequence(SequenceHandle h);
    void stopSequences();

    template <class T> T* get() const;

protected:
    static detail::SequenceAwait wait(float seconds) { return waitSeconds(seconds); }
    static detail::SequenceAwait nextFrame() { return waitNextFrame(); }
    static detail::SequenceAwait waitUntil(std::function<bool()> pred) { return engine::waitUntil(std::move(pred)); }
    static detail::SequenceAwait waitRealtime(float seconds) { return engine::waitRealtime(seconds); }

private:
    friend class Entity;
    friend class World;
    template <class T> friend T* componentCast(Component* c) noexcept;
    void callLaterUnnamed(const OpInfo* op, float seconds);

    Entity* entity_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

namespace detail {
template <class T> struct CastTable {
    static inline std::vector<signed char> known; // by TypeInfo::index: 0 not asked yet, 1 a T, -1 not
};
} // namespace detail

// The component as a T, or nullptr: what dynamic_cast<T*> gives. That answer depends only on
// the component's own registered type, so it is worked out once per type and kept in a table;
// a lookup then reads a byte instead of walking the class hierarchy. Main thread only, as
// components are.
template <class T> T* componentCast(Component* c) noexcept {
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        if (!c->type_) return dynamic_cast<T*>(c);
        std::vector<signed char>& known = detail::CastTable<std::remove_cv_t<T>>::known;
        const std::size_t i = c->type_->index;
        signed char k = i < known.size() ? known[i] : 0;
        if (k == 0) k = detail::rememberCast(known, i, dynamic_cast<T*>(c) != nullptr);
        if (k < 0) return nullptr;
        if constexpr (requires(Component* p) { static_cast<T*>(p); }) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c); // not below Component by plain inheritance
    }
}

} // namespace engine

#include "platform/engine/Entity.h"

template <class T> T* engine::Component::get() const { return entity_->get<T>(); }

// Inline: the frame's update loops ask it of every component twice a frame.
inline bool engine::Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && entity_->activeInHierarchy();
}
