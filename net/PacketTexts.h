// PacketTexts: a batch of received packets, each an id and its data as a text, handed whole from
// the receiving side (the network thread's receive) through the incoming queue to the game
// thread's dispatch and back again (net/NetworkThread.h).
//
// Why texts: a handler takes its packet as a TString, and a text needs a buffer of its own. A
// packet appended from its bytes is copied into the next slot's text, whose buffer stays with the
// batch from round to round, and the dispatch hands that text to the handler as it is.
//
// A small packet received from a frame (receive) is copied instead into the slot's own room with
// one copy of fixed size, which needs no branch on the packet's length; the same copy runs for a
// packet whose id has no handler, which is then left out by not counting its slot, so the receive
// takes no branch on the id either (on a stream of mixed ids both branches were mispredicted about
// every other packet). The dispatch copies such a packet into one text of its own that it reuses
// from packet to packet (handlerText); anything else that reads the slot gets its bytes made
// into the slot's text first (text).
//
// Threads: a batch belongs to one thread at a time and changes hands under the queue's lock. A
// text's count is not atomic, so a slot's buffer may go back only while no other text shares it:
// after each handler the game thread lets go of a slot whose text the handler kept by sharing
// (the keeper then holds that buffer alone), and of one grown past keptTextRoom, so a burst of
// large packets does not stay held by every slot it passed through (settleAfterDispatch). The
// text handlerText fills belongs to the game thread alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "base/TString.h"

class PacketTexts {
public:
    // The most bytes a packet received from a frame carries in its slot's own room.
    static constexpr int inlineRoom = 47;

    struct Slot {
        int32_t id = 0;
        // The packet's data length; 0 leaves the text's buffer (and its stale bytes) alone, so a
        // slot that carries an empty packet keeps its room for the next batch.
        int32_t length = 0;
        TString data;
        // The packet's first bytes as the receive copied them; they are the packet while
        // `inlined` is set (the text then holds an earlier packet's bytes or none).
        char bytes[inlineRoom] = {};
        bool inlined = false;
    };

    PacketTexts() = default;
    PacketTexts(const PacketTexts&) = delete;
    PacketTexts& operator=(const PacketTexts&) = delete;

    // Appends one packet; false (nothing appended, one "net" line) when memory ran out.
    bool append(int id, const char* bytes, int length) {
        if (count_ == capacity_ && !grow(count_ + 1)) return false;
        Slot& slot = slots_[count_];
        slot.id = id;
        slot.inlined = false;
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
    // A packet as a receive cuts it from a frame: the bytes from `bytes` up to `readableEnd` may
    // all be read, and `keep` false leaves the packet out (its id has no handler). A packet of at
    // most inlineRoom bytes with that many readable goes into the slot's room by one copy of that
    // size, kept or not; any other is appended as append does, when kept. False as append.
    bool receive(int id, const char* bytes, int length, const char* readableEnd, bool keep) {
        if (count_ == capacity_ && !grow(count_ + 1)) return false;
        Slot& slot = slots_[count_];
        if (length <= inlineRoom && readableEnd - bytes >= inlineRoom) {
            std::memcpy(slot.bytes, bytes, inlineRoom);
            slot.id = id;
            slot.length = length > 0 ? length : 0;
            slot.inlined = true;
            count_ += keep;
            return true;
        }
        return !keep || append(id, bytes, length);
    }
    // Drops the first `count` packets, keeping their buffers as spare slots.
    void dropFront(int count);

    int count() const { return count_; }
    Slot& slot(int index) { return slots_[index]; }
    const Slot& slot(int index) const { return slots_[index]; }
    // The slot's packet as a text: its own, or the empty text for an empty packet. Bytes the
    // receive left in the slot's room are made into the slot's text first.
    const TString& text(int index) {
        Slot& s = slots_[index];
        if (s.inlined) {
            s.inlined = false;
            if (s.length > 0) {
                s.data.assignBytes(s.bytes, s.length, slotRoom);
                s.length = s.data.length();
            }
        }
        return s.length > 0 ? s.data : emptyText();
    }
    // The text a handler gets for the slot on the game thread's dispatch: bytes the receive left
    // in the slot's room are copied into `reused`, a text the caller keeps from packet to packet
    // (it gets a buffer of its own again when a handler kept it by sharing), so the slot's text is
    // not touched; anything else as text.
    const TString& handlerText(int index, TString& reused) {
        const Slot& s = slots_[index];
        if (!s.inlined) return text(index);
        if (s.length <= 0) return emptyText();
        reused.assignBytes(s.bytes, s.length, inlineRoom);
        return reused.length() > 0 ? reused : emptyText();
    }

    // After the slot's handler ran, on the game thread: lets go of a buffer the handler shares
    // or that grew past keptTextRoom (see above). A handler given the slot's room never saw its
    // text.
    void settleAfterDispatch(int index) {
        Slot& s = slots_[index];
        if (s.inlined) return;
        if (s.length > keptTextRoom || (s.length > 0 && !s.data.holdsOnlyReference())) s.data.clear();
    }
    // As settleAfterDispatch for a packet no handler saw: only the size matters.
    void settleUndispatched(int index) {
        Slot& s = slots_[index];
        if (!s.inlined && s.length > keptTextRoom) s.data.clear();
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
    static const TString& emptyText() {
        static const TString& none = *new TString;
        return none;
    }
    bool grow(int need);
    // Moves a slot's packet and buffer into another slot, whose buffer `from` takes.
    static void moveSlot(Slot& to, Slot& from);

    std::unique_ptr<Slot[]> slots_;
    int count_ = 0;
    int capacity_ = 0;
};
