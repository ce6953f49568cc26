// TClient: the connection to the current login or game server. It connects and logs in as it is
// made, hands every received packet to the game thread and dispatches it there by id, and sends
// the client's requests. At most one exists, the current client; every change of server deletes
// it and makes a new one (net/ServerChange.h).
//
// Threads: handlePacket runs on whichever thread receives (the network thread, or the game
// thread inside dispatchReceivedPackets). It touches only the raw-block state, the server value
// (packet 108) and the outgoing path, and otherwise queues the packet; everything else, dispatch
// included, runs on the game thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/TString.h"
#include "net/PacketRecords.h"
#include "net/TKelnoConnection.h"

class THashStrings;
class TKelnoVar;
class TStreamSocket;

class TClient : public TKelnoConnection {
public:
    // Connects at once to the target host and port that connectToServer stored, and logs in.
    // A connect that cannot start (no host, a port outside 1..65535, a transport that failed at
    // once) leaves a failed client with its disconnect message, current all the same, so the
    // frame's disconnect handling takes it up; nothing is sent and no thread starts.
    explicit TClient(TKelnoVar* localPlayer);
    ~TClient() override;

    void handlePacket(int id, const TString& data) override;
    // While the network thread runs, packs the bytes into the receive's batch of records, which
    // receiveFinished queues under one lock; otherwise dispatches them at once.
    void handlePacketBytes(int id, const char* data, int length) override;
    void receiveFinished() override;
    void sendPacket(int id, const TString& data) override;
    void flush() override;

    // Once per frame on the game thread: every packet received since the last call, in order.
    // Handlers never delete the client: a change of server waits for the frame (packet 178).
    void dispatchReceivedPackets();
    // One server packet becomes game-state work; unknown ids are ignored.
    void dispatch(int id, const TString& data);

    // The socket's status, 2 for a connect that could not start, 0 without a socket.
    int socketState();
    // Marks the connection failed and its socket closed (state 2).
    void closeConnection();

    // --- senders ---------------------------------------------------------------------------
    // Packet 154: the three texts as a token list, ",", then the data as it is.
    void sendText(const TString& type, const TString& target, const TString& option, const TString& data);

    // --- handlers (packet ids in net/PacketIds.h) ------------------------------------------
    void onServerLogin(const TString& data);
    void onEngineText(const TString& data);
    void onDisconnectMessage(const TString& data);
    void onServerTime(const TString& data);
    void onServerSwitch(const TString& data);
    void onServerListerConnect(const TString& data);

    // The player with that id on the local player's map, else on its level; null for id 0.
    TKelnoVar* findLevelPlayerById(int32_t id) const;

    // --- level and board packets, the level warp (LevelPackets.cpp, LevelWarp.cpp) ---------
    // The current level (name and level), the packet level, boards, links, the web-level cache
    // time, the server's warps, the leader flag, the minimap and the map's ground heights.
    // Received level names that could leave the cache folder are refused (one "net" line).
    void onLevelName(const TString& data);
    void onPacketLevel(const TString& data);
    void onBoardData(const TString& data);
    void onRawBoard(const TString& data);
    void onBoardLayers(const TString& data);
    void onLevelLink(const TString& data);
    // Packet 7 (level null: the current level's rectangle goes to the player's level) and the
    // part of packet 186 after its map cell (that level).
    void onBoardModify(TKelnoVar* level, const TString& data);
    void onMapBoardModify(const TString& data);
    void onLevelModTime(const TString& data);
    void onPlayerWarp(const TString& data);
    void onMapWarp(const TString& data);
    void onLevelLeader(const TString& data);
    void onMinimap(const TString& data);
    void onMapHeights(const TString& data);
    // Moves the local player to a level at a position (tiles): at once from a copy in memory or
    // in the web-level cache (then packet 30 tells the server, unless the move stays inside the
    // player's map), else packet 0 asks the server and the player waits for the board. The name
    // becomes its lower-case file name on the paths that send or enter.
    void warpToLevel(TString& name, double x, double y);
    // The five-character time of a packet 39 that came while the player waited for the level
    // that packet 6 named, not yet in memory, and that name: written to the cache once the
    // board has entered the level.
    TString pendingLevelModTime;
    TString pendingModTimeLevelName;

