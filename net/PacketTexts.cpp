#include "net/PacketTexts.h"

#include <new>
#include <utility>

#include "base/Log.h"

namespace {

// The slots a batch starts with: a receive's batches fill this many.
constexpr int firstSlotCount = PacketTexts::batchPackets;

}  // namespace

bool PacketTexts::grow(int need) {
    int capacity = capacity_ < firstSlotCount ? firstSlotCount : capacity_;
    while (capacity < need) {
        if (capacity > INT32_MAX / 2) {
            capacity = need;
            break;
        }
        capacity *= 2;
    }
    std::unique_ptr<Slot[]> bigger(new (std::nothrow) Slot[static_cast<size_t>(capacity)]);
    if (!bigger) {
        logError("Out of memory for received packets: a packet was dropped", "net");
        return false;
    }
    // Every slot moves, the spare ones too: their buffers are the room for later batches.
    for (int i = 0; i < capacity_; ++i) moveSlot(bigger[i], slots_[i]);
    slots_ = std::move(bigger);
    capacity_ = capacity;
    return true;
}

void PacketTexts::dropFront(int count) {
    if (count <= 0) return;
    if (count >= count_) {
        count_ = 0;
        return;
    }
    for (int i = count; i < count_; ++i) moveSlot(slots_[i - count], slots_[i]);
    count_ -= count;
}

void PacketTexts::moveSlot(Slot& to, Slot& from) {
    to.id = from.id;
    to.length = from.length;
    to.inlined = from.inlined;
    if (from.inlined) std::memcpy(to.bytes, from.bytes, sizeof to.bytes);
    std::swap(to.data, from.data);
}

void PacketTexts::release() {
    slots_.reset();
    count_ = 0;
    capacity_ = 0;
}
