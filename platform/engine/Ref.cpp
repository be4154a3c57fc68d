/*
 * Hands out and takes back handle slots, reusing released ones through a free list linked by
 * nextFree, where 0 ends the list.
 */
#include "platform/engine/Ref.h"

#include <algorithm>
#include <cstring>

namespace engine::detail {

std::uint32_t HandleTable::acquire(Object* obj, std::uint32_t& gen) {
    std::uint32_t index;
    if (freeHead_ != 0) {
        index = freeHead_;
        freeHead_ = at(index).nextFree;
    } else {
        index = used_;
        if ((index >> kChunkBits) >= chunkCount_) {
            if (chunkCount_ == chunkCapacity_) {
                const std::uint32_t capacity = std::max<std::uint32_t>(16, chunkCapacity_ * 2);
                auto** grown = new HandleSlot*[capacity];
                // Only the chunk pointers are copied as the array grows from 16 to 32 and so on;
                // the slots themselves stay put.
                if (chunkCount_) std::memcpy(grown, chunks_, sizeof(HandleSlot*) * chunkCount_);
                delete[] chunks_;
                chunks_ = grown;
                chunkCapacity_ = capacity;
            }
            chunks_[chunkCount_++] = new HandleSlot[kChunkSize];
        }
        ++used_;
    }
    HandleSlot& s = at(index);
    s.obj = obj;
    gen = s.gen;
    return index;
}

void HandleTable::release(std::uint32_t index) {
    HandleSlot& s = at(index);
    s.obj = nullptr;
    // The new generation makes old Refs resolve to null even after the slot is reused.
    if (++s.gen == 0) s.gen = 1; // 0 means "never set"
    s.nextFree = freeHead_;
    freeHead_ = index;
}

} // namespace engine::detail
