// The server packet table, and the small cases that have no topic of their own.
#include "net/Dispatch.h"

#include <array>
#include <atomic>
#include <memory>
#include <new>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/THashStrings.h"
#include "net/NetworkThread.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"

namespace {

// --- the cases handled here ------------------------------------------------------------------

void onLargeFileSize(TClient& client, const TString& data) {
    server_change::largeFileSize =
        data.length() > 4 ? static_cast<int32_t>(static_cast<uint32_t>(wire::readNumber(data.text(), 5))) : 0;
    client.lastTransferTime = getAbsoluteTime();
}

void onPlayerFlag(TClient& client, const TString&) {
    client.serverFlag = true;
}

void onSecondDisconnectText(TClient& client, const TString& data) {
    keepPacketText(client.secondDisconnectText, data);
}

void onPlayerText(TClient& client, const TString& data) {
    keepPacketText(client.serverPlayerText, data);
}

void onIgnoreFreeze(TClient& client, const TString&) {
    client.freezeIgnored = true;
}

void onFileCheckAgain(TClient& client, const TString& data) {
    if (client.handledFiles->remove(data)) {
        if (TClient* current = currentClient()) current->requestFileUpdate(data);
    }
    client.lastTransferTime = getAbsoluteTime();
}

void onStoredNumber(TClient& client, const TString& data) {
    if (data.length() > 4) client.storedNumber = static_cast<int32_t>(wire::readNumber(data.text(), 5));
}

// --- the table -------------------------------------------------------------------------------

template <void (TClient::*method)(const TString&)>
void call(TClient& client, const TString& data) {
    (client.*method)(data);
}

using Table = std::array<DispatchEntry, dispatchTableSize>;

constexpr Table makeTable() {
    Table t{};
    auto set = [&t](int id, const char* name, PacketHandler handler = nullptr) {
        t[static_cast<size_t>(id)] = DispatchEntry{name, handler};
    };
    auto server = [](ServerPacket id) { return static_cast<int>(id); };
    // Level and board packets.
    set(server(ServerPacket::levelBoard), "onBoardData");
    set(server(ServerPacket::levelLink), "onLevelLink");
    set(server(ServerPacket::levelName), "onLevelName");
    set(server(ServerPacket::levelBoardModify), "onBoardModify");
    set(server(ServerPacket::levelLeader), "onLevelLeader");
    set(server(ServerPacket::playerWarp), "onPlayerWarp");
    set(server(ServerPacket::levelModTime), "onLevelModTime");
    set(server(ServerPacket::mapWarp), "onMapWarp");
    set(server(ServerPacket::rawBoard), "onRawBoard");
    set(server(ServerPacket::boardLayers), "onBoardLayers");
    set(server(ServerPacket::packetLevel), "onPacketLevel");
    set(server(ServerPacket::minimap), "onMinimap");
    set(server(ServerPacket::mapHeights), "onMapHeights");
    set(server(ServerPacket::mapBoardModify), "onMapBoardModify");
    // NPC packets and script code.
    set(3, "onNpcProperties");
    set(24, "onNpcLevel");
    set(29, "onGlobalNpcDeleted");
    set(33, "onWeaponAdd");
    set(34, "onWeaponRemove");
    set(131, "onNpcScriptCode");
    set(134, "onKaniScriptCode");
    set(server(ServerPacket::scriptCode), "onScriptCode");
    set(150, "onLevelNpcDeleted");
    set(151, "onLevelNpcsCleared");
    set(165, "onNpcMovements");
    set(166, "onNpcShowImgs");
    set(189, "onNpcMovements");
    set(194, "onAllNpcsCleared");
    set(195, "onKaniFile");
    set(server(ServerPacket::scriptCodeCurrent), "onScriptCodeCurrent");
    // Player packets.
    set(server(ServerPacket::playerProperties), "onPlayerProperties");
    set(server(ServerPacket::ownAttributes), "onOwnAttributes");
    set(server(ServerPacket::playerShowImgs), "onPlayerShowImgs");
    set(server(ServerPacket::hurtDirection), "onHurtDirection");
    set(server(ServerPacket::playerHit), "onPlayerHit");
    set(server(ServerPacket::playerHitFromPoint), "onPlayerHit");
    set(server(ServerPacket::triggerAction), "onTriggerAction");
    set(server(ServerPacket::freeze), "onFreeze");
    set(server(ServerPacket::unfreeze), "onUnfreeze");
    set(server(ServerPacket::ghostsNear), "onGhostsNear");
    set(server(ServerPacket::shot), "onShot");
    set(server(ServerPacket::playerMuting), "onPlayerMuting");
    set(server(ServerPacket::preciseShot), "onPreciseShot");
    // Chat, messages and server notices.
    set(server(ServerPacket::toall), "onToall");
    set(server(ServerPacket::disconnectMessage), "onDisconnectMessage", call<&TClient::onDisconnectMessage>);
    set(server(ServerPacket::flagSet), "onFlagSet", call<&TClient::onFlagSet>);
    set(server(ServerPacket::flagCleared), "onFlagCleared", call<&TClient::onFlagCleared>);
    set(server(ServerPacket::adminMessage), "onAdminMessage", call<&TClient::onAdminMessage>);
    set(server(ServerPacket::privateMessage), "onPrivateMessage");
    set(server(ServerPacket::serverTime), "onServerTime", call<&TClient::onServerTime>);
    set(server(ServerPacket::folderLog), "onFolderLog", call<&TClient::onFolderLog>);
    set(server(ServerPacket::rcChat), "onRCChat", call<&TClient::onRCChat>);
    set(109, "onWebFileDownload", call<&TClient::onWebFileDownload>);
    set(server(ServerPacket::serverSwitch), "onServerSwitch", call<&TClient::onServerSwitch>);
    set(server(ServerPacket::serverLog), "onServerLog", call<&TClient::onServerLog>);
    set(server(ServerPacket::serverListerConnect), "onServerListerConnect",
        call<&TClient::onServerListerConnect>);
    // Login and list servers.
    set(server(ServerPacket::serverLogin), "onServerLogin", call<&TClient::onServerLogin>);
    set(server(ServerPacket::engineText), "onEngineText", call<&TClient::onEngineText>);
    // Files and update packages.
    set(30, "onFileNotFound", call<&TClient::onFileNotFound>);
    set(45, "onFileUpToDate", call<&TClient::onFileUpToDate>);
    set(68, "onFileTransferStart", call<&TClient::onFileTransferStart>);
    set(69, "onLargeFileComplete", call<&TClient::onLargeFileComplete>);
    set(102, "onFileChunk", call<&TClient::onFileChunk>);
    set(104, "onEncodedFileKey", call<&TClient::onEncodedFileKey>);
    set(105, "onUpdatePackageSize", call<&TClient::onUpdatePackageSize>);
    set(106, "onUpdatePackageDownloaded", call<&TClient::onUpdatePackageDownloaded>);
    // Social lists.
    set(47, "onStaffTags", onStaffTagsPacket);
    set(180, "onPlayerListIcons", onPlayerListIconsPacket);
    // The small cases.
    set(server(ServerPacket::levelFailed), "onLevelFailed");
    set(server(ServerPacket::largeFileSize), "onLargeFileSize", onLargeFileSize);
    set(server(ServerPacket::playerFlag), "onPlayerFlag", onPlayerFlag);
    set(server(ServerPacket::secondDisconnectText), "onSecondDisconnectText", onSecondDisconnectText);
    set(server(ServerPacket::clientMode), "onClientMode");
    set(server(ServerPacket::playerText), "onPlayerText", onPlayerText);
    set(server(ServerPacket::ignoreFreeze), "onIgnoreFreeze", onIgnoreFreeze);
    set(server(ServerPacket::fileCheckAgain), "onFileCheckAgain", onFileCheckAgain);
    set(server(ServerPacket::storedNumber), "onStoredNumber", onStoredNumber);
    return t;
}

// Starts with the names and net's own handlers; the folders above add theirs as they install.
constinit Table table = makeTable();

std::array<DatagramHandler, datagramKindCount> datagramTable{};

// The slot of an index into a table of that size; null outside it.
template <typename Handler>
Handler* slotOf(Handler* first, int size, int index) {
    return index >= 0 && index < size ? first + index : nullptr;
}

// Fills an empty slot; a missing slot, a null handler or a slot already filled is refused with a
// log line, the first handler kept. Handlers are written through an atomic reference, as the
// receive on the network thread reads them too (handlerNow).
template <typename Handler>
bool fillSlot(Handler* slot, int index, Handler handler, const char* what) {
    if (slot && handler && !*slot) {
        std::atomic_ref<Handler>(*slot).store(handler, std::memory_order_relaxed);
        return true;
    }
    TString line;
    line.format(false, "Handler of %s %d not registered: %s", what, index,
                !slot      ? "no such id"
                : !handler ? "none given"
                           : "it already has one");
    logError(line, "net");
    return false;
}

template <typename Handler>
bool emptySlot(Handler* slot, Handler handler) {
    if (!slot || *slot != handler) return false;
    std::atomic_ref<Handler>(*slot).store(nullptr, std::memory_order_relaxed);
    return true;
}

// The handler of an id; null for an id without one or outside the table.
PacketHandler handlerOf(int id) {
    return id >= 0 && id < dispatchTableSize ? table[static_cast<size_t>(id)].handler : nullptr;
}

// The handler of an id as the receiving thread sees it: only whether there is one counts there,
// so a relaxed read is enough.
PacketHandler handlerNow(int id) {
    if (id < 0 || id >= dispatchTableSize) return nullptr;
    return std::atomic_ref<PacketHandler>(table[static_cast<size_t>(id)].handler)
        .load(std::memory_order_relaxed);
}

// The room the client's reused packet text starts with: most packets fit.
constexpr int minimumPacketDataRoom = 256;

PacketHandler* packetSlot(int id) {
    DispatchEntry* entry = slotOf(table.data(), dispatchTableSize, id);
    return entry ? &entry->handler : nullptr;
}

}  // namespace

