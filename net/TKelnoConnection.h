// TKelnoConnection: the framed packet connection to a login or game server.
//
// Sending: sendPacket appends one packet (id + 32, data, line feed) to the outgoing buffer;
// encodeFrame turns the buffer into one frame (compression chosen by size, the keystream over
// the payload's first words, the length header) and cuts it into pieces of at most 1000 bytes
// for the send queue; flush writes pieces while the transport takes them. Receiving: receive
// appends what the transport has to the incoming buffer, cuts complete frames off it by offset,
// undoes keystream and compression, and hands each packet to handlePacket. The wire format
// itself is in net/Wire.h.
//
// What a peer can make the receiving side hold is bounded. From a TCP socket each read asks for
// what the current frame still needs plus one 8 KB chunk, and every header is checked before the
// next read: a declared length above 8 MB (wire::maxDeclaredFrameLength) fails the connection
// with "Received illegal data (1)" before any of its body is buffered, and a payload that
// inflates past 4,194,304 bytes (wire::maxInflatedPayload) fails it with "(2)". One receive reads
// at most 256 KB (a longer frame still whole) and then returns, however fast the peer sends.
//
// Life: constructed with compression mode 3 and a key (the Unix time modulo 128); `connect`
// makes the first packet carry key + 32 after its id byte; the first frame encoded is zlib
// without compression byte or keystream, and incoming frames are read that way until then;
// from then on every frame both ways is automatic. The failed flag ends the useful life of the
// connection; its owner notices and replaces it.
//
// No lock of its own: while the network thread runs, every call is made under the connection
// mutex (net/NetworkThread.h), except the failed flag's reads: the game thread polls it every
// frame without the lock while the network thread may set it, so the flag is atomic.
// Compression goes through the calling thread's scratch buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TString.h"
#include "net/TByteTransport.h"
#include "net/Wire.h"

class TStreamSocket;

class TKelnoConnection {
public:
    TKelnoConnection();
    TKelnoConnection(const TKelnoConnection&) = delete;
    TKelnoConnection& operator=(const TKelnoConnection&) = delete;
    virtual ~TKelnoConnection();

    // One packet, the id already reduced by 32, the data without id byte and line feed.
    virtual void handlePacket(int id, const TString& data) = 0;
    // Where receive hands each packet: the bytes lie in the connection's buffers and stay valid
    // for the call only. By default they are copied into one reused string for handlePacket; a
    // subclass that copies them anyway (into a queue record) takes them here and saves a copy.
    virtual void handlePacketBytes(int id, const char* data, int length);
    // Where the split of a received frame hands each packet: as handlePacketBytes, and the bytes
    // from `data` up to `frameEnd` (the rest of the decoded frame) may all be read during the
    // call, which lets a receiver copy a small packet by a copy of fixed size. By default
    // handlePacketBytes.
    virtual void handleFramePacket(int id, const char* data, int length, const char* frameEnd);
    // Called at the end of every receive, after its last packet: a subclass that collects what
    // handlePacketBytes took hands the batch on here.
    virtual void receiveFinished() {}
    virtual void sendPacket(int id, const TString& data);
    virtual void flush();

    // Opens a new transport to host and the port given as decimal text; the caller checks the
    // transport's status afterwards.
    void connect(const TString& host, const TString& port);
    void receive();
    void encodeFrame();
    // Drops the transport, the failed flag, both buffers, the send queue and the raw-block state;
    // the connection can connect again.
    void close();
    bool isSendQueueFull() const { return getQueuedPieceCount() > wire::maxQueuedPieces; }
    // The outgoing buffer's length plus 1000 for each queued piece.
    int getOutgoingLoad() const;
    void clearSendQueue();

    // The next incoming packet is taken by length (the announcement of packet 100).
    void setRawBlockPending(int length);
    bool isRawBlockPending() const { return rawBlockPending_; }

    TByteTransport* getSocket() const { return socket_; }
    // Safe from any thread, with or without the connection mutex.
    bool hasFailedFlag() const { return failed_.load(std::memory_order_acquire); }
    void setFailed() { failed_.store(true, std::memory_order_release); }
    int getCompressionMode() const { return compressionMode_; }
    int getKey() const { return static_cast<int>(outgoingIncrement_); }
    uint32_t getIncomingState() const { return incomingState_; }
    uint32_t getOutgoingState() const { return outgoingState_; }
    int getQueuedPieceCount() const { return static_cast<int>(pieces_.size() - pieceHead_); }
    // Tests: the memory the incoming buffer holds (it is reused, never shrunk).
    size_t getIncomingCapacity() const { return incoming_.capacity(); }

    // The peer's name in error lines (the game-server client says "game server").
    TString name;
    // While set, automatic mode sends every frame uncompressed (nothing sets it yet).
    bool compressionDisabled = false;
    // While clear, a frame whose payload passes 65533 bytes is dropped (nothing clears it).
    bool extendedLengthsAllowed = true;

protected:
    // The transport `connect` opens: a TStreamSocket. Tests and the fuzz target make a memory
    // transport instead.
    virtual TByteTransport* createTransport();

private:
    void queueFrame(const char* header, int headerLength, const char* payload, int payloadLength);
    // The reads of one receive, each followed by parseIncoming.
    void readAndParse();
    // Cuts complete frames off the incoming buffer; false once the connection failed or was
    // closed by a handler.
    void parseIncoming();
    // The payload of one frame, decoded: a pointer into the frame or into decoded_; false
    // (logged as (2)) when nothing came out.
    bool decodePayload(int treatment, char* payload, int64_t length, const char*& out, int64_t& outLength);
    void splitPackets(const char* data, int64_t length);
    void dropRestOfFrame(const char* reason);

    uint32_t incomingState_ = wire::initialKeystreamState;
    uint32_t outgoingState_ = wire::initialKeystreamState;
    TByteTransport* socket_ = nullptr;
    // socket_ when it is a TCP socket (reads then take a limit), else null.
    TStreamSocket* stream_ = nullptr;
    // Written under the connection mutex, read by the game thread also without it.
    std::atomic<bool> failed_{false};
    uint32_t incomingIncrement_ = 0;
    uint32_t outgoingIncrement_ = 0;
    int compressionMode_ = 3;
    bool keyBytePending_ = false;
    // Received bytes before incomingOffset_ are parsed already; incomingNeeded_ more bytes
    // complete the frame whose header the buffer holds (0 when it holds no whole header).
    std::string incoming_;
    size_t incomingOffset_ = 0;
    size_t incomingNeeded_ = 0;
    std::string outgoing_;
    // Frame pieces, first in first out from pieceHead_; the head's first pieceOffset_ bytes are
    // written already. Written pieces keep their memory in spare_ for the next frames.
    std::vector<std::string> pieces_;
    size_t pieceHead_ = 0;
    size_t pieceOffset_ = 0;
    std::vector<std::string> spare_;
    bool rawBlockPending_ = false;
    int rawBlockLength_ = 0;
    // Decompressed payload (the scratch buffer is reused by whatever a handler compresses).
    std::string decoded_;
    // Reused for every packet handed to handlePacket.
    TString packetData_;
    // Raised by close, so a parse loop notices that a handler closed the connection under it.
    uint32_t generation_ = 0;
};
