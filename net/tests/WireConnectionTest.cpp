// The connection over a memory transport: connecting, receiving, sending, and what a hostile
// peer's bytes do to it.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <thread>

#include "base/Compression.h"

#include "net/tests/NetTestSupport.h"
#include "testing/ByteHelpers.h"
#include "testing/LogCapture.h"

using namespace net_test;
using testing_support::bytesOf;
using testing_support::ProtocolPeer;

namespace {

// Holds the client's connection over memory together with the server's half of the keystream, so a
// test can feed frames as a server would send them and take back what the client wrote.
class WireConnection : public ::testing::Test {
protected:
    // The clock is set before the connection exists, so that the key it derives from the time
    // comes out as the fixture's key. Tests with a table of rows call this again for each row: it
    // replaces the connection and rewinds the server's keystream, which have to start over
    // together. The log is not reset here.
    void SetUp() override {
        clock.setUnixTime(unixTimeForKey(key));
        serverState = wire::initialKeystreamState;
        connection = std::make_unique<RecordingConnection>();
        connection->connect("127.0.0.1", "14900");
    }
    // Sends the first frame, so incoming frames are read as automatic from here on.
    void finishFirstFrame() {
        // The content does not matter, since encoding any first frame switches the mode. Taking
        // the written bytes afterwards keeps this frame out of what a test takes later.
        connection->sendPacket(0, "hello");
        connection->flush();
        written = connection->memory()->takeWritten();
    }
    // A frame from the server as the peer's codec makes it, with the incoming keystream.
    std::string serverFrame(const std::string& packets, int compressionByte) {
        // Encoding advances serverState, so frames have to be fed in the order they were made and
        // none may be left out; otherwise the two keystreams no longer match.
        return ProtocolPeer::encodeFrame(packets, compressionByte, true, serverState,
                                         static_cast<uint32_t>(key));
    }
    std::vector<std::string> netLines() { return log.texts("net"); }

    const int key = 5;
    testing_support::ControllableClock clock{0};
    // Collects lines for the whole test, so a test that loops over rows clears it before looking
    // at a row's lines.
    testing_support::LogCapture log;
    std::unique_ptr<RecordingConnection> connection;
    uint32_t serverState = wire::initialKeystreamState;
    std::string written;
};

// Packs text as a bare zlib stream, the form of a payload before the first frame. compress lowers
// room from the upper bound to the size really used, and the resize cuts the string to that.
std::string zlibBytes(const std::string& text) {
    uLongf room = compressBound(text.size());
    std::string out(room, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &room, reinterpret_cast<const Bytef*>(text.data()),
             text.size());
    out.resize(room);
    return out;
}

}  // namespace

TEST_F(WireConnection, FirstPacketCarriesKeyAndFirstFrameIsPlainZlib) {
    connection->sendPacket(6, "a");
    connection->sendPacket(7, "b");
    connection->flush();
    const std::string frame = connection->memory()->takeWritten();
    // No compression byte, no keystream: the payload inflates as it stands.
    const size_t length = (static_cast<unsigned char>(frame[0]) << 8) | static_cast<unsigned char>(frame[1]);
    // The two length bytes, high byte first, do not count themselves.
    ASSERT_EQ(frame.size(), length + 2);
    std::string plain(100, '\0');
    uLongf produced = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &produced,
                         reinterpret_cast<const Bytef*>(frame.data() + 2), length),
              Z_OK);
    plain.resize(produced);
    // An id travels as id + 32, so 6 becomes '&' and 7 becomes the apostrophe. The key takes the
    // same offset, 5 + 32 = 37 or '%', and stands once, between the first packet's id and its
    // data.
    EXPECT_EQ(plain, std::string("&") + char(key + 32) + "a\n'b\n");
    // The first frame must leave the keystream where it began, because the next frame is the first
    // to use it.
    EXPECT_EQ(connection->getOutgoingState(), wire::initialKeystreamState);
    EXPECT_EQ(connection->getCompressionMode(), 0);

    // Every later frame is automatic.
    connection->sendPacket(6, "c");
    connection->flush();
    // Index 2 is the compression byte, right after the two length bytes; 2 marks a payload sent
    // uncompressed.
    EXPECT_EQ(connection->memory()->takeWritten()[2], 2);
}

