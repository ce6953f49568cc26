/*
 * Exercises the stream classes from the bottom up: MemStream over a small block, then the string,
 * colour and line records built on read and write, then FileStream with its cache of 8192-byte
 * blocks. Most tests run a table of cases and check the return value, the status, the position and
 * the bytes moved together, since a failed transfer may still have moved a part. The FileStream
 * tests put WriteProbe in place of the write call to see when cached bytes reach the file and to
 * make writes fail. Files are also read beside the stream, so that its cache cannot hide what is
 * on disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/FileStream.h"
#include "base/MemStream.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace stream_test {

namespace {

// --- MemStream -------------------------------------------------------------------------------

constexpr uint8_t untouched = 0xEE;

// One row of the table below. prepare brings a new stream to its starting state, act is the single
// call under test, and the last four fields describe the stream and the bytes after it.
struct MemCase {
    const char* name;
    bool readable;
    bool writable;
    std::function<void(MemStream&)> prepare;
    std::function<bool(MemStream&, uint8_t* out)> act;
    bool result;
    Stream::Status status;
    uint32_t position;
    int bytesMoved;  // bytes copied out (reads) or into the stream's memory (writes)
};

TEST(MemStream, ReadWriteAndPositionTable) {
    // X differs from each of the letters a to j in the stream's memory, so every byte written
    // shows up as a changed one.
    const uint8_t source[16] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X',
                                'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
    auto nothing = [](MemStream&) {};
    auto readN = [](uint32_t n) { return [n](MemStream& s, uint8_t* out) { return s.read(n, out); }; };
    // n is captured by value because it ends with this call, before the returned lambda runs.
    // source may be captured by reference, as it outlives the table.
    auto writeN = [&source](uint32_t n) {
        return [n, &source](MemStream& s, uint8_t*) { return s.write(n, source); };
    };
    auto seek = [](uint32_t offset) {
        return [offset](MemStream& s, uint8_t*) { return s.setPosition(offset); };
    };
    // Turns an action into a preparation: its bytes go to a throwaway buffer and its result is
    // dropped.
    auto after = [](std::function<bool(MemStream&, uint8_t*)> step) {
        return [step](MemStream& s) {
            uint8_t sink[16];
            step(s, sink);
        };
    };

    // Reaching the end means different things: reading the last byte leaves StreamOk, and only a
    // read that wants more gives StreamEOS. A write or a seek that lands on the end gives
    // StreamEOS at once, although it succeeds.
    const std::vector<MemCase> cases = {
        {"read all 10", true, false, nothing, readN(10), true, Stream::StreamOk, 10, 10},
        {"read 4 more at the end", true, false, after(readN(10)), readN(4), false, Stream::StreamEOS, 10, 0},
        {"read 12 copies 10", true, false, nothing, readN(12), false, Stream::StreamEOS, 10, 10},
        {"read 3 after 8", true, false, after(readN(8)), readN(3), false, Stream::StreamEOS, 10, 2},
        {"read 0 needs nothing", false, false, nothing, readN(0), true, Stream::StreamOk, 0, 0},
        {"read without read capability", false, true, nothing, readN(4), false, Stream::StreamIllegalCall, 0,
         0},
        {"write 10 fills exactly", false, true, nothing, writeN(10), true, Stream::StreamEOS, 10, 10},
        {"write 12 copies 10", false, true, nothing, writeN(12), false, Stream::StreamEOS, 10, 10},
        {"write 3", false, true, nothing, writeN(3), true, Stream::StreamOk, 3, 3},
        {"write without write capability", true, false, nothing, writeN(3), false, Stream::StreamIllegalCall,
         0, 0},
        {"position beyond the end refused", true, false, after(readN(4)), seek(11), false,
         Stream::StreamUnknownError, 4, 0},
        {"position at the end", true, false, nothing, seek(10), true, Stream::StreamEOS, 10, 0},
        {"position inside", true, false, after(seek(10)), seek(3), true, Stream::StreamOk, 3, 0},
    };

    for (const MemCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t memory[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
        // The last argument is false: memory stays the test's own and must not be released by the
        // stream.
        MemStream stream(sizeof memory, memory, c.readable, c.writable, false);
        c.prepare(stream);
        uint8_t out[16];
        // 0xEE is none of the letters a to j, so the first byte still holding it marks where the
        // copying stopped.
        std::memset(out, untouched, sizeof out);
        const uint8_t before[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
        // Taken after prepare: for the read of 3 after 8 it is 8, and out must then start with i
        // and j.
        uint32_t startPosition = stream.getPosition();

        EXPECT_EQ(c.act(stream, out), c.result);
        EXPECT_EQ(stream.status, c.status) << Stream::getStatusName(stream.status);
        EXPECT_EQ(stream.getPosition(), c.position);
        int copiedOut = 0;
        while (copiedOut < 16 && out[copiedOut] != untouched) ++copiedOut;
        int changed = 0;
        for (int i = 0; i < 10; ++i) changed += memory[i] != before[i];
        // A case moves bytes one way only, so one of the two counts is 0. Writing 12 changes all
        // 10 letters and copies none out: 0 + 10.
        EXPECT_EQ(copiedOut + changed, c.bytesMoved);
        // Bytes copied out are the stream's bytes from where the read started.
        for (int i = 0; i < copiedOut; ++i) EXPECT_EQ(out[i], before[startPosition + i]);
        // Nothing past the copied part may be touched, even where the caller asked for more.
        for (int i = copiedOut; i < 16; ++i) EXPECT_EQ(out[i], untouched);
    }
}

TEST(MemStream, RefusedPositionKeepsLaterAccessInsideTheBlock) {
    uint8_t memory[4] = {1, 2, 3, 4};
    MemStream stream(sizeof memory, memory, true, true, false);
    ASSERT_TRUE(stream.setPosition(2));
    // The largest offset there is: adding even 1 to it in 32 bits wraps to 0, so a range check
    // made on such a sum would let it through.
    EXPECT_FALSE(stream.setPosition(0xFFFFFFFFu));
    EXPECT_EQ(stream.getPosition(), 2u);
    uint8_t out[8] = {};
    // Two bytes are left from position 2, so 3 and 4 arrive, the call fails, and out[2] keeps its
    // 0.
    EXPECT_FALSE(stream.read(8, out));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 0);
    const uint8_t more[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(stream.write(8, more));  // at the end: nothing fits
    EXPECT_EQ(stream.getPosition(), 4u);
}

TEST(MemStream, CapabilitiesAndReopen) {
    // No memory is given here, so the stream makes its own block of 10 bytes.
    MemStream stream(10, true, false);
    EXPECT_EQ(stream.status, Stream::StreamOk);
    EXPECT_EQ(stream.getStreamSize(), 10u);
    EXPECT_TRUE(stream.hasCapability(Stream::StreamCapRead));
    EXPECT_TRUE(stream.hasCapability(Stream::StreamCapPosition));
    EXPECT_FALSE(stream.hasCapability(Stream::StreamCapWrite));
    // All the bits asked for must be there; having one of the two is not enough.
    EXPECT_FALSE(stream.hasCapability(Stream::StreamCapRead | Stream::StreamCapWrite));

    uint8_t zeros[10];
    ASSERT_TRUE(stream.read(10, zeros));
    for (uint8_t b : zeros) EXPECT_EQ(b, 0);  // an owned block starts zero-filled

    // Rewinds from the end to 0 and replaces the capabilities rather than adding to them: reading
    // is gone afterwards.
    stream.reopen(false, true);
    EXPECT_EQ(stream.getPosition(), 0u);
    EXPECT_EQ(stream.status, Stream::StreamOk);
    EXPECT_TRUE(stream.hasCapability(Stream::StreamCapWrite | Stream::StreamCapPosition));
    EXPECT_FALSE(stream.hasCapability(Stream::StreamCapRead));

    // The status outranks the capability bits: the position bit granted by reopen no longer counts
    // once the stream is closed.
    stream.status = Stream::StreamClosed;
    EXPECT_FALSE(stream.hasCapability(Stream::StreamCapPosition));
}

TEST(MemStream, OwnedCallerMemoryIsReleased) {
    // Under the address sanitizer a leak or a wrong release fails this test.
    void* block = std::malloc(32);
    { MemStream stream(32, block, true, true, true); }
    // A null block counts as size 0 whatever size is passed, so the read below ends at once and
    // never follows the pointer.
    MemStream nullBlock(32, nullptr, true, true, false);
    EXPECT_EQ(nullBlock.getStreamSize(), 0u);
    uint8_t b;
    EXPECT_FALSE(nullBlock.read(1, &b));
}

// --- records built on read and write ----------------------------------------------------------

struct RecordStream {
    // Has to hold the largest record written here, 256 bytes: a length byte and 255 characters.
    uint8_t memory[600];
    MemStream stream{sizeof memory, memory, true, true, false};

    RecordStream() { std::memset(memory, 0, sizeof memory); }
    // The stream is only as long as the given bytes, not the whole array, so a cut record meets
    // the end of the stream where its data stops. bytes must not be longer than memory.
    explicit RecordStream(const std::string& bytes)
        : stream(static_cast<uint32_t>(bytes.size()), memory, true, true, false) {
        std::memcpy(memory, bytes.data(), bytes.size());
    }
    // Everything before the current position, so it must be called before the stream is rewound.
    std::string written() const {
        return std::string(reinterpret_cast<const char*>(memory), stream.getPosition());
    }
};

TEST(StreamRecords, WriteStringTable) {
    const std::string longText(300, 'x');
    struct Case {
        const char* name;
        const char* text;
        int maxLength;
        std::string bytes;
    };
    // A record is one length byte and the characters, with no terminator: abc cut to 2 gives 02,
    // a, b. The literals are split because a hex escape takes every hex digit after it, and the a
    // and b would become part of the number.
    const std::vector<Case> cases = {
        {"cut to maxLength", "abc", 2,
         std::string("\x02"
                     "ab")},
        {"null text", nullptr, 5, std::string(1, '\0')},
        {"empty text", "", 5, std::string(1, '\0')},
        {"whole text", "abc", 255,
         std::string("\x03"
                     "abc")},
        {"negative maxLength writes nothing", "abc", -4, std::string(1, '\0')},
        {"maxLength above 255 is 255", longText.c_str(), 300, std::string("\xff") + std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStream r;
        EXPECT_TRUE(r.stream.writeString(c.text, c.maxLength));
        EXPECT_EQ(r.written(), c.bytes);

        // Every record reads back as the text it holds.
        ASSERT_TRUE(r.stream.setPosition(0));
        // The longest record has 255 characters, and readString adds a terminator.
        char back[256];
        EXPECT_TRUE(r.stream.readString(back));
        // substr(1) drops the length byte and leaves the text.
        EXPECT_EQ(std::string(back), c.bytes.substr(1));
    }
}

TEST(StreamRecords, TruncatedRecordsReadAsEmpty) {
    char text[256];
    // Filled with q, so that an empty text afterwards can only come from the failed read.
    std::memset(text, 'q', sizeof text);
    // The length byte promises 5 characters and 2 follow; the caller gets an empty text, not the
    // partial ab.
    RecordStream shortString(
        std::string("\x05"
                    "ab"));
    EXPECT_FALSE(shortString.stream.readString(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(shortString.stream.status, Stream::StreamEOS);

    // With no bytes at all even the length is missing. The braces matter: with parentheses around
    // std::string() the line would declare a function.
    RecordStream noLength{std::string()};
    std::memset(text, 'q', sizeof text);
    EXPECT_FALSE(noLength.stream.readString(text));
    EXPECT_STREQ(text, "");
}

TEST(StreamRecords, LongStrings) {
    RecordStream w;
    EXPECT_TRUE(w.stream.writeLongString(2, "abc"));
    EXPECT_TRUE(w.stream.writeLongString(10, nullptr));
    // The length takes four bytes, lowest first: 2 is 02 00 00 00, then a and b. The null text
    // adds a length of 0, so 6 + 4 bytes make 10. The count is passed because a zero byte would
    // otherwise end the literal.
    EXPECT_EQ(w.written(), std::string("\x02\0\0\0"
                                       "ab"
                                       "\0\0\0\0",
                                       10));

    char text[8];
    RecordStream fits(
        std::string("\x03\0\0\0"
                    "abc",
                    7));
    // A length equal to the maximum is still accepted. The terminator comes on top of the maximum,
    // so the buffer needs one byte more than the number passed.
    EXPECT_TRUE(fits.stream.readLongString(3, text));
    EXPECT_STREQ(text, "abc");

    // A length above the maximum is an error and nothing after the length is read.
    RecordStream tooLong(
        std::string("\x03\0\0\0"
                    "abc",
                    7));
    EXPECT_FALSE(tooLong.stream.readLongString(2, text));
    EXPECT_EQ(tooLong.stream.status, Stream::StreamIOError);
    // Only the four length bytes were consumed, so the characters of the refused text are still
    // next in the stream.
    EXPECT_EQ(tooLong.stream.getPosition(), 4u);
    EXPECT_STREQ(text, "");

    // The length reads as 0x7FFFFFFF, far beyond both the maximum and the data, and is refused
    // before any character is copied.
    RecordStream hugeLength(
        std::string("\xff\xff\xff\x7f"
                    "abc",
                    7));
    EXPECT_FALSE(hugeLength.stream.readLongString(7, text));
    EXPECT_EQ(hugeLength.stream.status, Stream::StreamIOError);

    // The length of 5 passes the maximum of 7, but the stream ends after 2 characters. That is a
    // failed read with an empty text, as for short strings.
    RecordStream cut(
        std::string("\x05\0\0\0"
                    "ab",
                    6));
    EXPECT_FALSE(cut.stream.readLongString(7, text));
    EXPECT_STREQ(text, "");
}

TEST(StreamRecords, ColoursAsFourBytes) {
    struct Case {
        const char* name;
        ColorF colour;
        std::string bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each channel is multiplied by 255 and rounded to the nearest whole number: 0.5 gives 127.5
    // and becomes 128, 0x80; 0.002 gives 0.51 and becomes 1; 0.001 gives 0.255 and becomes 0.
    // Positive infinity ends as 0xFF.
    const std::vector<Case> cases = {
        {"half rounds up", {1.0f, 0.5f, 0.0f, 1.0f}, std::string("\xff\x80\x00\xff", 4)},
        {"just below one", {0.999f, 0.002f, 0.001f, 0.5f / 255.0f}, std::string("\xff\x01\x00\x01", 4)},
        {"negative and NaN give 0", {-1.0f, nan, -inf, 0.0f}, std::string(4, '\0')},
        // Out of range values keep their low eight bits: 2.0 -> 510 -> 0xFE.
        {"above one wraps", {2.0f, inf, 1.0f, 1.0f}, std::string("\xfe\xff\xff\xff", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStream r;
        EXPECT_TRUE(r.stream.writeColor(c.colour));
        EXPECT_EQ(r.written(), c.bytes);
    }

    // Reading divides each byte by 255, so a round trip is not exact: 0.5 was written as 128 and
    // comes back as about 0.502.
    RecordStream r(std::string("\xff\x80\x00\xff", 4));
    ColorF colour{9, 9, 9, 9};
    EXPECT_TRUE(r.stream.readColor(colour));
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.b, 0.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

TEST(StreamRecords, ColourBytesReportAPartialTransfer) {
    uint8_t memory[2] = {7, 8};
    MemStream stream(sizeof memory, memory, true, true, false);
    ColorF colour{9, 9, 9, 9};
    // Red and green are in the block, blue and alpha are not. The call fails but still stores all
    // four, so none of the 9s survives.
    EXPECT_FALSE(stream.readColor(colour));
    EXPECT_FLOAT_EQ(colour.r, 7.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.g, 8.0f / 255.0f);
    EXPECT_EQ(colour.b, 0.0f);  // bytes that were not there read as 0
    EXPECT_EQ(colour.a, 0.0f);

    // The read left the position at the end; reopening goes back to 0 so that there is room for
    // the write.
    stream.reopen(true, true);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The first two of the four bytes fit and stay written despite the failure.
    EXPECT_FALSE(stream.writeColorBytes(bytes));
    EXPECT_EQ(memory[0], 1);
    EXPECT_EQ(memory[1], 2);
}

TEST(StreamRecords, ReadLineTable) {
    struct Case {
        const char* name;
        std::string data;
        uint32_t size;
        std::vector<std::string> lines;  // each line read until readLine reports the end
    };
    // A line ends at the line feed or at the end of the data. With size 3, abcdef gives ab, cd and
    // ef; the line feed is then still unread and makes an empty line of its own before x. A size
    // of 1 has room for the terminator only, so nothing can be read.
    const std::vector<Case> cases = {
        {"CR LF, then the end of the data", "ab\r\ncd", 256, {"ab", "cd"}},
        {"every CR is dropped", "a\rb\r\r\n\rc\r", 256, {"ab", "c"}},
        {"empty lines", "\n\n", 256, {"", ""}},
        {"a long line is cut at size - 1", "abcdef\nx", 3, {"ab", "cd", "ef", "", "x"}},
        {"size 1 reads nothing", "abc", 1, {}},
        {"zero bytes are ordinary bytes", std::string("a\0b\n", 4), 256, {std::string("a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStream r(c.data);
        // The loop below stops at 10 lines, twice the longest expected list, so a readLine that
        // never reported the end would fail the test and not hang it.
        std::vector<std::string> lines;
        char buffer[256];
        while (lines.size() < 10 && r.stream.readLine(buffer, c.size)) lines.emplace_back(buffer);
        // For the row with a zero byte the buffer is taken as a C string and shows only a. That b
        // is no line of its own proves that the zero did not end the line.
        EXPECT_EQ(lines, c.lines);
        // The call that reports the end also empties the buffer, so the last line does not linger
        // in it.
        EXPECT_STREQ(buffer, "");
    }

    RecordStream w;
    EXPECT_TRUE(w.stream.writeLine("ab"));
    EXPECT_TRUE(w.stream.writeLine(nullptr));
    // Lines are written with carriage return and line feed, and a null text is an empty line.
    EXPECT_EQ(w.written(), "ab\r\n\r\n");
}

TEST(StreamRecords, StatusNames) {
    const std::vector<std::pair<int, std::string>> cases = {
        {Stream::StreamOk, "StreamOk"},         {Stream::StreamIOError, "StreamIOError"},
        {Stream::StreamEOS, "StreamEOS"},       {Stream::StreamIllegalCall, "StreamIllegalCall"},
        {Stream::StreamClosed, "StreamClosed"}, {Stream::StreamUnknownError, "StreamUnknownError"},
        {6, "Invalid Stream::Status"},          {-1, "Invalid Stream::Status"},
    };
    // The first six rows are listed by value, so this pins the numbers 0 to 5 themselves; the last
    // two rows lie just outside that range.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cases[i].first, i);
    for (const auto& [value, name] : cases) EXPECT_EQ(Stream::getStatusName(value), name) << value;
}

// --- FileStream ------------------------------------------------------------------------------

// Stands in for the write call: records every transfer, and can refuse or cut them.
struct WriteProbe {
    // The sizes asked for, noted before a call is refused or cut.
    std::vector<size_t> calls;
    int allowed = -1;  // calls that still succeed; -1 for all
    size_t cutTo = 0;  // when non-zero, each call writes at most this many bytes

    // Static with a context pointer, because the stream takes a plain function and hands the probe
    // back to it on every call.
    static ssize_t write(int descriptor, const void* bytes, size_t count, void* context) {
        auto* probe = static_cast<WriteProbe*>(context);
        probe->calls.push_back(count);
        // Only 0 refuses. The default of -1 is never counted down, so it never gets here.
        if (probe->allowed == 0) {
            errno = EIO;
            return -1;
        }
        if (probe->allowed > 0) --probe->allowed;
        // A cut call succeeds and returns the smaller count, as a real write may. With allowed 1
        // and cutTo 4, a call for 10 bytes writes 4, and the next call fails with EIO.
        if (probe->cutTo > 0 && count > probe->cutTo) count = probe->cutTo;
        return ::write(descriptor, bytes, count);
    }
};

// The same seed gives the same bytes on every run. Different seeds give different data, so a piece
// that lands in the wrong place shows.
std::string patternBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class FileStreamTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    // The streams are local to the test bodies and so end before the probe whose address they
    // hold.
    WriteProbe probe;

    std::string path(const char* name) const { return dir.file(name); }
    std::string onDisk(const char* name) const { return dir.read(name); }
    // The bytes at offset as the file holds them now, read beside the stream.
    std::string pread(const char* name, size_t offset, size_t count) const {
        // A descriptor of its own, so neither the stream's cache nor its file offset plays a part.
        int fd = ::open(path(name).c_str(), O_RDONLY);
        std::string bytes(count, '\0');
        ssize_t got = fd >= 0 ? ::pread(fd, bytes.data(), count, static_cast<off_t>(offset)) : -1;
        if (fd >= 0) ::close(fd);
        // A failed open or read gives an empty string and a short read a shorter one, so the
        // comparison fails instead of matching filler zeros.
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }
    // The probe is put in after the open succeeded, and before the test writes anything.
    // ASSERT_TRUE leaves only this helper when the open fails; the calling test goes on.
    void openProbed(FileStream& stream, const char* name, int mode) {
        ASSERT_TRUE(stream.open(path(name).c_str(), mode));
        stream.setWriteFunction(WriteProbe::write, &probe);
    }
};

TEST_F(FileStreamTest, SmallWritesStayCachedUntilOneWriteBackAtClose) {
    FileStream stream;
    openProbed(stream, "out.bin", FileStream::FileWrite);
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        // The seed changes with each piece, so pieces swapped or written twice would not match at
        // the end.
        std::string piece = patternBytes(10, static_cast<unsigned>(i));
        ASSERT_TRUE(stream.write(10, piece.data()));
        expected += piece;
    }
    // Opening has already created the file, but all 1000 bytes fit in the first block of 8192 and
    // wait in the cache.
    EXPECT_EQ(onDisk("out.bin").size(), 0u);
    EXPECT_TRUE(probe.calls.empty());
    // Position and size count the cached bytes too, so a caller cannot tell them from written
    // ones.
    EXPECT_EQ(stream.getPosition(), 1000u);
    EXPECT_EQ(stream.getStreamSize(), 1000u);

    EXPECT_TRUE(stream.close());
    EXPECT_EQ(probe.calls, std::vector<size_t>{1000});
    EXPECT_EQ(onDisk("out.bin"), expected);
}

TEST_F(FileStreamTest, WritesReachingTheBlockEndGoStraightToTheFile) {
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t size;
        bool immediate;
    };
    // What decides is whether offset plus size reaches the end of the block the write starts in.
    // From 100, 8092 bytes reach 8192 and go out; 8091 stop at 8191 and stay cached. 10 bytes at
    // 8192 are far from the end of the second block at 16384.
    const std::vector<Case> cases = {
        {"8192 at 0", 0, 8192, true},
        {"8191 at 0", 0, 8191, false},
        {"up to the block end from 100", 100, 8092, true},
        {"one short of the block end from 100", 100, 8091, false},
        {"crossing into the next block", 8000, 400, true},
        {"three blocks at once", 0, 3 * 8192 + 5, true},
        {"inside the second block", 8192, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's probe serves all the cases, so the calls of the one before must go.
        probe.calls.clear();
        FileStream stream;
        openProbed(stream, "blocks.bin", FileStream::FileWrite);
        if (c.offset > 0) {
            // The file is new and empty, yet a position beyond its end is accepted, unlike in
            // MemStream. The status tells that nothing can be read there.
            EXPECT_TRUE(stream.setPosition(c.offset));
            EXPECT_EQ(stream.status, Stream::StreamEOS);
        }
        std::string bytes = patternBytes(c.size, c.size);
        ASSERT_TRUE(stream.write(c.size, bytes.data()));
        EXPECT_EQ(stream.getPosition(), c.offset + c.size);
        if (c.immediate) {
            // One call carries the whole write, even over several blocks: 3 * 8192 + 5 goes out as
            // 24581 bytes, not block by block.
            EXPECT_EQ(probe.calls, std::vector<size_t>{c.size});
            // Checked before the close, which would write back anything still cached and so hide a
            // late write.
            EXPECT_EQ(pread("blocks.bin", c.offset, c.size), bytes);
        } else {
            EXPECT_TRUE(probe.calls.empty());
            EXPECT_EQ(onDisk("blocks.bin").size(), 0u);
        }
        EXPECT_TRUE(stream.close());
        EXPECT_EQ(pread("blocks.bin", c.offset, c.size), bytes);
        // The size includes the skipped part in front: 10 bytes at 8192 make a file of 8202.
        EXPECT_EQ(onDisk("blocks.bin").size(), c.offset + c.size);
    }
}

TEST_F(FileStreamTest, ReadsAtAnyOffsetMatchTheFile) {
    // Three full blocks and a part of a fourth, 25576 bytes in all; the case 24000+1576 ends
    // exactly there.
    const std::string content = patternBytes(3 * 8192 + 1000, 7);
    dir.write("in.bin", content);
    struct Case {
        uint32_t offset;
        uint32_t size;
    };
    // Inside a block (cached), up to a block end, across one or two block ends.
    const std::vector<Case> cases = {{100, 50},    {8000, 400}, {8191, 2},   {0, 8192},     {16383, 1},
                                     {8190, 8194}, {0, 8191},   {8192, 100}, {24000, 1576}, {1, 20000}};
    // One stream for all the cases, so each starts with whatever block the one before left in the
    // cache. A stale block would show as wrong bytes.
    FileStream stream;
    ASSERT_TRUE(stream.open(path("in.bin").c_str(), FileStream::FileRead));
    EXPECT_EQ(stream.getStreamSize(), content.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        ASSERT_TRUE(stream.setPosition(c.offset));
        std::string got(c.size, '\0');
        ASSERT_TRUE(stream.read(c.size, got.data()));
        EXPECT_EQ(got, pread("in.bin", c.offset, c.size));
        EXPECT_EQ(stream.getPosition(), c.offset + c.size);
    }

    // One pass over the whole file in uneven pieces.
    ASSERT_TRUE(stream.setPosition(0));
    std::string all;
    const uint32_t pieces[] = {1, 3, 64, 999, 4, 8192, 7000, 17};
    for (size_t i = 0; all.size() < content.size(); ++i) {
        // The last piece is trimmed to what is left. The eight pieces add up to 16280; the second
        // round takes 1, 3, 64, 999, 4 and 8192, and the 7000 after them shrinks to 33.
        uint32_t n = std::min<uint32_t>(pieces[i % 8], static_cast<uint32_t>(content.size() - all.size()));
        std::string got(n, '\0');
        ASSERT_TRUE(stream.read(n, got.data())) << all.size();
        all += got;
    }
    EXPECT_EQ(all, content);
    // Having read the very last byte is not yet the end; only the next read, which finds nothing,
    // turns the status.
    EXPECT_EQ(stream.status, Stream::StreamOk);
    char extra;
    EXPECT_FALSE(stream.read(1, &extra));
    EXPECT_EQ(stream.status, Stream::StreamEOS);
}

TEST_F(FileStreamTest, ShortReadsCopyWhatExistsAndFail) {
    struct Case {
        const char* name;
        size_t fileSize;
        std::vector<uint32_t> earlierReads;
        uint32_t size;
        size_t copied;
    };
    // Reads below a block go through the cache and larger ones straight to the file. In the third
    // row the first read of 9000 leaves 1000 bytes, of which a read of 2000 can get only half.
    const std::vector<Case> cases = {
        {"through the cache", 5, {}, 10, 5},
        {"straight from the file", 9000, {}, 10000, 9000},
        {"rest of the cache, then the end", 10000, {9000}, 2000, 1000},
        {"exactly to the end succeeds", 100, {}, 100, 100},
        {"nothing left", 100, {100}, 1, 0},
        {"empty file", 0, {}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = patternBytes(c.fileSize, 3);
        dir.write("short.bin", content);
        FileStream stream;
        ASSERT_TRUE(stream.open(path("short.bin").c_str(), FileStream::FileRead));
        size_t offset = 0;
        for (uint32_t n : c.earlierReads) {
            std::string skip(n, '\0');
            ASSERT_TRUE(stream.read(n, skip.data()));
            offset += n;
        }
        // The filler shows below that the part of the buffer beyond the copied bytes is left
        // alone.
        std::string got(c.size, '\x5A');
        bool whole = c.copied == c.size;
        // False as soon as one byte is missing, although the bytes that exist are delivered and
        // the position moves past them.
        EXPECT_EQ(stream.read(c.size, got.data()), whole);
        EXPECT_EQ(stream.status, whole ? Stream::StreamOk : Stream::StreamEOS);
        EXPECT_EQ(got.substr(0, c.copied), content.substr(offset, c.copied));
        EXPECT_EQ(got.substr(c.copied), std::string(c.size - c.copied, '\x5A'));
        EXPECT_EQ(stream.getPosition(), offset + c.copied);
    }
}

TEST_F(FileStreamTest, PositionAtTheSizeIsTheEnd) {
    dir.write("end.bin", patternBytes(100, 1));
    FileStream stream;
    ASSERT_TRUE(stream.open(path("end.bin").c_str(), FileStream::FileRead));
    // The seek succeeds and still sets StreamEOS: the position is valid, but there is nothing to
    // read at it.
    ASSERT_TRUE(stream.setPosition(stream.getStreamSize()));
    EXPECT_EQ(stream.status, Stream::StreamEOS);
    char bytes[10];
    std::memset(bytes, 0x5A, sizeof bytes);
    EXPECT_FALSE(stream.read(10, bytes));
    EXPECT_EQ(stream.status, Stream::StreamEOS);
    // A read that starts at the end leaves the caller's buffer as it was.
    for (char b : bytes) EXPECT_EQ(b, 0x5A);

    // A seek back below the size makes the stream readable again.
    ASSERT_TRUE(stream.setPosition(99));
    // StreamEOS is not lasting, unlike StreamIOError: a seek to 99 of 100 leaves one byte and
    // clears it.
    EXPECT_EQ(stream.status, Stream::StreamOk);
    EXPECT_TRUE(stream.read(1, bytes));
}

TEST_F(FileStreamTest, WriteCrossingABlockEndInAnExistingFile) {
    const std::string content = patternBytes(20000, 11);
    dir.write("rw.bin", content);
    FileStream stream;
    openProbed(stream, "rw.bin", FileStream::FileReadWrite);
    // 8000 + 400 is 8400, past the block end at 8192, so the write has to go out at once and in
    // one piece.
    ASSERT_TRUE(stream.setPosition(8000));
    std::string bytes = patternBytes(400, 12);
    ASSERT_TRUE(stream.write(400, bytes.data()));
    EXPECT_EQ(probe.calls, std::vector<size_t>{400});
    EXPECT_EQ(pread("rw.bin", 8000, 400), bytes);
    std::string expected = content;
    // Only bytes 8000 to 8399 may differ. The rest of both touched blocks must keep its old
    // content, also after the close.
    expected.replace(8000, 400, bytes);
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(onDisk("rw.bin"), expected);
}

// Random reads, writes and seeks on a read-write stream, checked against a plain byte string.
TEST_F(FileStreamTest, RandomOperationsMatchAModelFile) {
    std::string model = patternBytes(12000, 21);
    dir.write("model.bin", model);
    FileStream stream;
    ASSERT_TRUE(stream.open(path("model.bin").c_str(), FileStream::FileReadWrite));
    // A fixed seed: a failing step, named by the trace, fails again at the same place in the next
    // run.
    std::mt19937 random(1234);
    size_t position = 0;
    // Three kinds of size: 1 to 64 stays mostly inside a block, 100 to 3099 now and then crosses a
    // block end, and 8000 to 19999 usually spans one or more.
    auto pickSize = [&random]() -> uint32_t {
        switch (random() % 3) {
            case 0:
                return 1 + random() % 64;
            case 1:
                return 100 + random() % 3000;
            default:
                return 8000 + random() % 12000;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Out of ten, 0 and 1 seek, 2 to 5 read and 6 to 9 write.
        int op = static_cast<int>(random() % 10);
        if (op < 2) {
            // Up to 199 bytes beyond the end, so that reads starting past the end and writes
            // leaving a gap both occur.
            uint32_t offset = static_cast<uint32_t>(random() % (model.size() + 200));
            ASSERT_TRUE(stream.setPosition(offset));
            position = offset;
        } else if (op < 6) {
            uint32_t n = pickSize();
            std::string got(n, '\0');
            // What the file can still give from here. Past the end it is 0; the test comes first
            // because the unsigned subtraction would wrap to a huge number there.
            size_t available = position < model.size() ? std::min<size_t>(n, model.size() - position) : 0;
            ASSERT_EQ(stream.read(n, got.data()), available == n);
            if (available > 0) {
                ASSERT_EQ(got.substr(0, available), model.substr(position, available));
            }
            position += available;
        } else {
            uint32_t n = pickSize();
            std::string bytes = patternBytes(n, static_cast<unsigned>(step));
            ASSERT_TRUE(stream.write(n, bytes.data()));
            // A write past the end fills the gap with zeros: with 12000 bytes, 10 bytes at 12100
            // make 12110, of which 100 are zero.
            if (model.size() < position + n) model.resize(position + n, '\0');
            model.replace(position, n, bytes);
            position += n;
        }
        ASSERT_EQ(stream.getPosition(), position);
        ASSERT_EQ(stream.getStreamSize(), model.size());
        if (model.size() > 200000) {  // keep the file small
            model.resize(12000);
            // Closed before the file is cut: cached bytes must be written back first, or they
            // would land in the shortened file later. The stream is then opened anew, so it takes
            // the new size and starts at 0.
            ASSERT_TRUE(stream.close());
            ASSERT_EQ(::truncate(path("model.bin").c_str(), 12000), 0);
            ASSERT_TRUE(stream.open(path("model.bin").c_str(), FileStream::FileReadWrite));
            position = 0;
        }
    }
    EXPECT_TRUE(stream.close());
    // Compared only after the close, since the last writes may have been in the cache until then.
    EXPECT_EQ(onDisk("model.bin"), model);
}

TEST_F(FileStreamTest, FailedWritesAreReported) {
    struct Case {
        const char* name;
        int allowed;
        size_t cutTo;
        uint32_t size;  // cached below 8192, straight to the file from 8192
    };
    const std::vector<Case> cases = {
        {"write-back refused", 0, 0, 10},
        {"direct write refused", 0, 0, 9000},
        {"write-back stops after a part", 1, 4, 10},
        {"direct write stops after a part", 1, 1000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the defaults, so that neither the recorded calls nor a used-up allowance carries
        // over from the case before.
        probe = WriteProbe();
        probe.allowed = c.allowed;
        probe.cutTo = c.cutTo;
        FileStream stream;
        openProbed(stream, "fail.bin", FileStream::FileWrite);
        std::string bytes = patternBytes(c.size, 5);
        bool cached = c.size < 8192;
        // A cached write succeeds because the file is not touched yet, and its failure appears at
        // the flush. A direct write fails in the call itself.
        EXPECT_EQ(stream.write(c.size, bytes.data()), cached);
        if (cached) {
            EXPECT_FALSE(stream.flush());
        }
        EXPECT_EQ(stream.status, Stream::StreamIOError);
        // The error sticks: further transfers are refused.
        EXPECT_FALSE(stream.write(1, bytes.data()));
        // After a failed direct write nothing is waiting in the cache, so close has nothing to
        // lose and succeeds. In the cached cases the 10 bytes never fully reached the file, and
        // close is the last chance to say so.
        EXPECT_EQ(stream.close(), !cached);  // a lost write-back makes close fail
    }
}

TEST_F(FileStreamTest, ReadErrorSetsIOError) {
    FileStream stream;
    ASSERT_TRUE(stream.open(dir.path().c_str(), FileStream::FileRead));  // a folder opens but cannot be read
    char bytes[10];
    EXPECT_FALSE(stream.read(10, bytes));
    EXPECT_EQ(stream.status, Stream::StreamIOError);
    // The error stays until the close, which brings the status back to StreamOk below.
    EXPECT_FALSE(stream.read(1, bytes));
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(stream.status, Stream::StreamOk);
}

TEST_F(FileStreamTest, OpenModes) {
    struct Case {
        const char* name;
        int mode;
        uint32_t capabilities;
        std::string afterWritingXY;  // file contents after writing "XY" at the start, when writable
    };
    const uint32_t rd = Stream::StreamCapRead, wr = Stream::StreamCapWrite, pos = Stream::StreamCapPosition;
    // Append starts at the end of the file, so XY follows hello, while read-write starts at 0 and
    // covers only he. Mode 7 opens the file but grants neither reading nor writing; only the
    // position can be moved.
    const std::vector<Case> cases = {
        {"read", FileStream::FileRead, rd | pos, "hello"},
        {"write truncates", FileStream::FileWrite, wr | pos, "XY"},
        {"read-write keeps the rest", FileStream::FileReadWrite, rd | wr | pos, "XYllo"},
        {"append", FileStream::FileAppend, wr | pos, "helloXY"},
        {"unknown mode opens read only", 7, pos, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the modes that write leave it changed.
        dir.write("mode.txt", "hello");
        FileStream stream;
        ASSERT_TRUE(stream.open(path("mode.txt").c_str(), c.mode));
        EXPECT_EQ(stream.status, Stream::StreamOk);
        for (uint32_t bit : {rd, wr, pos})
            EXPECT_EQ(stream.hasCapability(bit), (c.capabilities & bit) != 0) << bit;
        // Refused where the capability is missing; the file must then still read hello at the end.
        EXPECT_EQ(stream.write(2, "XY"), (c.capabilities & wr) != 0);
        char first[5] = {};
        if (c.capabilities & rd) {
            // The write moved the position to 2 in the read-write case, so the stream goes back to
            // read the file from its start.
            ASSERT_TRUE(stream.setPosition(0));
            EXPECT_TRUE(stream.read(5, first));
            EXPECT_EQ(std::string(first, 5), c.afterWritingXY);
        } else {
            EXPECT_FALSE(stream.read(1, first));
        }
        EXPECT_TRUE(stream.close());
        EXPECT_EQ(onDisk("mode.txt"), c.afterWritingXY);
    }

    FileStream stream;
    EXPECT_FALSE(stream.open(nullptr, FileStream::FileRead));
    EXPECT_FALSE(stream.open(path("missing.txt").c_str(), FileStream::FileRead));
    // A failed open is reported by its result only and leaves the status as it was.
    EXPECT_EQ(stream.status, Stream::StreamOk);
    ASSERT_TRUE(stream.open(path("new.txt").c_str(), FileStream::FileWrite));
    EXPECT_FALSE(stream.open(path("mode.txt").c_str(), FileStream::FileRead));  // already open
    struct stat info;
    ASSERT_EQ(::stat(path("new.txt").c_str(), &info), 0);
    // The mask can only be read by setting another one, so the old one is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // New files ask for 0666 and the process's mask takes bits away: a mask of 022 leaves 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(FileStreamTest, ClosedStreamDoesNothing) {
    FileStream stream;
    EXPECT_EQ(stream.status, Stream::StreamOk);
    char byte = 0;
    EXPECT_FALSE(stream.read(1, &byte));
    EXPECT_FALSE(stream.write(1, &byte));
    EXPECT_FALSE(stream.setPosition(0));
    EXPECT_FALSE(stream.flush());
    EXPECT_FALSE(stream.hasCapability(Stream::StreamCapPosition));
    EXPECT_EQ(stream.getPosition(), 0u);
    EXPECT_EQ(stream.getStreamSize(), 0u);
    // Closing a stream that was never opened counts as success, so callers may close without
    // asking first.
    EXPECT_TRUE(stream.close());
}

TEST(FileStreamBlocks, BlockRule) {
    struct Case {
        uint32_t offset, start, end;
    };
    // The end is the last offset inside the block, start + 8191, not the start of the next. This
    // keeps the last block within 32 bits: 0xFFFFE000 + 0x1FFF is 0xFFFFFFFF, where one more would
    // wrap to 0.
    const std::vector<Case> cases = {
        {0, 0, 8191}, {8191, 0, 8191}, {8192, 8192, 16383}, {0xFFFFFFFFu, 0xFFFFE000u, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        // 1 is the start or end of no block in the table, so a value that was never stored is
        // noticed.
        uint32_t start = 1, end = 1, alone = 1;
        FileStream::getBlockRange(c.offset, &start, &end);
        FileStream::getBlockStart(c.offset, &alone);
        EXPECT_EQ(start, c.start) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
        EXPECT_EQ(alone, c.start) << c.offset;
    }
    uint32_t start = 1;
    FileStream::getBlockRange(9000, &start, nullptr);  // stores only when both are given
    EXPECT_EQ(start, 1u);
    // A null result pointer is accepted; the test only has to get past this call.
    FileStream::getBlockStart(9000, nullptr);
}

}  // namespace

}  // namespace stream_test
