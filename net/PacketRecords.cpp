#include "net/PacketRecords.h"

#include <cstdlib>
#include <utility>

#include "base/Log.h"

PacketRecords::~PacketRecords() {
    std::free(bytes_);
}

bool PacketRecords::grow(size_t need) {
    size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity < need) capacity *= 2;
    auto* bigger = static_cast<char*>(std::realloc(bytes_, capacity));
    if (!bigger) {
        logError("Out of memory for received packets: a packet was dropped", "net");
        return false;
    }
    bytes_ = bigger;
    capacity_ = capacity;
    return true;
}

bool PacketRecords::appendAll(const PacketRecords& other) {
    if (other.size_ == 0) return true;
    const size_t need = size_ + other.size_;
    if (need > capacity_ && !grow(need)) return false;
    std::memcpy(bytes_ + size_, other.bytes_, other.size_);
    size_ = need;
    return true;
}

void PacketRecords::swap(PacketRecords& other) {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}