TEST_F(WireConnection, IncomingFramesAreZlibUntilTheFirstFrameWasEncoded) {
    // Before our first frame: plain zlib, no compression byte.
    const std::string packed = zlibBytes("!x\n");
    // High byte first, like the length the client writes.
    std::string frame = {static_cast<char>(packed.size() >> 8), static_cast<char>(packed.size())};
    connection->memory()->feed(frame + packed);
    connection->receive();
    // What counts is that the client encoded its own first frame, not how many frames came in: the
    // same connection now expects a compression byte and the keystream.
    finishFirstFrame();
    connection->memory()->feed(serverFrame("\"y\n", 2));
    connection->receive();
    EXPECT_EQ(connection->packets, (std::vector<Packet>{{1, "x"}, {2, "y"}}));
}

TEST_F(WireConnection, ReceivesEveryCompressionByte) {
    finishFirstFrame();
    std::string stream;
    std::vector<Packet> expected;
    // The id equals the compression byte, so a packet that is lost or out of order shows which
    // codec was involved. Byte 1 gives the id character 33, '!', and byte 6 gives 38, '&'.
    for (int byte = 1; byte <= 6; ++byte) {
        stream += serverFrame(
            std::string(1, static_cast<char>(32 + byte)) + "data " + std::to_string(byte) + "\n", byte);
        expected.emplace_back(byte, "data " + std::to_string(byte));
    }
    connection->memory()->feed(stream);
    connection->receive();
    EXPECT_EQ(connection->packets, expected);
    // Both sides have to advance the keystream by the same amount for each compression byte, or
    // the frame after it would decode to garbage.
    EXPECT_EQ(connection->getIncomingState(), serverState);
    EXPECT_FALSE(connection->hasFailedFlag());
}

TEST_F(WireConnection, FrameSplitOverReadsAndTwoFramesInOneRead) {
    finishFirstFrame();
    const std::string first = serverFrame("!one\n", 2);
    connection->memory()->feedInChunks(first, 1);
    // One byte arrives per receive. The loop stops one short of the frame's size, so the packet
    // may appear only with the receive after it.
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        connection->receive();
        EXPECT_TRUE(connection->packets.empty()) << "after byte " << i;
    }
    connection->receive();
    EXPECT_EQ(connection->packets, (std::vector<Packet>{{1, "one"}}));

    const std::string second = serverFrame("\"two\n", 2);
    const std::string third = serverFrame("#three\n", 4);
    // One receive has to deliver both frames, as it may not stop after the first complete one.
    // They also differ in codec, 2 and 4.
    connection->memory()->feed(second + third);
    connection->receive();
    EXPECT_EQ(connection->packets, (std::vector<Packet>{{1, "one"}, {2, "two"}, {3, "three"}}));
}

