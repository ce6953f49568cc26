// The wire format, byte for byte: the golden vectors on the client's codec and on the peer's,
// the number and string conventions, automatic compression, the keystream and the header.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/Wire.h"
#include "net/tests/NetTestSupport.h"
#include "testing/ByteHelpers.h"
#include "testing/LogCapture.h"

using namespace net_test;
using testing_support::bytesOf;
using testing_support::ProtocolPeer;

namespace {

// A connection that has sent its first frame (zlib, no keystream), so its states are still the
// fresh ones and every later frame is automatic.
struct AutomaticConnection {
    testing_support::ControllableClock clock;
    testing_support::LogCapture log;
    RecordingConnection connection;

    explicit AutomaticConnection(int key) : clock(0), connection(makeConnection(clock, key)) {
        connection.connect("127.0.0.1", "14900");
        connection.sendPacket(0, "");
        connection.flush();
        connection.memory()->takeWritten();
    }
    // Sets the clock before the connection picks its key; the connection uses memory.
    static bool makeConnection(testing_support::ControllableClock& clock, int key) {
        clock.setUnixTime(unixTimeForKey(key));
        return true;
    }
};

}  // namespace

TEST(WireFormat, GoldenClientFrameOnBothCodecs) {
    const std::string golden = bytesOf("00 0a 02 d3 be 79 4d 83 c8 13 c4 a6");
    AutomaticConnection fixture(1);
    EXPECT_EQ(fixture.connection.getKey(), 1);
    EXPECT_EQ(fixture.connection.getOutgoingState(), wire::initialKeystreamState);
    fixture.connection.sendPacket(37, "english");
    fixture.connection.flush();
    EXPECT_EQ(fixture.connection.memory()->takeWritten(), golden);

    uint32_t state = wire::initialKeystreamState;
    EXPECT_EQ(ProtocolPeer::encodeFrame("Eenglish\n", 2, true, state, 1), golden);
    // And back: the peer's keystream undoes it.
    std::string payload = golden.substr(3);
    state = wire::initialKeystreamState;
    ProtocolPeer::keystream(state, 1, payload.data(), payload.size(), 2);
    EXPECT_EQ(payload, "Eenglish\n");
}

TEST(WireFormat, GoldenServerFrameOnBothCodecs) {
    const std::string golden = bytesOf("00 04 02 af ea 1d");
    AutomaticConnection fixture(1);
    fixture.connection.memory()->feed(golden);
    fixture.connection.receive();
    ASSERT_EQ(fixture.connection.packets.size(), 1u);
    EXPECT_EQ(fixture.connection.packets[0], Packet(25, "1"));

    uint32_t state = wire::initialKeystreamState;
    EXPECT_EQ(ProtocolPeer::encodeFrame("91\n", 2, true, state, 1), golden);
    std::string payload = golden.substr(3);
    state = wire::initialKeystreamState;
    wire::applyKeystream(state, 1, payload.data(), static_cast<int>(payload.size()), 2);
    EXPECT_EQ(payload, "91\n");
}

TEST(WireFormat, NumbersAndShortStrings) {
    struct Row {
        const char* name;
        int64_t value;
        int characters;
        std::string expected;
    };
    const Row rows[] = {
        {"two characters cap at 28671", 40000, 2, bytesOf("ff 9f")},
        {"three characters", 8194, 3, bytesOf("20 60 22")},
        {"five characters", 1700000000, 5, bytesOf("26 4a 6f 82 20")},
        {"one character", 5, 1, bytesOf("25")},
        {"negative is 0", -7, 2, bytesOf("20 20")},
        {"three characters cap", 5000000, 3, bytesOf("ff 9f 9f")},
    };
    for (const Row& row : rows) {
        TString out;
        wire::appendNumber(out, row.value, row.characters);
        EXPECT_EQ(bytes(out), row.expected) << row.name;
        const int64_t capped = row.value < 0 ? 0 : std::min(row.value, wire::largestNumber(row.characters));
        EXPECT_EQ(wire::readNumber(out.text(), row.characters), capped) << row.name;
    }

    TString text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
    TString out;
    wire::appendShortString(out, text);
    ASSERT_EQ(out.length(), 224);
    EXPECT_EQ(static_cast<unsigned char>(out.charAt(0)), 255);
    EXPECT_EQ(bytes(out.subString(1)), bytes(text.subString(0, 223)));
}

