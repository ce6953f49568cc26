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
#include <memory>
#include <vector>

#include "base/TString.h"
#include "net/PacketTexts.h"
#include "net/TKelnoConnection.h"

class TCachedStream;
class THashStrings;
class TList;
class TPlayer;
class TServerLevel;
class TServerPlayer;
class TStreamSocket;
class TStringList;
class TUpdatePackage;

// One file waiting to be uploaded. The file is read again at every chunk, from folder +
// fileName, and its size taken again, so a file that changes meanwhile ends the upload early.
struct TUploadEntry {
    TString fileName;  // the path's name part, trimmed
    TString folder;    // the path up to and including its last separator
    int32_t sentBytes = 0;
    bool announced = false;  // the start was sent (a file of more than one chunk)
};

class TClient : public TKelnoConnection {
public:
    // Connects at once to the target host and port that connectToServer stored, and logs in.
    // A connect that cannot start (no host, a port outside 1..65535, a transport that failed at
    // once) leaves a failed client with its disconnect message, current all the same, so the
    // frame's disconnect handling takes it up; nothing is sent and no thread starts. Both
    // arguments are the user's player (see localPlayer below); a caller that sees its class gives
    // it once.
    TClient(TPlayer* localPlayer, TServerPlayer* localAsPlayer);
    template <class LocalPlayer>
    explicit TClient(LocalPlayer* localPlayer) : TClient(localPlayer, localPlayer) {}
    ~TClient() override;

    void handlePacket(int id, const TString& data) override;
    // While the network thread runs, copies the bytes into the receive's batch of texts, which
    // receiveFinished queues under one lock (a packet whose id has no handler is dropped at
    // once); otherwise dispatches them at once.
    void handlePacketBytes(int id, const char* data, int length) override;
    // As handlePacketBytes; a small packet's bytes are copied by a copy of fixed size, reading on
    // into the rest of the frame, whether its id has a handler or not (net/PacketTexts.h).
    void handleFramePacket(int id, const char* data, int length, const char* frameEnd) override;
    void receiveFinished() override;
    void sendPacket(int id, const TString& data) override;
    void flush() override;

    // Once per frame on the game thread: the packets received since the last call, in order,
    // each handler given the text the receive filled, at most packetsPerFrame of them: the rest
    // wait, in order, for the next call, so that a server that floods the client cannot hold a
    // frame (and the user's quit) for seconds. Handlers never delete the client: a change of
    // server waits for the frame (packet 178). A call from inside a handler does nothing: the
    // packets after the batch under way wait for the next frame, so none overtakes another.
    // True while packets taken from the queue are still waiting.
    bool dispatchReceivedPackets();
    static constexpr int packetsPerFrame = 4096;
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
    // Chat and server messages (ServerMessages.cpp): packet 74 raises "onRCChat" and 67
    // "onFolderLog" with the text; 35 shows the text in a message box, a byte 0xA7 starting a new
    // line; 179's tokens become console lines ("game"); 28 raises the login stage to 2 and sets
    // a flag variable ("name" or "name=value"), 31 clears one.
    void onRCChat(const TString& data);
    void onFolderLog(const TString& data);
    void onAdminMessage(const TString& data);
    void onServerLog(const TString& data);
    void onFlagSet(const TString& data);
    void onFlagCleared(const TString& data);

    // The player with that id on the local player's map, else on its level; null for id 0.
    TServerPlayer* findLevelPlayerById(int32_t id) const;

    // --- level and board packets, the level warp (level/LevelPackets.h, player/PlayerLevelPackets.h)
    // The five-character time of a packet 39 that came while the player waited for the level
    // that packet 6 named, not yet in memory, and that name: written to the cache once the
    // board has entered the level.
    TString pendingLevelModTime;
    TString pendingModTimeLevelName;

    // --- outgoing requests (Requests.cpp) ---------------------------------------------------
    // Each builds its packet and hands it to sendPacket; several first send the same data as a
    // datagram to the players near by. Positions go out as half-tile characters
    // (floor(2 v + 0.0001) + 32), shots in sixteenths of a tile as signed two-character numbers;
    // every one-byte field is clamped into 0 to 255 before it is written, so a far position
    // cannot wrap round into another. A null object makes the senders that take one do nothing.

