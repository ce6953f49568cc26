// Packet ids, one enum per direction: the same number means different things to and from the
// server (1, 14, 37, 47 and 154 to 156 among others), so an id is always read with the enum of
// its direction. Every handler and sender names its ids here.
#pragma once

// Ids of packets from the server.
enum class ServerPacket : int {
    levelBoardModify = 7,
    levelFailed = 15,
    disconnectMessage = 16,
    serverLogin = 25,
    serverTime = 42,
    engineText = 82,
    largeFileSize = 84,
    playerFlag = 168,
    secondDisconnectText = 169,
    clientMode = 170,
    playerText = 173,
    ignoreFreeze = 176,
    serverSwitch = 178,
    fileCheckAgain = 187,
    serverListerConnect = 190,
    storedNumber = 198,

    // chat, messages and server notices
    toall = 13,
    flagSet = 28,
    flagCleared = 31,
    adminMessage = 35,
    privateMessage = 37,
    folderLog = 67,
    rcChat = 74,
    serverLog = 179,

    // level and board packets
    levelBoard = 0,
    levelLink = 1,
    levelName = 6,
    levelLeader = 10,
    playerWarp = 14,
    levelModTime = 39,
    mapWarp = 49,
    rawBoard = 101,
    boardLayers = 107,
    packetLevel = 156,
    minimap = 172,
    mapHeights = 185,
    mapBoardModify = 186,

    // player packets
    playerProperties = 8,
    ownAttributes = 9,
    playerShowImgs = 32,
    hurtDirection = 38,
    // A hit with a push (40), and one from a point (46).
    playerHit = 40,
    playerHitFromPoint = 46,
    triggerAction = 48,
    freeze = 154,
    unfreeze = 155,
    ghostsNear = 174,
    shot = 175,
    playerMuting = 181,
    preciseShot = 191,

    // NPC packets and script code
    // Compiled code of a weapon or class for the code caches.
    scriptCode = 140,
    // The cached code of a weapon or class is current.
    scriptCodeCurrent = 197,
    // Announces a raw block: its total length as a three-character number; the next packet is
    // taken by that length.
    rawBlockAnnouncement = 100,
    // Answered at once on whichever thread receives it, never queued.
    serverValue = 108,
};

// Ids of packets to the server.
enum class ClientPacket : int {
    login = 5,
    language = 37,
    serverWarp = 41,
    text = 154,
    serverValueEcho = 162,

    // level warp and board changes
    // A warp to a level the client has no copy of: position characters and the name.
    levelWarp = 0,
    // A warp to a level of which a copy is at hand: its five-character modification time first.
    levelWarpWithTime = 30,

    // player requests
    // The local player died from another player's hit: that player's encoded id.
    killedByPlayer = 14,

    // other game requests
    boardModify = 1,
    playerProps = 2,
    npcProps = 3,
    toAll = 6,
    // Empty data, sent by nothing.
    emptyNotice = 11,
    killedBy = 14,
    clientVarSet = 18,
    clientVarDelete = 19,
    privateMessage = 28,
    npcDeleted = 22,
    showImg = 24,
    hitPlayer = 26,
    weaponDeleted = 29,
    weaponAdd = 33,
    levelUpdate = 35,
    hitObjects = 36,
    triggerAction = 38,
    playerMuted = 43,
    levelActivated = 46,
    shoot = 48,
    toRC = 79,
    fileDownloadTo = 92,
    filesMove = 96,
    fileDeletion = 97,
    fileRename = 98,
    levelBoardModify = 130,
    textRequest = 152,
    kaniRequest = 157,
    weaponRequest = 158,
    classRequest = 161,
    // Announces the raw block that follows as packet 93.
    rawBlockAnnouncement = 50,
    // The raw block itself: the one id whose data may hold line feeds.
    rawBlockData = 93,

    // uploads: a file larger than one chunk is announced (155) and closed (156) by name; every
    // chunk goes as a raw block (93).
    uploadStart = 155,
    uploadEnd = 156,
};
