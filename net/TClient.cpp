/*
 * Runs the connection to the game server from connecting to teardown. The constructor makes the
 * object the current client, connects to the stored target, starts the network thread and then
 * sends the login; when connecting fails, the object stays current and reports a forced socket
 * state. Some incoming packets are dealt with in handleImmediate, and handlePacket passes its
 * packets on as raw bytes. Outgoing packets are queued while the network thread runs and go
 * straight to the base class otherwise, and flush follows the same split.
 */
#include "net/TClient.h"

#include <algorithm>
#include <cstring>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/SystemIdentifiers.h"
#include "base/THashStrings.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/NetworkThread.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/TStreamSocket.h"
#include "net/Wire.h"

namespace {

// Set by the constructor. The destructor clears it only if it still points to the object being
// destroyed, so a newer client stays current when an older one is deleted after it.
TClient* g_currentClient = nullptr;

// The protocol identifier the login packet starts with.
const char* const protocolIdentifier = "K3D04048";
const char* const connectFailedText = "The connection could not be established.";
// The largest value packet 162 echoes (two characters).
constexpr int64_t maxEchoedValue = 0x6FFF;
// The largest raw-block length packet 50 announces (three characters).
constexpr int64_t maxAnnouncedBlock = 0x37FFFF;
// The socket state the disconnect handling reads as "refused".
constexpr int connectFailedState = 2;
constexpr int handledFilesLimit = 10000000;

int packetId(ServerPacket id) {
    return static_cast<int>(id);
}

int packetId(ClientPacket id) {
    return static_cast<int>(id);
}

}  // namespace

TClient* currentClient() {
    return g_currentClient;
}

bool serverControlsMovement() {
    return g_currentClient && g_currentClient->freezeIgnored;
}

TClient::TClient(TPlayer* player, TServerPlayer* asPlayer) : localPlayer(player), localAsPlayer(asPlayer) {
    name = "game server";
    connectStartTime = getAbsoluteTime();
    handledFiles = new THashStrings;
    handledFiles->setLimit(handledFilesLimit);
    fileRequests = new TStringList;
    requestedFiles = new THashStrings;
    requestedFiles->setLimit(handledFilesLimit);
    updateRequests = new TStringList;
    requestedUpdates = new THashStrings;
    requestedUpdates->setLimit(handledFilesLimit);
    // Lowered ahead of the early returns, so a client that fails to connect has also used up the
    // request.
    server_change::reconnectRequested = false;

    const TString& user = getUserFolder();
    createFoldersForFile(user + "levels/images/");
    createFoldersForFile(user + "levels3d/");

    // A failed client is current all the same, so the frame's disconnect handling finds it and
    // moves on (to the next login host) instead of leaving the user with no client at all.
    g_currentClient = this;
    const TString& host = server_change::targetHost;
    const int port = server_change::targetPort;
    // The target is checked before any socket work; 65535 is the largest TCP port.
    if (host.isEmpty() || port <= 0 || port > 65535) {
        failConnect();
        return;
    }

    setCurrentConnection(this);
    logMessage("Connecting to the game server...", 0, 0, 0, "net");
    connect(host, TString(port));
    // A connect still in progress passes, because hasFailed accepts the connecting status. The
    // login below may therefore be sent before the stream is open.
    if (!getSocket() || getSocket()->hasFailed()) {
        failConnect();
        return;
    }
    logMessage("Done.", 0, 0, 0, "net");
    startNetworkThread();

    // Must come before sendLoginPacket, which writes this name into the packet.
    accountName = loginAccountName();
    sendLoginPacket();
    // Flushed separately, so the login is handed over ahead of the language packet and the
    // repeated file requests.
    flush();
    sendPacket(packetId(ClientPacket::language), TString(getCurrentLanguageName()));
    createUDPSocket();
    resendFileRequests();
    flush();
}

TClient::~TClient() {
    // The thread and the current connection belong to the current client, so an older client must
    // leave them alone. The thread is stopped first, before the connection it works on is taken
    // away.
    if (g_currentClient == this) {
        stopNetworkThread();
        setCurrentConnection(nullptr);
        g_currentClient = nullptr;
    }
    delete handledFiles;
    delete fileRequests;
    delete requestedFiles;
    delete updateRequests;
    delete requestedUpdates;
    delete udpSocket;
}

void TClient::resetGameState() {
    currentLevel = nullptr;
    currentLevelName = "";
    packetLevel = nullptr;
    freezeIgnored = false;
    loginStage = 0;
}

bool TClient::offerFileForUpload(const TString& path) {
    if (path.isEmpty()) return false;
    for (const TString& offered : offeredFiles_) {
        if (offered == path) return false;
    }
    offeredFiles_.push_back(path);
    return true;
}

