// Packet ids, one enum per direction: the same number means different things to and from the
// server (1, 14, 37, 47 and 154 to 156 among others), so an id is always read with the enum of
// its direction. Each Part that handles or sends a packet adds its ids here when it lands; these
// are the ones the connection layer itself knows.
#pragma once

// Ids of packets from the server.
enum class ServerPacket : int {
    // Announces a raw block: its total length as a three-character number; the next packet is
    // taken by that length.
    rawBlockAnnouncement = 100,
    // Answered at once on whichever thread receives it, never queued.
    serverValue = 108,
};

// Ids of packets to the server.
enum class ClientPacket : int {
    // Announces the raw block that follows as packet 93.
    rawBlockAnnouncement = 50,
    // The raw block itself: the one id whose data may hold line feeds.
    rawBlockData = 93,
};