    // Packet 1: a rectangle of the board of the local player's level changed. Tiles are stored
    // column after column (index column x height + row) and go out row by row; nothing is sent
    // when the array holds fewer than width x height tiles. A layer above 0 leads with 96 + layer.
    void sendBoardModify(int layer, int x, int y, int width, int height, const int32_t* tiles, int tileCount);
    // Packet 130: the same for a neighbouring level, by name (a short string, then "!").
    void sendLevelBoardModify(const TString& levelName, int layer, int x, int y, int width, int height,
                              const int32_t* tiles, int tileCount);
    // Packet 2: the local player's changed attributes, as passed.
    void sendPlayerProps(const TString& attributes);
    // Packet 6: chat to everybody; a text above 220 characters is cut in place.
    void sendToAll(TString& text);
    // Packets 18 and 19: a client. variable written ("client.name=value") or cleared; any other
    // text (clientr. variables among them) is never sent.
    void sendClientVarSet(const TString& text);
    void sendClientVarDelete(const TString& name);
    // A script destroyed an NPC (packet 22 with its encoded id, when its id is above 0) or a
    // weapon (packet 29 with its name).
    void sendNPCDeleted(TServerPlayer* npc);
    // Packet 29: a weapon removed from the local player.
    void sendWeaponDeleted(TServerPlayer* weapon);
    // Packet 24 (datagram kind 15 first): the local player's encoded show-image.
    void sendShowImg(const TString& data);
    // A hit on another player from (x, y), in level tiles: by datagram kind 21 to the target
    // when both ends have a datagram port, else packet 26. Nothing for a target of alignment
    // above 99, without a current level, on a level without player killing, or when the target
    // stands in another inner level.
    void sendHitPlayer(TServerPlayer* target, TServerPlayer* attacker, double x, double y, double power);
    // Packet 36 (datagram kind 25 to the level first): power, x and y as half-tile characters,
    // then the encoded id of the player or NPC when one is given.
    void sendHitObjects(double power, double x, double y, TServerPlayer* object);
    // Packet 38 (datagram kind 26 to the level first, unless the action begins with "server"):
    // the NPC's encoded id or three blanks, x and y clamped to 0..110, the action, and ","
    // with the parameters when there are any.
    void sendTriggerAction(TServerPlayer* npc, double x, double y, const TString& action,
                           const TString& parameters);
    // Packet 48 (datagram kind 30 to the neighbourhood first): a shot from x, y, z (tiles,
    // relative to the local player's map), angles in radians.
    void sendShoot(double x, double y, double z, double angle, double verticalAngle, double speed,
                   double gravity, const TString& kani, const TString& parameters);
    // Packet 35: a neighbouring level built from the web-level cache asks whether it is current.
    void requestLevelUpdate(TServerLevel* level);
    // Packet 28 (PrivateMessages.cpp): a message to the recipients (players) still online: their
    // count, their ids and the text. Each gets a history record with "You" (for several, the text
    // behind the mass-message field), unless they are more than 50 or the text is the ignore
    // answer; one console line names the first. Nothing without recipients, text or universe.
    void sendPrivateMessage(TList* recipients, const TString& text);
    // Packet 43: the user muted or unmuted a player.
    void sendPlayerMuted(TServerPlayer* player, bool muted);
    // Packet 46: the local player's level was set up.
    void sendLevelActivated();
    // Packet 79: a text for the remote control.
    void sendToRC(const TString& text);
    // Packet 92: the file selector's download; the arriving file is written to folder +
    // localName (a record of downloadTargets(), net/Requests.h).
    void requestFileDownloadTo(const TString& folder, const TString& serverFile, const TString& localName);
    // Packets 96, 97 and 98: moving, deleting and renaming files on the server (97 and 98 carry
    // only the name part of a path).
    void requestFilesMove(const TString& first, const TString& second);
    void requestFileDeletion(const TString& path);
    void requestFileRename(const TString& oldPath, const TString& newPath);
    // Packet 152: the three texts as a token list.
    void requestText(const TString& type, const TString& target, const TString& option);
    // Packets 157, 158 and 161: a kani file, a weapon's code and a class's code; the time is
    // the modification time of the copy the caller has (0: none). In hosted mode the host
    // carries the request ("getkani", "getweapon", "getclass") and nothing is sent.
    void requestKani(const TString& name, uint32_t modificationTime);
    void requestWeapon(const TString& name);
    void requestClass(const TString& name, uint32_t modificationTime);
    // Senders that nothing calls: packet 3 with an NPC attribute run, packet 11 (datagram kind
    // 18 first), packet 14 with an object's encoded id, packet 33 with "!" and a text.
    void sendNpcProps(const TString& attributes);
    void sendEmptyNotice();
    void sendKilledBy(TServerPlayer* object);
    void sendWeaponAdd(const TString& text);