TEST_F(WireConnection, RawBlocks) {
    finishFirstFrame();
    // L = 12: the id byte, 10 data bytes holding line feeds, and the sender's final byte.
    TString announce;
    wire::appendNumber(announce, 12, 3);
    // The 12 bytes are 'H' (40 + 32 = 72), ten data bytes and the closing line feed. The line
    // feeds inside must not split the packet, which is why its length is announced.
    const std::string block = std::string(1, char(32 + 40)) + "ab\ncd\nef\ng" + "\n";
    // The byte 0x84 is 132, so the announcement is packet 100. payloadPackets leaves that one out,
    // and "!after" shows that line reading resumes right behind the block.
    connection->memory()->feed(serverFrame("\x84" + bytes(announce) + "\n" + block + "!after\n", 2));
    connection->receive();
    EXPECT_EQ(connection->payloadPackets(), (std::vector<Packet>{{40, "ab\ncd\nef\ng"}, {1, "after"}}));

    // An announced length below 2 drops the rest of the frame and clears the pending flag.
    TString shortBlock;
    wire::appendNumber(shortBlock, 1, 3);
    connection->packets.clear();
    const std::string dropped = serverFrame("\x84" + bytes(shortBlock) + "\n!lost\n", 2);
    const std::string next = serverFrame("!next\n", 2);
    // The second frame proves that the drop ends with its own frame: "!lost" disappears, while
    // "!next" is read as an ordinary line and not as a block.
    connection->memory()->feed(dropped + next);
    connection->receive();
    EXPECT_EQ(connection->payloadPackets(), (std::vector<Packet>{{1, "next"}}));
    EXPECT_FALSE(connection->isRawBlockPending());
    EXPECT_EQ(netLines().size(), 1u);
}

TEST_F(WireConnection, HostileFramesThatFailTheConnection) {
    struct Row {
        const char* name;
        std::string bytes;  // after the first frame, so automatic
        // The number in the logged text: 1 for a length that is refused, 2 for a payload that
        // cannot be decoded.
        int message;
    };
    std::string hugeBzip2;
    {
        // Inflates past 4 MiB.
        const std::string zeros(5 * 1024 * 1024, '\0');
        uint32_t state = 0;
        hugeBzip2 = ProtocolPeer::encodeFrame(zeros, 5, true, state, 0);
    }
    // Length 6 covers the compression byte 3 and five junk bytes. The explicit count of 3 is
    // needed because the text starts with a zero byte, and the literal is split because the hex
    // escape would otherwise swallow the letters behind it.
    const std::string corruptZlib = std::string("\x00\x06\x03", 3) + "abcde";
    // After ff ff the length follows in four bytes, high byte first: 00 80 00 01 is 8,388,609, one
    // more than 8 MiB. In the last row the length 1 covers the compression byte alone and leaves
    // no payload.
    const Row rows[] = {
        {"length 0", bytesOf("00 00 21 0a"), 1},
        {"escaped length far too long", bytesOf("ff ff ff ff ff ff"), 1},
        {"declared length above 8 MiB", bytesOf("ff ff 00 80 00 01 02"), 1},
        {"compression byte 7", bytesOf("00 04 07 21 0a 0a"), 2},
        {"corrupt zlib", corruptZlib, 2},
        {"bzip2 past 4 MiB", hugeBzip2, 2},
        {"only a compression byte", bytesOf("00 01 02"), 2},
    };
    for (const Row& row : rows) {
        // A failed connection stays failed, so each row needs a new one.
        SetUp();
        finishFirstFrame();
        log.clear();
        connection->memory()->feed(row.bytes);
        connection->receive();
        EXPECT_TRUE(connection->hasFailedFlag()) << row.name;
        EXPECT_TRUE(connection->packets.empty()) << row.name;
        const std::string expected =
            "Received illegal data (" + std::to_string(row.message) + ") from game server";
        EXPECT_EQ(netLines(), std::vector<std::string>{expected}) << row.name;
        // Nothing more is read once the connection failed.
        connection->memory()->feed(serverFrame("!x\n", 2));
        connection->receive();
        EXPECT_TRUE(connection->packets.empty()) << row.name;
    }
}

TEST_F(WireConnection, DeclaredLengthOfExactly8MiBWaitsForItsBody) {
    finishFirstFrame();
    log.clear();
    // 00 80 00 00 is 8,388,608, the largest length accepted. Only four bytes of that body follow,
    // so the frame is incomplete, which is neither an error nor a packet.
    connection->memory()->feed(bytesOf("ff ff 00 80 00 00 01 21 61 0a"));
    connection->receive();
    EXPECT_FALSE(connection->hasFailedFlag());
    EXPECT_TRUE(connection->packets.empty());
    EXPECT_EQ(netLines(), std::vector<std::string>{});
}

