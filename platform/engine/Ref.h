#pragma once
// Objects and weak references.
//
// Every entity and component is an Object with a slot in a process-wide handle table. The slot
// keeps a generation that is bumped when its object dies, so a Ref (slot index + generation)
// knows when its target is gone without owning it. Reading through a gone or empty Ref throws
// MissingReference, which the engine catches at the boundary of the hook, delayed call, event or
// sequence step that made it. The table outlives worlds, so class-wide instance slots stay safe
// across the worlds that tests build one after another. Main thread only.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace engine {

class Object;

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

namespace detail {
struct HandleSlot {
    Object* obj = nullptr;
    std::uint32_t gen = 1;
    std::uint32_t nextFree = 0;
};

struct HandleTable {
    // Chunked so that slots never move while references are being resolved.
    static constexpr std::uint32_t kChunkBits = 12;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

    static std::uint32_t acquire(Object* obj, std::uint32_t& gen);
    static void release(std::uint32_t index);
    // Inline: every reference read goes through it, many times a frame.
    static Object* resolve(std::uint32_t index, std::uint32_t gen) noexcept {
        if (index == 0 || index >= used_) return nullptr;
        const HandleSlot& s = chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
        return s.gen == gen ? s.obj : nullptr;
    }

private:
    // The chunk array and the count of slots handed out; constant-initialised, so they are
    // usable before any static constructor runs, and never freed (objects may die during
    // static destruction).
    static inline HandleSlot** chunks_ = nullptr;
    static inline std::uint32_t used_ = 1; // index 0 is never handed out
    static inline std::uint32_t chunkCapacity_ = 0;
    static inline std::uint32_t chunkCount_ = 0;
    static inline std::uint32_t freeHead_ = 0;
    static HandleSlot& at(std::uint32_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
};
} // namespace detail

class Object {
public:
    Object() : index_(detail::HandleTable::acquire(this, gen_)) {}
    virtual ~Object() { detail::HandleTable::release(index_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t handleIndex() const { return index_; }
    std::uint32_t handleGeneration() const { return gen_; }

private:
    std::uint32_t gen_ = 0;
    std::uint32_t index_;
};

// Untyped weak reference; generation 0 means never set.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* obj)
        : index_(obj ? obj->handleIndex() : 0), gen_(obj ? obj->handleGeneration() : 0) {}

    Object* object() const noexcept { return gen_ ? detail::HandleTable::resolve(index_, gen_) : nullptr; }
    bool alive() const noexcept { return object() != nullptr; }
    // Set to something once, whether or not it is still alive.
    bool assigned() const noexcept { return gen_ != 0; }
    void reset() noexcept {
        index_ = 0;
        gen_ = 0;
    }
    friend bool operator==(const RefBase& a, const RefBase& b) noexcept {
        return a.index_ == b.index_ && a.gen_ == b.gen_;
    }

private:
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

// T is Entity or a component type.
template <class T> class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* obj) : RefBase(static_cast<const Object*>(obj)) {}

    // nullptr when empty or gone.
    T* get() const noexcept { return static_cast<T*>(object()); }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const noexcept { return alive(); }

private:
    T* checked() const {
        T* p = get();
        if (!p) throw MissingReference(assigned() ? "the referenced object was destroyed" : "the reference is not set");
        return p;
    }
};

// A class-wide instance slot: the newest object wins; reads empty once that object is destroyed.
template <class T> class InstanceSlot {
public:
    void set(const T* obj) { ref_ = Ref<T>(obj); }
    void clear() { ref_.reset(); }
    T* get() const noexcept { return ref_.get(); }
    T* operator->() const {
        T* p = ref_.get();
        if (!p) throw MissingReference("the instance slot is empty");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const noexcept { return ref_.alive(); }

private:
    Ref<T> ref_;
};

} // namespace engine