const DispatchEntry& dispatchEntry(int id) {
    static constexpr DispatchEntry none{};
    if (id < 0 || id >= dispatchTableSize) return none;
    return table[static_cast<size_t>(id)];
}

bool setPacketHandler(int id, PacketHandler handler) {
    return fillSlot(packetSlot(id), id, handler, "server packet");
}

bool removePacketHandler(int id, PacketHandler handler) {
    return emptySlot(packetSlot(id), handler);
}

bool setDatagramHandler(int kind, DatagramHandler handler) {
    return fillSlot(slotOf(datagramTable.data(), datagramKindCount, kind), kind, handler, "datagram kind");
}

bool removeDatagramHandler(int kind, DatagramHandler handler) {
    return emptySlot(slotOf(datagramTable.data(), datagramKindCount, kind), handler);
}

DatagramHandler datagramHandler(int kind) {
    DatagramHandler* slot = slotOf(datagramTable.data(), datagramKindCount, kind);
    return slot ? *slot : nullptr;
}

void TClient::dispatch(int id, const TString& data) {
    if (auto* handler = handlerOf(id)) handler(*this, data);
}

void TClient::handlePacketBytes(int id, const char* data, int length) {
    handleFramePacket(id, data, length, length > 0 ? data + length : data);
}

// Beside the table, so that the receive reads it without a call per packet.
void TClient::handleFramePacket(int id, const char* data, int length, const char* frameEnd) {
    if ((id == static_cast<int>(ServerPacket::rawBlockAnnouncement) ||
         id == static_cast<int>(ServerPacket::serverValue)) &&
        handleImmediate(id, data, length)) {
        return;
    }
    if (!isNetworkThreadRunning()) {
        dispatchBytes(id, data, length);
        return;
    }
    if (!pendingTexts_) {
        pendingTexts_.reset(new (std::nothrow) PacketTexts);
        if (!pendingTexts_) {
            logError("Out of memory for received packets: a packet was dropped", "net");
            return;
        }
    }
    // A packet whose id has no handler is dropped here: its slot is not counted, and a large one
    // is not copied at all.
    pendingTexts_->receive(id, data, length, frameEnd, handlerNow(id) != nullptr);
    // A long receive hands its packets on a batch at a time, so that every batch in use stays
    // the same size and keeps its buffers.
    if (pendingTexts_->count() == PacketTexts::batchPackets) queueReceivedTexts(pendingTexts_);
}