// A payload may inflate to 4,194,304 bytes and no more, whichever codec, and also when the
// receiving thread's scratch buffer grew past that earlier (it then inflates in one attempt).
TEST_F(WireConnection, InflatedPayloadsUpTo4194304Bytes) {
    struct Row {
        const char* name;
        int compressionByte;
        int inflated;
        bool grownScratch;
        bool accepted;
    };
    constexpr int cap = 4194304;
    const Row rows[] = {
        {"zlib, exactly 4 MiB", 4, cap, false, true},
        {"zlib, one byte more", 4, cap + 1, false, false},
        {"bzip2, exactly 4 MiB", 6, cap, false, true},
        {"bzip2, one byte more", 6, cap + 1, false, false},
        {"zlib, exactly 4 MiB, scratch of 8 MiB", 3, cap, true, true},
        {"zlib, one byte more, scratch of 8 MiB", 3, cap + 1, true, false},
    };
    for (const Row& row : rows) {
        SetUp();
        finishFirstFrame();
        log.clear();
        // Lines of 1024 bytes (id 1, 1022 data bytes, line feed); the last takes the rest.
        constexpr int lines = cap / 1024;
        std::string payload;
        payload.reserve(static_cast<size_t>(row.inflated));
        for (int i = 0; i < lines; ++i) {
            // 4096 lines of 1024 bytes make exactly 4,194,304. For a row of one byte more, the
            // last line gets 1023 data bytes, so the line count stays the same.
            const int data = i + 1 < lines ? 1022 : 1022 + (row.inflated - cap);
            payload += '!';
            payload.append(static_cast<size_t>(data), 'p');
            payload += '\n';
        }
        ASSERT_EQ(payload.size(), static_cast<size_t>(row.inflated)) << row.name;
        connection->memory()->feed(serverFrame(payload, row.compressionByte));
        // The scratch buffer is the receiving thread's: a thread of its own keeps the grown one
        // from the tests that follow.
        std::thread receiver([&] {
            if (row.grownScratch) {
                // Inside the lambda a failed assertion leaves just the lambda: receive is skipped,
                // and the test goes on to the checks after the join.
                ASSERT_NE(reserveScratchBuffer(2 * cap), nullptr);
            }
            connection->receive();
        });
        // The checks below read what the thread stored in the connection, so it has to be finished
        // first.
        receiver.join();
        EXPECT_EQ(connection->hasFailedFlag(), !row.accepted) << row.name;
        if (row.accepted) {
            ASSERT_EQ(connection->packets.size(), static_cast<size_t>(lines)) << row.name;
            EXPECT_EQ(connection->packets.back().second.size(), 1022u) << row.name;
            EXPECT_EQ(netLines(), std::vector<std::string>{}) << row.name;
        } else {
            EXPECT_TRUE(connection->packets.empty()) << row.name;
            EXPECT_EQ(netLines(), std::vector<std::string>{"Received illegal data (2) from game server"})
                << row.name;
        }
    }
}