    // Class code announcements (ClassCode.cpp): packet 140 brings a class's code for the cache,
    // 197 says whether the cached copy is current. Both raise the login stage to 3 first and
    // are otherwise ignored while the client mode is 1; weapon, NPC and kani code is not
    // handled here.
    void onScriptCode(const TString& data);
    void onScriptCodeCurrent(const TString& data);

    // --- the datagram exchange with nearby players (Datagrams.cpp) --------------------------
    // (Re)creates the datagram socket as the options say.
    void createUDPSocket();
    // One datagram to one player; the message starts with its kind byte.
    void sendUDPToPlayer(TServerPlayer* player, const TString& message);
    void sendUDPMessage(int kind, const TString& data);
    void sendUDPToAdjacent(int kind, const TString& data);
    void sendUDPToLevel(int kind, const TString& data);
    // Chat for the players near by (kind 22), cut in place to 220 characters.
    void sendNearbyChat(TString& text);
    // Kind 29 to every nearby player, whose indicator counter becomes 10; nothing calls it.
    void sendNearbyPeerData(const TString& text);
    // Appends the players within 16 tiles of the local player (muted, muting and status-8
    // players skipped) to the list (TServerPlayer* items).
    void getNearbyPlayers(TList& players);
    // Reads every datagram waiting on the socket; once per frame.
    void pollUDP();
    // One datagram from address and port: the player who announced them is the sender; the
    // decoded message goes to handleUDPMessage. The datagram's text is reused.
    void handleUDPDatagram(uint32_t address, int port, TString& datagram);
    // The first byte is the kind + 32, the rest its payload, which goes to the kind's handler
    // (setDatagramHandler, net/Dispatch.h); a kind without one is ignored.
    void handleUDPMessage(TServerPlayer* sender, const TString& message);

    // --- file requests and transfers (FileTransfers.cpp) -----------------------------------
    // Two queues: files missing here (packet 23) and freshness checks of indexed files (34, 47);
    // the first ten names of each are in flight, the rest wait. A name answered on this
    // connection (received, missing, current) is not asked for again.
    // Queue a request; nothing while suppressFileRequests is set, for "-", numbers, ".kft" files,
    // escaped web addresses (requestFile only) and names already queued or answered.
    void requestFile(const TString& name);
    void requestFileUpdate(const TString& name);
    // Sends one request now; a web address is fetched over HTTP instead.
    void sendFileRequest(const TString& name);
    void sendFileUpdateRequest(const TString& name);
    // Takes the name out of both request queues (the next waiting name enters the window) and
    // marks it answered on this connection.
    void finishFileRequest(const TString& name);
    // After a connect: the first ten names of each queue go again.
    void resendFileRequests();
    // Once per frame: a window idle for 5 s sends its names again, three times at most, and then
    // gives them up as missing.
    void checkFileRequestTimeout();
    // Whether the file (or its ".enc" form, or an image's title) is asked for or arriving.
    bool isDownloadingFile(const TString& name);
    // Packets 102 (a whole file or a chunk of a large one), 69 (the large file is complete), 30
    // (not found), 104 (the key of an encoded file), 45 (up to date), 68 (a large file starts).
    void onFileChunk(const TString& data);
    void onLargeFileComplete(const TString& data);
    void onFileNotFound(const TString& data);
    void onEncodedFileKey(const TString& data);
    void onFileUpToDate(const TString& data);
    void onFileTransferStart(const TString& data);
    // A whole file arrived in its stream (size bytes): stored, announced, its request finished.
    void completeFile(const TString& name, TCachedStream* stream, int size);

    // --- update packages (UpdatePackageSteps.cpp) ----------------------------------------------
    // Packet 159: the package's name (223 characters at most), the compare mode (1 times, 2
    // checksums: with USECHECKSUM or for a reinstall) and one number per file entry (1 for a
    // refused entry, 0 for a file the index does not know, else its time or CRC-32). No file
    // request leaves while it is built.
    void requestUpdatePackage(TUpdatePackage* package, bool reinstall);
    // Packet 105: a package's announced size (it joins the download batch); 106: a package is
    // complete. Names no package of the registry has are ignored.
    void onUpdatePackageSize(const TString& data);
    void onUpdatePackageDownloaded(const TString& data);
    // Whether a queued file or freshness request has that extension (with its point).
    bool hasPendingRequestWithExtension(const TString& extension);