// Without the thread, the receive dispatches each packet through here at once.
void TClient::dispatchBytes(int id, const char* data, int length) {
    // A packet without a handler is dropped before its bytes are copied into a text.
    PacketHandler handler = handlerOf(id);
    if (!handler) return;
    if (dispatching_) {
        handler(*this, TString(data, length));
        return;
    }
    dispatching_ = true;
    if (length > 0) {
        // A text a handler kept still holds the old buffer; this one then gets a new one, with
        // room for the packets to come.
        packetData_.assignBytes(data, length, minimumPacketDataRoom);
        handler(*this, packetData_);
    } else {
        handler(*this, TString());
    }
    dispatching_ = false;
}

bool TClient::dispatchReceivedPackets() {
    if (!isNetworkThreadRunning()) {
        receive();
        return false;
    }
    // The batches under way are takenTexts_: a second take would give them back to the
    // receiving side while this loop still reads them.
    if (dispatchingTaken_) return !takenTexts_.empty();
    if (takenTexts_.empty()) {
        receiveUnderLock();
        if (takeReceivedTexts(takenTexts_) == 0) return false;
        takenBatch_ = 0;
        takenSlot_ = 0;
    }
    dispatchingTaken_ = true;
    int budget = packetsPerFrame;
    for (; takenBatch_ < takenTexts_.size(); ++takenBatch_, takenSlot_ = 0) {
        PacketTexts& texts = *takenTexts_[takenBatch_];
        const int count = texts.count();
        for (; takenSlot_ < count; ++takenSlot_) {
            if (budget-- == 0) {
                dispatchingTaken_ = false;
                return true;
            }
            if (PacketHandler handler = handlerOf(texts.slot(takenSlot_).id)) {
                handler(*this, texts.handlerText(takenSlot_, queuedPacketData_));
                texts.settleAfterDispatch(takenSlot_);
            } else {
                texts.settleUndispatched(takenSlot_);
            }
        }
    }
    giveBackReceivedTexts(takenTexts_);
    dispatchingTaken_ = false;
    return false;
}