TEST_F(WireConnection, HostileFramesThatDropTheirRest) {
    struct Row {
        const char* name;
        std::string payload;
        std::vector<Packet> kept;
    };
    TString longBlock;
    wire::appendNumber(longBlock, 50, 3);
    // Packets before the bad spot are kept and the rest of that frame is dropped. In the raw block
    // row, 50 bytes are announced but 7 remain; the announcement itself was already delivered, as
    // packet 100.
    const Row rows[] = {
        {"remainder without line feed", "!a\n\"b", {{1, "a"}}},
        {"empty line", "!a\n\n\"b\n", {{1, "a"}}},
        {"raw block longer than the rest",
         "\x84" + bytes(longBlock) + "\n!short\n",
         {{100, bytes(longBlock)}}},
        {"id byte below 32", "!a\n\x05x\n\"b\n", {{1, "a"}}},
    };
    for (const Row& row : rows) {
        SetUp();
        finishFirstFrame();
        log.clear();
        const std::string hostile = serverFrame(row.payload, 2);
        const std::string next = serverFrame("#next\n", 2);
        connection->memory()->feed(hostile + next);
        connection->receive();
        std::vector<Packet> expected = row.kept;
        expected.emplace_back(3, "next");
        // Compares packets rather than payloadPackets, since the announcement counts here. "#next"
        // arriving as packet 3 also shows that the keystream stayed in step across the dropped
        // rest.
        EXPECT_EQ(connection->packets, expected) << row.name;
        EXPECT_FALSE(connection->hasFailedFlag()) << row.name;
        EXPECT_EQ(netLines().size(), 1u) << row.name;
    }
}

TEST_F(WireConnection, FrameCutOffByClose) {
    finishFirstFrame();
    const std::string frame = serverFrame("!cut\n", 2);
    // Everything but the last byte arrives before the close, so the frame can never be completed.
    // Its packet must not be delivered, and the close counts as a failure.
    connection->memory()->feed(frame.substr(0, frame.size() - 1));
    connection->memory()->closeFromPeer();
    connection->receive();
    EXPECT_TRUE(connection->packets.empty());
    EXPECT_EQ(connection->getSocket()->getStatus(), 7);
    EXPECT_TRUE(connection->hasFailedFlag());
    EXPECT_EQ(netLines().size(), 1u);
}

TEST_F(WireConnection, AConnectThatFailsAfterItStartedFailsTheConnection) {
    // A connect still in progress is no failure; receive has to notice the later change of status
    // by itself.
    connection->memory()->setStatus(TByteTransport::statusConnecting);
    connection->receive();
    EXPECT_FALSE(connection->hasFailedFlag());
    connection->memory()->setStatus(TByteTransport::statusOpenFailed);
    connection->receive();
    EXPECT_TRUE(connection->hasFailedFlag());
}

TEST_F(WireConnection, OutgoingLineFeeds) {
    finishFirstFrame();
    // A line feed ends a packet on the wire, so in ordinary data it would start a false packet.
    // The packet is refused whole, and the load stays 0.
    connection->sendPacket(4, "bad\ndata");
    EXPECT_EQ(netLines(), std::vector<std::string>{"Illegal characters in the outgoing data"});
    EXPECT_EQ(connection->getOutgoingLoad(), 0);
    // Id 93 may carry line feeds: its data goes out unchanged behind '}' (93 + 32 = 125), with no
    // announcement before it.
    connection->sendPacket(93, "raw\ndata");
    connection->sendPacket(4, "fine");
    connection->flush();
    std::string frame = connection->memory()->takeWritten();
    uint32_t state = wire::initialKeystreamState;
    // Skips two length bytes and the compression byte, which the keystream does not cover.
    // Decoding can start from the initial state because the first frame did not advance it.
    std::string payload = frame.substr(3);
    ProtocolPeer::keystream(state, static_cast<uint32_t>(key), payload.data(), payload.size(), 2);
    EXPECT_EQ(payload, "}raw\ndata\n$fine\n");
    EXPECT_FALSE(connection->hasFailedFlag());
}

namespace {
// Repeatable text that compresses poorly, so that frames stay longer than one piece. Characters
// run from 33 to 122, which rules out the line feed that sendPacket refuses and the zero that
// would end the c_str() copy.
std::string noise(size_t size, uint32_t seed) {
    std::string data;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(33 + (seed >> 16) % 90);
    }
    return data;
}
}  // namespace