    bool suppressFileRequests = false;
    TStringList* fileRequests = nullptr;
    THashStrings* requestedFiles = nullptr;
    TStringList* updateRequests = nullptr;
    THashStrings* requestedUpdates = nullptr;
    // The file whose chunk came last and is not complete; the package that lists it.
    TString currentDownloadFile;
    TString downloadingPackageName;
    // Times the in-flight names were sent again since the server last answered.
    int fileRequestResends = 0;

    // Packet 109 (WebRequests.cpp): a web file to fetch into a file the server names, with the
    // modification time to give it; a name that could leave the user folder is refused.
    void onWebFileDownload(const TString& data);

    // --- uploads (Uploads.cpp) ---------------------------------------------------------------
    // Queues the local file at path for the server; a file above 20,000,000 bytes is refused
    // through "onFolderLog" and not queued. A missing file counts as empty and goes as one empty
    // chunk.
    void uploadFile(const TString& path);
    // Feeds the queued files into the connection a chunk (32,000 bytes) at a time while its
    // outgoing load (getOutgoingLoad) stays below 65,536; raises "onFilesUploaded" when this
    // call empties the queue. Called at the start of every flush, so during the connect too.
    void sendUploads();
    // Pending uploads, first in first out.
    std::vector<TUploadEntry> uploads;

    // --- files the user offered for upload ---------------------------------------------------
    // Appends the path unless the list already holds exactly that text; true when it was added.
    // The user's own picks (the image picker) land here, so that a script may send them.
    bool offerFileForUpload(const TString& path);
    const std::vector<TString>& offeredFiles() const { return offeredFiles_; }
    // Takes every entry equal to the path out of the list: false (nothing changed) when the user
    // never offered it. An upload a script starts uses up the offer.
    bool takeOfferedFile(const TString& path);

    // --- state -----------------------------------------------------------------------------
    // The user's player (not owned); most handlers work on it. Net holds the one object twice:
    // as the local player (for NetLocalPlayer and the player code) and as one of the players the
    // lists hold, which net compares with them and reads through NetActors. It sees both classes
    // incomplete, so it cannot convert one into the other.
    TPlayer* const localPlayer;
    TServerPlayer* const localAsPlayer;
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
    // Seconds (getAbsoluteTime) of the last file-transfer packet or file request sent; the
    // request windows' time-out runs from it.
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

    // --- the game state the server's packets set --------------------------------------------
    // Cleared with the game world (resetGameState), and new with every client; code outside the
    // handlers reads it through currentClient(), whose absence answers as the cleared state.
    // The level the game server speaks of (packet 6) and its name; null and empty when none.
    TServerLevel* currentLevel = nullptr;
    TString currentLevelName;
    // The level that the NPC packets address (packet 156); null when none.
    TServerLevel* packetLevel = nullptr;
    // Set by packet 176: the server controls the movement and its freeze packets are ignored.
    bool freezeIgnored = false;
    // Raised by the login packets; 0 after each clear.
    int loginStage = 0;
    // What clearing the game world resets: both levels, the level name, the freeze-ignore flag
    // and the login stage.
    void resetGameState();

private:
    // Id 100 and 108, handled at once on the receiving thread; false for every other id.
    bool handleImmediate(int id, const char* data, int length);
    void sendLoginPacket();
    // Dispatches bytes through one reused text, so a packet costs no allocation; an id without a
    // handler is dropped before its bytes are copied, and a dispatch nested in a handler gets a
    // text of its own.
    void dispatchBytes(int id, const char* data, int length);
    // The connect could not start: failed, with the message, socket state 2.
    void failConnect();

    int forcedSocketState_ = -1;
    // The texts of the receive under way (under the connection mutex), and those taken from the
    // queue by the frame's dispatch (game thread), which lets go of the buffers its handlers keep
    // before the batch goes back (net/PacketTexts.h).
    std::unique_ptr<PacketTexts> pendingTexts_;
    std::vector<std::unique_ptr<PacketTexts>> takenTexts_;
    // The next packet of takenTexts_ to dispatch, when a frame's share ended inside them.
    size_t takenBatch_ = 0;
    int takenSlot_ = 0;
    bool dispatchingTaken_ = false;
    // The text of a packet dispatched from its bytes (without the thread, or nested).
    TString packetData_;
    // The text that dispatchReceivedPackets hands a small packet in (PacketTexts::handlerText).
    TString queuedPacketData_;
    bool dispatching_ = false;
    // In the order offered; a path at most once.
    std::vector<TString> offeredFiles_;
};

// The current client; null while offline.
TClient* currentClient();

// Whether the current client's server has taken control of the movement (packet 176); false
// without a client.
bool serverControlsMovement();
