#include "script/TKelnoVarLink.h"

#include <mutex>
#include <new>
#include <vector>

#include "base/THashList.h"
#include "script/TKelnoVar.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELNO_POISON_LINKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELNO_POISON_LINKS 1
#endif
#endif
#ifdef KELNO_POISON_LINKS
#include <sanitizer/asan_interface.h>
#endif

namespace {

int liveLinks = 0;

// --- the link free list --------------------------------------------------------------------------

constexpr size_t linkSlot = (sizeof(TKelnoVarLink) + alignof(std::max_align_t) - 1) /
                            alignof(std::max_align_t) * alignof(std::max_align_t);
constexpr size_t linksPerBlock = 256;

struct FreeLink {
    FreeLink* next;
};

// Every block made, in any thread: a free slot may be handed to another thread's list, so no
// block is ever freed (and the leak checker sees them all reachable).
std::mutex blocksLock;
std::vector<void*>& allBlocks() {
    static auto* blocks = new std::vector<void*>;
    return *blocks;
}

thread_local FreeLink* freeLinks = nullptr;
// The newest block's slots not yet handed out, from carveNext on: a slot is taken from the block
// only when the free list is empty, so a fresh process touches the block's pages as far as it
// needs links, not all 12 KB at its first one.
thread_local char* carveNext = nullptr;
thread_local size_t carveLeft = 0;

void poison(void* slot) {
#ifdef KELNO_POISON_LINKS
    // The free-list pointer stays readable; the rest reads as freed memory.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(slot) + sizeof(FreeLink), linkSlot - sizeof(FreeLink));
#else
    (void)slot;
#endif
}

void unpoison(void* slot) {
#ifdef KELNO_POISON_LINKS
    ASAN_UNPOISON_MEMORY_REGION(slot, linkSlot);
#else
    (void)slot;
#endif
}

void* newBlock() {
    void* block = ::operator new(linkSlot* linksPerBlock);
#ifdef KELNO_POISON_LINKS
    // Slots not handed out yet read as freed memory.
    ASAN_POISON_MEMORY_REGION(block, linkSlot * linksPerBlock);
#endif
    std::lock_guard<std::mutex> guard(blocksLock);
    allBlocks().push_back(block);
    return block;
}

void* carveLink() {
    if (carveLeft == 0) {
        carveNext = static_cast<char*>(newBlock());
        carveLeft = linksPerBlock;
    }
    void* slot = carveNext;
    carveNext += linkSlot;
    --carveLeft;
    unpoison(slot);
    return slot;
}

}  // namespace

void* TKelnoVarLink::operator new(size_t size) {
    if (size != sizeof(TKelnoVarLink)) return ::operator new(size);
    FreeLink* slot = freeLinks;
    if (!slot) return carveLink();
    freeLinks = slot->next;
    unpoison(slot);
    return slot;
}

void TKelnoVarLink::operator delete(void* memory, size_t size) noexcept {
    if (!memory) return;
    if (size != sizeof(TKelnoVarLink)) {
        ::operator delete(memory);
        return;
    }
    auto* slot = static_cast<FreeLink*>(memory);
    slot->next = freeLinks;
    freeLinks = slot;
    poison(slot);
}

TKelnoVarLink::TKelnoVarLink(const TString& name, TKelnoVar* target) : THashListObject(name), target(target) {
    ++liveLinks;
}

TKelnoVarLink::~TKelnoVarLink() {
    --liveLinks;
}

void TKelnoVarLink::release(TKelnoVarLink* link) {
    if (!link || --link->referenceCount > 0) return;
    if (link->target && link->target->ownLink() == link) link->target->setOwnLink(nullptr);
    if (link->orphanTable) link->orphanTable->remove(link);
    delete link;
}

int TKelnoVarLink::liveCount() {
    return liveLinks;
}