// Uses up an offer: true if the path had been offered, and a second call for it gives false until
// it is offered again.
bool TClient::takeOfferedFile(const TString& path) {
    const auto before = offeredFiles_.size();
    std::erase(offeredFiles_, path);
    return offeredFiles_.size() != before;
}

void TClient::failConnect() {
    setFailed();
    // socketState looks at this value before the socket, so the failure is reported even when no
    // socket was ever made.
    forcedSocketState_ = connectFailedState;
    disconnectMessage = translateText(connectFailedText);
    logMessage(disconnectMessage, 0.5, 0, 0, "net");
}

void TClient::sendLoginPacket() {
    TString data = protocolIdentifier;
    wire::appendShortString(data, accountName);
    wire::appendShortString(data, loginPassword());
    TStringList system;
    system.add(platformName());
    // Together with the platform name this makes five tokens, in a fixed order.
    for (int kind = 0; kind <= 3; ++kind) system.add(getSystemID(kind));
    data += system.joinTokens();
    sendPacket(packetId(ClientPacket::login), data);
}

// --- receiving ---------------------------------------------------------------------------------

bool TClient::handleImmediate(int id, const char* data, int length) {
    if (id == packetId(ServerPacket::rawBlockAnnouncement)) {
        // An announcement of fewer than three bytes sets the pending length to 0 instead of
        // reading past the data.
        setRawBlockPending(length >= 3 ? static_cast<int>(wire::readNumber(data, 3)) : 0);
        return true;
    }
    if (id != packetId(ServerPacket::serverValue)) return false;
    if (length < 3) return true;
    // A space (32) gives kind 0 and "!" (33) gives kind 1; other kinds are consumed without
    // effect.
    const int kind = static_cast<unsigned char>(data[0]) - 32;
    const int64_t value = wire::readNumber(data + 1, 2);
    if (kind == 0) {
        TString echo = "!";
        // Values above 28671 are echoed as 28671, so the number fits its two characters.
        wire::appendNumber(echo, std::min(value, maxEchoedValue), 2);
        sendPacket(packetId(ClientPacket::serverValueEcho), echo);
    } else if (kind == 1) {
        serverValue.store(static_cast<int>(value));
    }
    return true;
}

void TClient::handlePacket(int id, const TString& data) {
    handlePacketBytes(id, data.text(), data.length());
}

void TClient::receiveFinished() {
    if (pendingTexts_ && pendingTexts_->count() > 0) queueReceivedTexts(pendingTexts_);
}

// --- sending -----------------------------------------------------------------------------------

void TClient::sendPacket(int id, const TString& data) {
    // A raw block is preceded by a packet with its length, and this order must hold. The inner
    // call carries a different id, so the recursion stops after one level.
    if (id == packetId(ClientPacket::rawBlockData)) {
        TString length;
        // A block of 100 bytes announces 102, and anything above 3670015 announces that limit. The
        // 64-bit sum cannot overflow for very long data.
        wire::appendNumber(length, std::min<int64_t>(int64_t{data.length()} + 2, maxAnnouncedBlock), 3);
        sendPacket(packetId(ClientPacket::rawBlockAnnouncement), length);
    }
    if (isNetworkThreadRunning()) {
        // Queued packets wait until flush moves them on, so a sender that needs them out must see
        // to a flush.
        queueOutgoingPacket(id, data);
    } else {
        // The class name is required: an unqualified call would enter this override again without
        // end.
        TKelnoConnection::sendPacket(id, data);
    }
}

void TClient::flush() {
    // Comes first, so packets that the uploads add can leave with this same flush.
    sendUploads();
    if (isNetworkThreadRunning()) {
        moveQueuedOutgoingPackets();
        flushUnderLock();
    } else {
        TKelnoConnection::flush();
    }
}

void TClient::sendText(const TString& type, const TString& target, const TString& option,
                       const TString& data) {
    TStringList texts;
    texts.add(type);
    texts.add(target);
    texts.add(option);
    // Only the first three texts are joined as tokens. The data is appended as it is, so callers
    // pass it already in token form, as sendBuddyList does: "buddylist" with data "ann,bob" ends
    // in buddylist,ann,bob. Adding it to the list instead would make it one single token.
    TString packet = texts.joinTokens();
    packet += ",";
    packet += data;
    sendPacket(packetId(ClientPacket::text), packet);
}

// --- the socket --------------------------------------------------------------------------------

int TClient::socketState() {
    // Any value from 0 up overrides the real socket.
    if (forcedSocketState_ >= 0) return forcedSocketState_;
    return getSocket() ? getSocket()->getStatus() : 0;
}

// Forces the same state as failConnect but leaves disconnectMessage alone, so a text received from
// the server is kept.
void TClient::closeConnection() {
    setFailed();
    forcedSocketState_ = connectFailedState;
}
