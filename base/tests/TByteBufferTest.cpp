/*
 * Checks how a byte buffer reads, loads and saves its content, and how a bit buffer takes single
 * bits out of its own. The tests build buffers from strings, run an operation and compare the
 * data, size and cursor it leaves behind. Reads move the cursor, so the order of calls inside a
 * test matters, while loading, resizing, copying and clearing set it back to 0. The file tests
 * work in a temporary folder, with a log capture where it matters which failures are reported and
 * which stay silent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TBitBuffer.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_byte_buffer_test {

namespace {

using testing_support::bytes;
using testing_support::str;

using testing_support::LogCapture;
using testing_support::TempDir;

// Fills the public fields directly, so data and size have to be set together; the cursor keeps its
// starting value. The template serves both buffer types.
template <typename Buffer>
Buffer bufferOf(const std::string& content) {
    Buffer buffer;
    buffer.data = str(content);
    buffer.size = static_cast<int>(content.size());
    return buffer;
}

// Copies the items into standard strings so that a whole list can be compared, order and count
// included, in one expectation.
std::vector<std::string> itemsOf(const TStringList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i) items.push_back(bytes(list.get(i)));
    return items;
}

// --- reading -------------------------------------------------------------------------------

TEST(TByteBufferLines, ReadLineDropsOneCarriageReturnAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // The content with a zero byte passes its length of 5 explicitly, because a std::string built
    // from a plain literal would stop at that byte.
    const std::vector<Case> cases = {
        {"CR LF lines, CR at the very end", "ab\r\ncd\r", {"ab", "cd"}},
        {"only the last CR is dropped", "\r\r\n", {"\r"}},
        {"lone line feed", "\n", {""}},
        {"line feeds in a row", "a\n\nb", {"a", "", "b"}},
        {"zero bytes are ordinary", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
        {"no line feed", "abc", {"abc"}},
        {"CR in the middle stays", "a\rb\n", {"a\rb"}},
    };
    for (const Case& c : cases) {
        TByteBuffer buffer = bufferOf<TByteBuffer>(c.content);
        for (const std::string& expected : c.lines) EXPECT_EQ(bytes(buffer.readLine()), expected) << c.name;
        EXPECT_EQ(buffer.position, buffer.size) << c.name;
        // At the end readLine gives an empty string and leaves the cursor alone. An empty line
        // gives the same result, so only comparing position with size tells the two apart.
        EXPECT_TRUE(buffer.readLine().isEmpty()) << c.name;
        EXPECT_EQ(buffer.position, buffer.size) << c.name;
    }
}

TEST(TByteBufferLines, ReadAllLinesNeverAddsATrailingEmptyLine) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // An empty line that reaches the end of the buffer is not listed. "\n" therefore gives no
    // items and "\n\n" gives one, while the empty line inside "a\n\nb" is kept because more
    // content follows it.
    const std::vector<Case> cases = {
        {"empty line kept in the middle", "a\n\nb", {"a", "", "b"}},
        {"final line feed adds nothing", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"empty", "", {}},
        {"one line feed", "\n", {}},
        {"two line feeds", "\n\n", {""}},
        {"no final line feed", "x", {"x"}},
    };
    for (const Case& c : cases) {
        TByteBuffer buffer = bufferOf<TByteBuffer>(c.content);
        // The caller owns the returned list, hence the unique_ptr.
        std::unique_ptr<TStringList> lines(buffer.readAllLines());
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(itemsOf(*lines), c.lines) << c.name;
    }
}

TEST(TByteBufferLines, ReadAllLinesFromTheCursorOn) {
    TByteBuffer buffer = bufferOf<TByteBuffer>("skip\nkeep\n");
    // Moves the cursor past "skip" and its line feed, to 5, which is where readAllLines then
    // starts.
    buffer.readLine();
    std::unique_ptr<TStringList> lines(buffer.readAllLines());
    EXPECT_EQ(itemsOf(*lines), (std::vector<std::string>{"keep"}));
}

TEST(TByteBufferRead, CopiesWhatIsLeftAndClampsTheCursor) {
    TByteBuffer buffer = bufferOf<TByteBuffer>("123456");
    char dst[16] = {};
    EXPECT_EQ(buffer.read(dst, 2), 2);
    EXPECT_EQ(std::string(dst, 2), "12");
    // Four of the six bytes are left, so a request for ten copies four and returns that count. At
    // the end, or for a negative count, the result is 0.
    EXPECT_EQ(buffer.read(dst, 10), 4);
    EXPECT_EQ(std::string(dst, 4), "3456");
    EXPECT_EQ(buffer.read(dst, 10), 0);
    EXPECT_EQ(buffer.read(dst, -1), 0);

    buffer.position = 1000;  // past the end: clamped to the size
    // Assigning position checks nothing; read itself brings the cursor back into range, even when
    // it then has no bytes to copy.
    EXPECT_EQ(buffer.read(dst, 1), 0);
    EXPECT_EQ(buffer.position, 6);
    buffer.position = -5;  // before the start: clamped to 0
    EXPECT_EQ(buffer.read(dst, 1), 1);
    EXPECT_EQ(dst[0], '1');

    TByteBuffer empty;
    EXPECT_EQ(empty.read(dst, 4), 0);
    EXPECT_TRUE(empty.readLine().isEmpty());
}

TEST(TByteBufferRead, SizeCopyAndClear) {
    TByteBuffer buffer = bufferOf<TByteBuffer>("ab");
    buffer.position = 1;
    // Growing fills the new bytes with zeros, shrinking keeps the front bytes, and a negative size
    // counts as 0.
    buffer.setSize(4);
    EXPECT_EQ(bytes(buffer.data), std::string("ab\0\0", 4));
    EXPECT_EQ(buffer.size, 4);
    EXPECT_EQ(buffer.position, 0);
    buffer.setSize(1);
    EXPECT_EQ(bytes(buffer.data), "a");
    buffer.setSize(-3);
    EXPECT_EQ(buffer.size, 0);
    EXPECT_TRUE(buffer.data.isEmpty());

    TByteBuffer source = bufferOf<TByteBuffer>("shared");
    source.position = 3;
    TByteBuffer target = bufferOf<TByteBuffer>("other");
    target.position = 2;
    // Copying shares the string's storage instead of duplicating the bytes. The target's cursor
    // goes to 0 and does not take over the source's 3.
    source.copyTo(target);
    EXPECT_TRUE(target.data.sharesBufferWith(source.data));
    EXPECT_EQ(target.size, 6);
    EXPECT_EQ(target.position, 0);

    // Clearing one buffer must not touch the storage the other still uses, so the source keeps its
    // text.
    target.clear();
    EXPECT_EQ(target.size, 0);
    EXPECT_EQ(target.position, 0);
    EXPECT_TRUE(target.data.isEmpty());
    EXPECT_EQ(bytes(source.data), "shared");
}

// --- loading -------------------------------------------------------------------------------

TEST(TByteBufferLoad, WholeFilesAndMissingOnes) {
    TempDir dir;
    std::string content;
    // The pattern repeats every 251 bytes, which matches no power-of-two block size, so a block
    // read twice or skipped would change the content.
    for (int i = 0; i < 70000; ++i) content += static_cast<char>(i % 251);
    dir.write("data.bin", content);
    dir.write("empty.txt", "");
    ::mkdir(dir.file("folder").c_str(), 0775);

    LogCapture log;
    // Starts with old content and a moved cursor, to show that loading replaces the one and
    // rewinds the other.
    TByteBuffer buffer = bufferOf<TByteBuffer>("stale");
    buffer.position = 3;
    EXPECT_TRUE(buffer.loadFromFile(dir.file("data.bin").c_str()));
    EXPECT_EQ(bytes(buffer.data), content);
    EXPECT_EQ(buffer.size, 70000);
    EXPECT_EQ(buffer.position, 0);

    // A missing file, an empty file and a folder all load as an empty buffer, return true and log
    // nothing. The return value alone cannot tell a caller that the file was absent.
    for (const char* name : {"missing.bin", "empty.txt", "folder"}) {
        buffer = bufferOf<TByteBuffer>("stale");
        EXPECT_TRUE(buffer.loadFromFile(dir.file(name).c_str())) << name;
        EXPECT_EQ(buffer.size, 0) << name;
        EXPECT_TRUE(buffer.data.isEmpty()) << name;
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST(TByteBufferLoad, PartsOfAFile) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>('A' + i % 26);
    std::string path = dir.write("hundred.bin", content);

    struct Case {
        const char* name;
        int offset, length;
        std::string expected;
    };
    // The part is cut to what the file holds: offset 90 with length 20 gives the last 10 bytes.
    // With offset 50 and length INT_MAX the sum would overflow an int. Offsets or lengths out of
    // range give an empty buffer and still return true.
    const std::vector<Case> cases = {
        {"inside", 10, 5, content.substr(10, 5)},
        {"cut at the end", 90, 20, content.substr(90)},
        {"whole file", 0, 100, content},
        {"huge length", 50, INT_MAX, content.substr(50)},
        {"offset at the end", 100, 5, ""},
        {"offset past the end", 500, 5, ""},
        {"negative offset", -1, 5, ""},
        {"negative length", 0, -5, ""},
        {"zero length", 3, 0, ""},
    };
    for (const Case& c : cases) {
        TByteBuffer buffer = bufferOf<TByteBuffer>("stale");
        EXPECT_TRUE(buffer.loadFromFilePart(path.c_str(), c.offset, c.length)) << c.name;
        EXPECT_EQ(bytes(buffer.data), c.expected) << c.name;
        EXPECT_EQ(buffer.size, static_cast<int>(c.expected.size())) << c.name;
        EXPECT_EQ(buffer.position, 0) << c.name;
    }
}

// --- saving ----------------------------------------------------------------------------------

TEST(TByteBufferSave, ModesReplaceAppendAndOverwrite) {
    TempDir dir;
    std::string path = dir.file("out.txt");
    // The two contents differ in length (13 and 3 bytes), so a save that left the old tail in
    // place would show up when the shorter one follows the longer.
    TByteBuffer longer = bufferOf<TByteBuffer>("first version");
    TByteBuffer shorter = bufferOf<TByteBuffer>("2nd");
    TByteBuffer empty;
    LogCapture log;

    // The last argument picks the mode: 0 replaces the file, 1 appends to it, 2 overwrites it in
    // place.
    EXPECT_TRUE(shorter.saveToFile(path.c_str(), 1));  // append to a missing file creates it
    EXPECT_EQ(dir.read("out.txt"), "2nd");
    EXPECT_TRUE(longer.saveToFile(path.c_str(), 1));
    EXPECT_EQ(dir.read("out.txt"), "2ndfirst version");
    EXPECT_TRUE(shorter.saveToFile(path.c_str(), 0));
    EXPECT_EQ(dir.read("out.txt"), "2nd");
    EXPECT_TRUE(longer.saveToFile(path.c_str(), 0));
    EXPECT_EQ(dir.read("out.txt"), "first version");
    EXPECT_TRUE(shorter.saveToFile(path.c_str(), 2));  // overwrite truncates
    EXPECT_EQ(dir.read("out.txt"), "2nd");

    EXPECT_TRUE(empty.saveToFile(path.c_str(), 1));  // nothing to append
    EXPECT_EQ(dir.read("out.txt"), "2nd");
    EXPECT_TRUE(empty.saveToFile(path.c_str(), 0));  // replacing with nothing deletes
    EXPECT_FALSE(dir.exists("out.txt"));
    // Deleting what is already gone counts as success too.
    EXPECT_TRUE(empty.saveToFile(path.c_str(), 0));
    EXPECT_FALSE(dir.exists("out.txt"));

    // An empty path fails without a log line.
    EXPECT_FALSE(longer.saveToFile("", 0));
    EXPECT_TRUE(log.texts().empty());

    // Replacing leaves no temporary file beside the target.
    std::unique_ptr<TStringList> names(listFolder(dir.path().c_str(), "*", true, true));
    // The target was deleted above, so an empty listing means that nothing else stayed behind.
    EXPECT_EQ(names->count(), 0);
}

TEST(TByteBufferSave, BinaryBytesRoundTrip) {
    TempDir dir;
    std::string all;
    // Covers every byte value, among them zero, CR and LF, which a text-mode or zero-terminated
    // path would alter or cut.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    TByteBuffer out = bufferOf<TByteBuffer>(all + all);
    EXPECT_TRUE(out.saveToFile(dir.file("all.bin").c_str(), 0));
    TByteBuffer in;
    EXPECT_TRUE(in.loadFromFile(dir.file("all.bin").c_str()));
    EXPECT_EQ(bytes(in.data), all + all);
}

TEST(TByteBufferSave, FailuresReturnFalseAndLogOnceExceptForLogFiles) {
    TempDir dir;
    ::mkdir(dir.file("folder.txt").c_str(), 0775);
    // The file inside makes the folder non-empty; the check at the end shows that the failed saves
    // left it alone.
    dir.write("folder.txt/inside", "x");
    TByteBuffer buffer = bufferOf<TByteBuffer>("data");

    struct Case {
        const char* name;
        std::string path;
        int mode;
        std::vector<std::string> log;
    };
    // The path ending in .LOG fails like the others but logs nothing. /dev/full can be opened and
    // then refuses the data, so its message is about writing and not about opening.
    const std::vector<Case> cases = {
        {"missing folder",
         dir.file("no/such.txt"),
         0,
         {"Couldn't open " + dir.file("no/such.txt") + " for writing!"}},
        {"missing folder, append",
         dir.file("no/such.txt"),
         1,
         {"Couldn't open " + dir.file("no/such.txt") + " for writing!"}},
        {"missing folder, log file", dir.file("no/game.LOG"), 0, {}},
        {"target is a folder",
         dir.file("folder.txt"),
         0,
         {"Couldn't open " + dir.file("folder.txt") + " for writing!"}},
        {"target is a folder, overwrite",
         dir.file("folder.txt"),
         2,
         {"Couldn't open " + dir.file("folder.txt") + " for writing!"}},
        {"device that is full, overwrite", "/dev/full", 2, {"Couldn't write /dev/full!"}},
        {"device that is full, append", "/dev/full", 1, {"Couldn't write /dev/full!"}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the lines of earlier cases out of the counts.
        LogCapture log;
        EXPECT_FALSE(buffer.saveToFile(c.path.c_str(), c.mode)) << c.name;
        EXPECT_EQ(log.texts("files"), c.log) << c.name;
        // Counts the lines of all logs, so a message sent to any log other than "files" fails
        // here.
        EXPECT_EQ(log.texts().size(), c.log.size()) << c.name;
        for (const testing_support::CapturedLine& line : log.lines()) {
            EXPECT_EQ(line.red, 0.5) << c.name;
            EXPECT_EQ(line.green, 0.0) << c.name;
            EXPECT_EQ(line.blue, 0.0) << c.name;
        }
    }
    EXPECT_EQ(dir.read("folder.txt/inside"), "x");
    // A failed save does not create the missing parent folder.
    EXPECT_FALSE(dir.exists("no"));
}

// --- bits --------------------------------------------------------------------------------------

TEST(TBitBufferRead, ValuesTakeTheHighBitsFirst) {
    TBitBuffer buffer = bufferOf<TBitBuffer>("\xA5\x3C");  // 1010 0101, 0011 1100
    EXPECT_EQ(buffer.readBitsValue(4), 0xA);
    EXPECT_EQ(buffer.readBitsValue(4), 0x5);
    EXPECT_EQ(buffer.position, 1);
    EXPECT_EQ(buffer.bitPosition, 0);

    // Resetting position is enough here, because bitPosition is already 0.
    buffer.position = 0;
    EXPECT_EQ(buffer.readBitsValue(3), 0x5);   // 101
    // The value runs across the byte border: 00101 followed by 00111 is 0010100111, or 128 + 32 +
    // 7 = 167. Three plus ten bits read leave the cursor at byte 1, bit 5.
    EXPECT_EQ(buffer.readBitsValue(10), 167);  // 00101 then 00111
    EXPECT_EQ(buffer.position, 1);
    EXPECT_EQ(buffer.bitPosition, 5);
    buffer.alignToByte();
    EXPECT_EQ(buffer.position, 2);
    EXPECT_EQ(buffer.bitPosition, 0);
    buffer.alignToByte();  // already aligned: stays
    EXPECT_EQ(buffer.position, 2);

    TBitBuffer full = bufferOf<TBitBuffer>("\xFF\xFF\xFF\xFF\x80");
    // Thirty-two bits fill the whole value including the sign bit, so it is compared as unsigned.
    // The next read gets the top bit of 0x80.
    EXPECT_EQ(static_cast<uint32_t>(full.readBitsValue(32)), 0xFFFFFFFFu);
    EXPECT_EQ(full.readBitsValue(1), 1);
}

TEST(TBitBufferRead, BytesTakeTheLowBitsFirst) {
    uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    TBitBuffer buffer = bufferOf<TBitBuffer>("\xA5\x3C\x0F");
    // Unlike readBitsValue, this takes the low bits of a source byte first, so A5 gives 5. The
    // whole destination byte is written: the upper half of the old 0xEE becomes zero.
    buffer.readBits(dst, 4);
    EXPECT_EQ(dst[0], 0x5);
    EXPECT_EQ(buffer.bitPosition, 4);

    buffer.readBits(dst, 8);  // high nibble of A5, then low nibble of 3C above it
    EXPECT_EQ(dst[0], 0xCA);
    EXPECT_EQ(buffer.position, 1);
    EXPECT_EQ(buffer.bitPosition, 4);

    buffer.readBits(dst, 7);  // 0x3 from 3C, then three bits of 0F (111): 0111 0011 masked to 7 bits
    EXPECT_EQ(dst[0], 0x73);
    EXPECT_EQ(buffer.position, 2);
    EXPECT_EQ(buffer.bitPosition, 3);

    buffer.position = 0;
    buffer.bitPosition = 0;
    // Twelve bits fill one byte with A5 and put the low nibble of 3C into the next, whose upper
    // bits are zero.
    buffer.readBits(dst, 12);
    EXPECT_EQ(dst[0], 0xA5);
    EXPECT_EQ(dst[1], 0xC);
}

TEST(TBitBufferRead, PastTheEndMovesToTheEndAndReadsNothing) {
    struct Case {
        const char* name;
        int startBit;
        int bitCount;
    };
    // The buffer holds 16 bits. Starting at bit 3, a read of 14 would end at bit 17, one too far.
    // Such a read is refused as a whole instead of returning the bits that are left.
    const std::vector<Case> cases = {
        {"one bit too many", 0, 17},
        {"from inside a byte", 3, 14},
        {"huge count", 0, INT_MAX},
    };
    for (const Case& c : cases) {
        TBitBuffer buffer = bufferOf<TBitBuffer>("\x12\x34");
        buffer.bitPosition = c.startBit;
        EXPECT_EQ(buffer.readBitsValue(c.bitCount), 0) << c.name;
        EXPECT_EQ(buffer.position, 2) << c.name;

        uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // The refused read above moved the cursor to the end, so both of its parts are set again
        // before the second kind of read.
        buffer.position = 0;
        buffer.bitPosition = c.startBit;
        buffer.readBits(dst, c.bitCount);
        EXPECT_EQ(buffer.position, 2) << c.name;
        // The 0xEE filler is still there, which shows that the refused read wrote nothing to the
        // destination.
        EXPECT_EQ(dst[0], 0xEE) << c.name;
    }

    TBitBuffer buffer = bufferOf<TBitBuffer>("\x12");
    uint8_t dst[1] = {0xEE};
    EXPECT_EQ(buffer.readBitsValue(0), 0);
    // Zero and negative counts return 0 and leave the cursor where it was.
    EXPECT_EQ(buffer.readBitsValue(-4), 0);
    buffer.readBits(dst, 0);
    EXPECT_EQ(buffer.position, 0);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(buffer.readBitsValue(8), 0x12);  // exactly to the end is fine
}

}  // namespace

}  // namespace t_byte_buffer_test