TEST(WireFormat, AutomaticTreatmentBySize) {
    struct Row {
        int length;
        int treatment;
    };
    for (const Row row : {Row{47, 2}, Row{48, 4}, Row{4095, 4}, Row{4096, 6}}) {
        AutomaticConnection fixture(3);
        // One packet of exactly row.length bytes: id, data, line feed.
        fixture.connection.sendPacket(1,
                                      TString(std::string(static_cast<size_t>(row.length - 2), 'x').c_str()));
        fixture.connection.flush();
        const std::string frame = fixture.connection.memory()->takeWritten();
        ASSERT_GE(frame.size(), 3u);
        EXPECT_EQ(frame[2], row.treatment) << row.length;
    }
    // 4096 bytes pass the threshold: the frame is made inside sendPacket, before any flush.
    AutomaticConnection fixture(3);
    fixture.connection.sendPacket(1, TString(std::string(4094, 'x').c_str()));
    EXPECT_GT(fixture.connection.getQueuedPieceCount(), 0);
    EXPECT_EQ(fixture.connection.getOutgoingLoad(), 1000 * fixture.connection.getQueuedPieceCount());
}

TEST(WireFormat, KeystreamWords) {
    struct Row {
        const char* name;
        int treatment;
        int length;
        int words;
    };
    const Row rows[] = {
        {"plain 5 bytes", 2, 5, 2},      {"compressed 3 bytes", 4, 3, 0}, {"compressed 100 bytes", 6, 100, 4},
        {"plain 200 bytes", 2, 200, 12}, {"no keystream", 3, 100, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(wire::keystreamWords(row.treatment, row.length), row.words) << row.name;
        std::string payload(static_cast<size_t>(row.length), '\0');
        uint32_t state = 77;
        uint32_t expected = 77;
        for (int i = 0; i < row.words; ++i) expected = expected * wire::keystreamMultiplier + 5;
        wire::applyKeystream(state, 5, payload.data(), row.length, row.treatment);
        EXPECT_EQ(state, expected) << row.name;
        // Bytes past the covered words stay as they were.
        const size_t covered = std::min<size_t>(static_cast<size_t>(row.words) * 4, payload.size());
        EXPECT_EQ(payload.find_first_not_of('\0', covered), std::string::npos) << row.name;
    }
    // The second word of a 5-byte payload covers its last byte only.
    std::string five(5, '\0');
    uint32_t state = wire::initialKeystreamState;
    wire::applyKeystream(state, 1, five.data(), 5, 2);
    EXPECT_EQ(static_cast<unsigned char>(five[4]), state & 0xFF);
}

TEST(WireFormat, KeystreamCarriesAcrossFrames) {
    AutomaticConnection fixture(9);
    fixture.connection.sendPacket(2, "first");
    fixture.connection.flush();
    const uint32_t afterFirst = fixture.connection.getOutgoingState();
    EXPECT_NE(afterFirst, wire::initialKeystreamState);
    fixture.connection.sendPacket(2, "second");
    fixture.connection.flush();
    const std::string frames = fixture.connection.memory()->takeWritten();
    EXPECT_NE(fixture.connection.getOutgoingState(), afterFirst);

    // The peer's codec, run over both frames with one state, reads the same packets.
    uint32_t state = wire::initialKeystreamState;
    std::string first = frames.substr(3, 7);
    ProtocolPeer::keystream(state, 9, first.data(), first.size(), 2);
    std::string second = frames.substr(10 + 3);
    ProtocolPeer::keystream(state, 9, second.data(), second.size(), 2);
    EXPECT_EQ(first, "\"first\n");
    EXPECT_EQ(second, "\"second\n");
}

TEST(WireFormat, HeaderSizes) {
    char header[wire::maxHeaderSize];
    EXPECT_EQ(wire::writeFrameHeader(header, 65534, 0), 2);
    EXPECT_EQ(std::string(header, 2), bytesOf("ff fe"));
    EXPECT_EQ(wire::writeFrameHeader(header, 65535, 0), 6);
    EXPECT_EQ(std::string(header, 6), bytesOf("ff ff 00 00 ff ff"));
    // With the compression byte counted: 65534 payload bytes make T = 65535.
    EXPECT_EQ(wire::writeFrameHeader(header, 65534, 2), 7);
    EXPECT_EQ(std::string(header, 7), bytesOf("ff ff 00 00 ff ff 02"));
}
