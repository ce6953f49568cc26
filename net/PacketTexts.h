// PacketTexts: a batch of received packets, each an id and its data as a text, handed whole from
// the receiving side (the network thread's receive) through the incoming queue to the game
// thread's dispatch and back again (net/NetworkThread.h).
//
// Why texts: a handler takes its packet as a TString, and a text needs a buffer of its own. The
// receive copies a packet's bytes into the next slot's text, whose buffer stays with the batch
// from round to round, and the dispatch hands that text to the handler as it is: one copy on the
// way and, once the batches in use have their buffers, no allocation.
//
// Threads: a batch belongs to one thread at a time and changes hands under the queue's lock. A
// text's count is not atomic, so a slot's buffer may go back only while no other text shares it:
// after each handler the game thread lets go of a slot whose text the handler kept by sharing
// (the keeper then holds that buffer alone), and of one grown past keptTextRoom, so a burst of
// large packets does not stay held by every slot it passed through (settleAfterDispatch).
#pragma once

#include <cstdint>
#include <memory>

#include "base/TString.h"

class PacketTexts {
public:
    struct Slot {
        int32_t id = 0;
        // The packet's data length; 0 leaves the text's buffer (and its stale bytes) alone, so a
        // slot that carries an empty packet keeps its room for the next batch.
        int32_t length = 0;
        TString data;
    };

    PacketTexts() = default;
    PacketTexts(const PacketTexts&) = delete;
    PacketTexts& operator=(const PacketTexts&) = delete;

    // Appends one packet; false (nothing appended, one "net" line) when memory ran out.
    bool append(int id, const char* bytes, int length) {
        if (count_ == capacity_ && !grow(count_ + 1)) return false;
        Slot& slot = slots_[count_];
        slot.id = id;
        if (length > 0) {
            slot.data.assignBytes(bytes, length, slotRoom);
            // A failed allocation leaves the text empty: the handler then gets an empty packet.
            slot.length = slot.data.length();
        } else {
            slot.length = 0;
        }
        ++count_;
        return true;
    }
    // Drops the first `count` packets, keeping their buffers as spare slots.
    void dropFront(int count);

    int count() const { return count_; }
    Slot& slot(int index) { return slots_[index]; }
    const Slot& slot(int index) const { return slots_[index]; }
    // The text a handler gets for the slot: its own, or the empty text for an empty packet.
    const TString& text(int index) const {
        static const TString& none = *new TString;
        const Slot& s = slots_[index];
        return s.length > 0 ? s.data : none;
    }

    // After the slot's handler ran, on the game thread: lets go of a buffer the handler shares
    // or that grew past keptTextRoom (see above).
    void settleAfterDispatch(int index) {
        Slot& s = slots_[index];
        if (s.length > keptTextRoom || (s.length > 0 && !s.data.holdsOnlyReference())) s.data.clear();
    }
    // As settleAfterDispatch for a packet no handler saw: only the size matters.
    void settleUndispatched(int index) {
        Slot& s = slots_[index];
        if (s.length > keptTextRoom) s.data.clear();
    }

    // No packets; the slots and their buffers stay for the next batch.
    void clear() { count_ = 0; }
    // No packets and no buffers.
    void release();

    // A receive hands its packets over in batches of at most this many.
    static constexpr int batchPackets = 256;
    // The room a slot's first buffer gets: most packets fit, and the text's heap block is 64
    // bytes.
    static constexpr int slotRoom = 40;
    // A slot keeps a buffer up to this size from batch to batch; one that a larger packet passed
    // through is let go after its dispatch.
    static constexpr int keptTextRoom = 256;

private:
    bool grow(int need);

    std::unique_ptr<Slot[]> slots_;
    int count_ = 0;
    int capacity_ = 0;
};
