#include "platform/engine/Ref.h"

#include <memory>
#include <vector>

namespace engine::detail {
namespace {

struct Slot {
    Object* obj = nullptr;
    std::uint32_t gen = 1;
    std::uint32_t nextFree = 0;
};

// Chunked so that slots never move while references are being resolved.
constexpr std::uint32_t kChunkBits = 12;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

struct Table {
    std::vector<std::unique_ptr<Slot[]>> chunks;
    std::uint32_t used = 1; // index 0 is never handed out
    std::uint32_t freeHead = 0;

    Slot& at(std::uint32_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
};

Table& table() {
    static Table* t = new Table; // never destroyed: objects may die during static destruction
    return *t;
}

} // namespace

std::uint32_t HandleTable::acquire(Object* obj, std::uint32_t& gen) {
    Table& t = table();
    std::uint32_t index;
    if (t.freeHead != 0) {
        index = t.freeHead;
        t.freeHead = t.at(index).nextFree;
    } else {
        index = t.used++;
        if ((index >> kChunkBits) >= t.chunks.size()) t.chunks.push_back(std::make_unique<Slot[]>(kChunkSize));
    }
    Slot& s = t.at(index);
    s.obj = obj;
    gen = s.gen;
    return index;
}

void HandleTable::release(std::uint32_t index) {
    Table& t = table();
    Slot& s = t.at(index);
    s.obj = nullptr;
    if (++s.gen == 0) s.gen = 1; // 0 means "never set"
    s.nextFree = t.freeHead;
    t.freeHead = index;
}

Object* HandleTable::resolve(std::uint32_t index, std::uint32_t gen) noexcept {
    Table& t = table();
    if (index == 0 || index >= t.used) return nullptr;
    Slot& s = t.at(index);
    return s.gen == gen ? s.obj : nullptr;
}

} // namespace engine::detail
