// PacketRecords: received packets packed one after another into one growing buffer, each an
// int32 id, an int32 length and the bytes: a batch of packets in one allocation, read back with
// checks against records cut short. The incoming queue takes and gives batches in this form too
// (queueReceivedPackets, takeReceivedPackets), each packet copied; the receive itself hands its
// packets over as texts (net/PacketTexts.h), which reach the handlers as they are. Not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/SmallCopy.h"

class PacketRecords {
public:
    PacketRecords() = default;
    ~PacketRecords();
    PacketRecords(const PacketRecords&) = delete;
    PacketRecords& operator=(const PacketRecords&) = delete;

    // Appends one record; false (nothing appended, one "net" line) when memory ran out.
    bool append(int id, const char* data, int length) {
        if (length < 0) length = 0;
        const size_t need = size_ + headerSize + static_cast<size_t>(length);
        if (need > capacity_ && !grow(need)) return false;
        const int32_t header[2] = {id, length};
        std::memcpy(bytes_ + size_, header, headerSize);
        copyBytes(bytes_ + size_ + headerSize, data, static_cast<size_t>(length));
        size_ = need;
        return true;
    }
    // Appends every record of other.
    bool appendAll(const PacketRecords& other);
    // The record at offset, which moves past it: false at the end or at a record cut short.
    bool next(size_t& offset, int& id, const char*& data, int& length) const {
        return readRecord(bytes_, size_, offset, id, data, length);
    }
    static bool readRecord(const char* bytes, size_t size, size_t& offset, int& id, const char*& data,
                           int& length) {
        int32_t header[2];
        if (offset > size || size - offset < headerSize) return false;
        std::memcpy(header, bytes + offset, headerSize);
        if (header[1] < 0 || size - offset - headerSize < static_cast<size_t>(header[1])) return false;
        id = header[0];
        length = header[1];
        data = bytes + offset + headerSize;
        offset += headerSize + static_cast<size_t>(length);
        return true;
    }

    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const char* data() const { return bytes_; }
    // Exchanges the buffers (a batch handed over keeps the other side's room for the next one).
    void swap(PacketRecords& other);

    static constexpr size_t headerSize = 2 * sizeof(int32_t);

private:
    bool grow(size_t need);

    char* bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