    // --- player packets and their workers (PlayerPackets.cpp) -------------------------------
    // The workers that the datagram exchange shares; a null sender means the server sent it.
    void applyHit(TKelnoVar* sender, const TString& data, int kind);
    void applyShot(TKelnoVar* sender, const TString& data);
    void applyPreciseShot(TKelnoVar* sender, const TString& data);
    void applyTriggerAction(TKelnoVar* sender, const TString& data);
    void testSwordHitByPlayer(TKelnoVar* player);

    // --- outgoing requests (Requests.cpp) ---------------------------------------------------

    // --- the datagram exchange with nearby players (Datagrams.cpp) --------------------------
    // (Re)creates the datagram socket as the options say.
    void createUDPSocket();
    // One datagram to one player; the message starts with its kind byte.
    void sendUDPToPlayer(TKelnoVar* player, const TString& message);
    void sendUDPMessage(int kind, const TString& data);
    void sendUDPToAdjacent(int kind, const TString& data);
    void sendUDPToLevel(int kind, const TString& data);
    void pollUDP();
    void handleUDPMessage(TKelnoVar* sender, const TString& message);

    // --- state -----------------------------------------------------------------------------
    // The user's player (not owned); most handlers work on it.
    TKelnoVar* const localPlayer;
    // The account name the login packet carried; the disconnect handling reads it.
    TString accountName;
    // Shown by the disconnect handling instead of its own text when not empty.
    TString disconnectMessage;
    // Packet 169's text and 198's number, and the player flag of 168 and the text of 173: kept,
    // read by nothing.
    TString secondDisconnectText;
    int32_t storedNumber = 0;
    bool serverFlag = false;
    TString serverPlayerText;
    // Packet 170's value; the world view and the profile click read it.
    int clientMode = 0;
    // Seconds (getAbsoluteTime) of the last file-transfer packet, and of construction.
    double lastTransferTime = 0;
    double connectStartTime = 0;
    // The last server warp asked for (packet 41 is not repeated for the same name).
    TString lastServerWarpName;
    // Frames polled without a datagram; -1 once one arrived or the warning was given.
    int udpSilentPolls = 0;
    // The datagram socket (null while datagrams are off) and its port: 0 while off, else the
    // socket's bound port (-1 on this platform, whose datagram operations are stubs).
    TStreamSocket* udpSocket = nullptr;
    int udpPort = 0;
    // True while the local player leads its level (packet 10); isleader reads it.
    bool leader = true;
    // Until the first packet 9 the local player sends no look updates.
    bool firstAttributesPending = true;
    // The key of the last map move the client made itself (map name, x, y); packet 49 compares
    // the server's echo with it.
    TString lastOwnMapWarp;
    // Files the server answered; packet 187 takes one out to check it again.
    THashStrings* handledFiles = nullptr;
    // The value of the last packet 108 with sub-kind 1; -1 before one. Any thread.
    std::atomic<int> serverValue{-1};

private:
    // Id 100 and 108, handled at once on the receiving thread; false for every other id.
    bool handleImmediate(int id, const char* data, int length);
    void sendLoginPacket();
    // Dispatches bytes through one reused text, so a packet costs no allocation; a dispatch
    // nested in a handler gets a text of its own.
    void dispatchBytes(int id, const char* data, int length);
    // The connect could not start: failed, with the message, socket state 2.
    void failConnect();

    int forcedSocketState_ = -1;
    // The records of the receive under way (under the connection mutex), and those taken from
    // the queue by the frame's dispatch (game thread).
    PacketRecords pendingRecords_;
    int pendingCount_ = 0;
    PacketRecords takenRecords_;
    TString packetData_;
    bool dispatching_ = false;
};

// The current client; null while offline.
TClient* currentClient();
