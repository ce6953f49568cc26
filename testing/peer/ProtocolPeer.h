// ProtocolPeer: a test peer that speaks the client's frame and packet format over TCP on
// 127.0.0.1, at an ephemeral port the test reads back. It is not a server: it plays the script a
// test gives it (expect a packet, send packets, raw blocks or raw bytes, close) and nothing else.
//
// Its codec is its own (zlib and bzip2 called directly), so the client is never checked against
// itself. It reads the client's first frame as zlib without compression byte or keystream and
// takes the key from that frame's first packet (the byte after the id, minus 32); every later
// frame both ways is automatic, with a keystream per direction whose increment is the key. It
// sends nothing before the client's first frame has arrived, packs packets whose data holds a
// line feed as a raw block announced by packet 100 in the same frame, and refuses to inflate a
// payload past 4 MiB.
//
// The data of that first packet is kept without its key byte; LoginPacket.h reads the client's
// login packet from it.
//
// One client per peer, unless the options say `repeat`: then one client after another, each
// played the whole script from its first step (a server that every re-login reaches). The
// script runs on the peer's own thread; steps may be added while it runs. No GoogleTest here:
// tools/kpeer uses it as well.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct PeerPacket {
    int id = 0;
    std::string data;
};

struct PeerOptions {
    // The key of both keystreams; -1 takes it from the client's first packet.
    int key = -1;
    // Seconds, for the time a step may wait; a steady clock when empty.
    std::function<double()> clock;
    double timeoutSeconds = 10;
    // When not empty, every frame sent and received is written there as a fuzz seed of
    // fuzz/net_frames: one byte for the reading mode (0: the client's first frame, 1:
    // automatic), the key, then the frame.
    std::string corpusFolder;
    // Serves one client after another: once a client has gone (or the script closed it) with
    // every step played, the next one is accepted and gets the script from its first step. Only
    // the first client must come within timeoutSeconds; later ones are awaited until the peer
    // ends or stops listening.
    bool repeat = false;
};

class ProtocolPeer {
public:
    explicit ProtocolPeer(PeerOptions options = {});
    ~ProtocolPeer();
    ProtocolPeer(const ProtocolPeer&) = delete;
    ProtocolPeer& operator=(const ProtocolPeer&) = delete;

    // Listens on 127.0.0.1 at an ephemeral port and starts the script thread; false when the
    // socket could not be made.
    bool listen();
    int port() const { return port_; }

    // --- script steps, played in order -------------------------------------------------------
    // The next packet must have this id and data.
    ProtocolPeer& expect(int id, const std::string& data);
    // Takes the next `count` packets, whatever they are.
    ProtocolPeer& expectPackets(int count);
    // Skips packets until one with this id and data comes (a client sends other packets in
    // between, as its frames go); fails when none came within the time-out.
    ProtocolPeer& await(int id, const std::string& data);
    // A packet for the next frame (data with a line feed goes as a raw block); the collected
    // packets leave as one frame at the next other step, or when they pass 4095 bytes.
    ProtocolPeer& send(int id, const std::string& data);
    // A packet sent as a raw block: packet 100 announcing its length, then the block.
    ProtocolPeer& sendRawBlock(int id, const std::string& data);
    // The collected packets as one frame with this compression byte (1 to 6; 0 by size: 2, 4
    // or 6).
    ProtocolPeer& sendFrame(int compressionByte = 0);
    // Exactly these bytes.
    ProtocolPeer& sendRaw(const std::string& bytes);
    // These bytes `times` times over (a flood, or filler behind a header), written as fast as the
    // client takes them; the step ends early when the client goes away. The fuzz seed holds as
    // many copies as fit in 16 KB.
    ProtocolPeer& sendRawRepeated(const std::string& bytes, size_t times);
    ProtocolPeer& close();
    // Closes the listening socket: later connects to the port are refused. As the first step it
    // is played before any client comes, so nothing ever listens there after the start.
    ProtocolPeer& stopListening();
    // Waits this long (at most 10 s), reading what the client sends meanwhile, before the next
    // step: what follows reaches the client in a later frame than what went before.
    ProtocolPeer& pause(double seconds);

    // Waits until every step was played (or one failed); false on time-out.
    bool waitDone(double seconds);
    // Waits until the client closed its end; false on time-out. A close is reported once the
    // step it interrupted has ended, so a failure it caused is already in failures().
    bool waitClientClosed(double seconds);
    bool clientClosed();
    std::vector<std::string> failures();
    // Every packet received so far, in order.
    std::vector<PeerPacket> received();
    int clientKey();
    int framesReceived();
    // Steps played so far, over every client (a repeating peer counts each client's again): it
    // moves with every step, also those that only send or wait.
    size_t stepsPlayed();
    // Whether a pause step is under way.
    bool pausing();
    // The clients accepted so far (more than one only with `repeat`).
    int clientsAccepted();

    // The peer's codec, for tests that build frames by hand. Payload treatment by compression
    // byte; the keystream state advances.
    static std::string encodeFrame(const std::string& packets, int compressionByte, bool withCompressionByte,
                                   uint32_t& state, uint32_t increment);
    static void keystream(uint32_t& state, uint32_t increment, char* bytes, size_t length,
                          int compressionByte);

private:
    struct Step {
        enum Kind {
            expectOne,
            expectCount,
            awaitOne,
            packet,
            rawBlock,
            frame,
            raw,
            rawRepeated,
            closeNow,
            unlisten,
            wait
        } kind;
        int id = 0;
        std::string data;
        int count = 0;
        size_t times = 0;
        double seconds = 0;
    };

    void addStep(Step step);
    void run();
    bool acceptClient();
    // A leading stop-listening step, played before any client: true when it was there.
    bool stopListeningFirst();
    // Forgets the client that went, for the next one of a repeating peer.
    void resetForNextClient();
    void playStep(const Step& step);
    void setPausing(bool on);
    // Closes the listening socket and keeps its port bound by a socket that never listens.
    void closeListener();
    // Reads what is there (waiting up to waitMs) and parses complete frames; false once the
    // client closed.
    bool pump(int waitMs);
    bool parseFrames();
    bool nextPacket(PeerPacket& packet);
    // The next packet, waiting until the peer's clock reads `deadline`.
    bool nextPacketBefore(PeerPacket& packet, double deadline);
    bool waitForFirstFrame();
    void flushBatch(int compressionByte);
    // False when the client went away before every byte was written.
    bool writeAll(const std::string& bytes);
    void writeSeed(int mode, const std::string& frame);
    void fail(const std::string& what);
    double now() const;

    PeerOptions options_;
    int listenFd_ = -1;
    int clientFd_ = -1;
    int port_ = 0;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Step> steps_;
    size_t played_ = 0;
    size_t playedTotal_ = 0;
    bool pausing_ = false;
    int portHolderFd_ = -1;
    bool stop_ = false;
    bool closedByClient_ = false;
    std::vector<std::string> failures_;
    std::vector<PeerPacket> received_;
    size_t consumed_ = 0;
    int key_ = -1;
    int frames_ = 0;
    int clientsAccepted_ = 0;
    // The whole script was played for a client (a repeating peer starts it again afterwards).
    bool scriptPlayedOnce_ = false;

    // Peer thread only.
    std::string inbox_;
    std::string batch_;
    uint32_t inState_ = 0x6D2F9E51u;
    uint32_t outState_ = 0x6D2F9E51u;
    bool rawPending_ = false;
    size_t rawLength_ = 0;
    // The client closed its end; closedByClient_ follows once the current step has ended.
    bool clientGone_ = false;
};

}  // namespace testing_support