TEST_F(WireConnection, PiecesOfAtMost1000BytesOneWriteEach) {
    finishFirstFrame();
    connection->sendPacket(1, TString(noise(2500, 1).c_str()));
    // Encoding apart from flushing lets the pieces be counted while they are still queued.
    connection->encodeFrame();
    const int pieces = connection->getQueuedPieceCount();
    const int before = connection->memory()->writeCalls.load();
    connection->flush();
    const std::string frame = connection->memory()->takeWritten();
    const size_t length = (static_cast<unsigned char>(frame[0]) << 8) | static_cast<unsigned char>(frame[1]);
    EXPECT_EQ(frame.size(), length + 2);
    // Rounds up: a frame of 2100 bytes, for example, needs three pieces, the last one of 100
    // bytes.
    EXPECT_EQ(pieces, static_cast<int>((frame.size() + 999) / 1000));
    EXPECT_EQ(connection->memory()->writeCalls.load() - before, pieces);
}

TEST_F(WireConnection, PartialWritesKeepTheRestAtTheHead) {
    finishFirstFrame();
    connection->sendPacket(1, TString(noise(2500, 2).c_str()));
    connection->encodeFrame();
    const int pieces = connection->getQueuedPieceCount();
    // With no room to write, flush has to leave the queue as it was.
    connection->memory()->setWriteLimit(0);
    connection->flush();
    EXPECT_EQ(connection->getQueuedPieceCount(), pieces);
    connection->memory()->setWriteLimit(300);
    connection->flush();
    EXPECT_EQ(connection->getQueuedPieceCount(), 0);
    // Hides the fixture's member of the same name, which holds the first frame.
    const std::string written = connection->memory()->takeWritten();
    const size_t length =
        (static_cast<unsigned char>(written[0]) << 8) | static_cast<unsigned char>(written[1]);
    // Would not hold if the rest of a partly written piece were skipped, or the piece were sent
    // again from its start.
    EXPECT_EQ(written.size(), length + 2);
    uint32_t state = wire::initialKeystreamState;
    std::string payload = written.substr(3);
    ProtocolPeer::keystream(state, static_cast<uint32_t>(key), payload.data(), payload.size(), written[2]);
    EXPECT_GT(payload.size(), 1000u);
}

TEST_F(WireConnection, SendQueueFullAbove65Pieces) {
    finishFirstFrame();
    connection->memory()->setWriteLimit(0);
    const std::string data = noise(3000, 3);
    // Nothing leaves at a write limit of 0, so the count only grows. A round can add several
    // pieces and step over 66; the loop therefore checks "not full" up to 65 and the line after it
    // "full" for whatever was reached.
    while (connection->getQueuedPieceCount() <= 65) {
        EXPECT_FALSE(connection->isSendQueueFull());
        connection->sendPacket(1, TString(data.c_str()));
        connection->flush();
    }
    EXPECT_TRUE(connection->isSendQueueFull());
}

TEST_F(WireConnection, FailedCompressionSendsUncompressed) {
    finishFirstFrame();
    // Incompressible input above ~120 KB does not fit bzip2's room of input + 1024 bytes.
    std::string data;
    // The fixed seed gives the same bytes on each run.
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i) {
        // Every byte value but the line feed: nothing for bzip2 to gain.
        data += static_cast<char>(random() & 0xFF);
        if (data.back() == '\n') data.back() = 'n';
    }
    // The length is passed because the data contains zero bytes.
    connection->sendPacket(1, TString(data.data(), static_cast<int>(data.size())));
    connection->flush();
    const std::string frame = connection->memory()->takeWritten();
    ASSERT_GT(frame.size(), 7u);
    // More than 65,535 bytes do not fit the two-byte length, so ff ff announces a four-byte one.
    // That moves the compression byte to index 6.
    EXPECT_EQ(frame.substr(0, 2), bytesOf("ff ff"));
    EXPECT_EQ(frame[6], 2);
    // Seven header bytes, the data, and the packet's id byte and line feed: 200,009 in all.
    EXPECT_EQ(frame.size(), 7 + data.size() + 2);
    EXPECT_EQ(netLines().size(), 1u);
}
