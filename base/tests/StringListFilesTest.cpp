/*
 * Checks how TStringList turns text into items and items back into files. One table of
 * line-splitting cases runs through loadText and loadFromFile, while loadLines gets its own sample
 * that starts in the middle of a buffer. The fixture gives each file test its own temporary folder
 * and log capture, so a test can check the bytes on disk, the returned result and whether anything
 * was logged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace string_list_files_test {

namespace {

using testing_support::bytes;
using testing_support::itemsOf;
using testing_support::listOf;
using testing_support::str;

using Items = std::vector<std::string>;

struct LineCase {
    const char* name;
    std::string bytes;
    Items expected;
};

// Line splitting is shared by texts, buffers and files; the same table drives all three.
const std::vector<LineCase>& lineCases() {
    // A line feed ends a line, one CR before it is dropped, and then the last line goes if it is
    // empty: "\n\n" makes two empty lines and keeps one, "\n" makes one and keeps none. The row
    // with a zero byte gives its length, 6, because a plain literal would stop at the zero.
    static const std::vector<LineCase> cases = {
        {"CR LF endings", "a\r\nb\r\n", {"a", "b"}},
        {"empty line kept", "a\n\nb\n", {"a", "", "b"}},
        {"final empty line dropped", "a\n\n", {"a"}},
        // The last line counts even when it is one byte after an empty line.
        {"one-byte last line after an empty line", "a\n\nb", {"a", "", "b"}},
        {"leading empty line", "\nb", {"", "b"}},
        {"no final line feed", "one\ntwo", {"one", "two"}},
        {"lone line feed", "\n", {}},
        {"two line feeds", "\n\n", {""}},
        {"only one CR dropped", "x\r\r\ny", {"x\r", "y"}},
        {"CR without LF at the end", "a\r", {"a"}},
        {"CR LF only", "\r\n", {}},
        {"zero and high bytes kept", std::string("a\0b\n\xFF\xA7", 6), {std::string("a\0b", 3), "\xFF\xA7"}},
        {"empty", "", {}},
    };
    return cases;
}

TEST(StringListFilesLines, LoadTextSplitsLines) {
    for (const LineCase& c : lineCases()) {
        // The old item shows that loading replaces the contents; without it, the rows expecting no
        // items would pass even if nothing happened.
        TStringList list = listOf({"stale"});
        list.loadText(str(c.bytes));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }
}

TEST(StringListFilesLines, LoadLinesReadsFromTheBufferPosition) {
    TByteBuffer buffer;
    buffer.data = "skip\nx\n\ny";
    buffer.size = buffer.data.length();
    // Offset 5 is just past "skip\n", so the four bytes "x\n\ny" are read and the position ends at
    // 9, the size.
    buffer.position = 5;
    TStringList list;
    list.loadLines(&buffer);
    EXPECT_EQ(itemsOf(list), (Items{"x", "", "y"}));
    EXPECT_EQ(buffer.position, buffer.size);

    // The list still holds three items here, so a count of zero means an exhausted buffer clears
    // it.
    list.loadLines(&buffer);  // nothing left to read
    EXPECT_EQ(list.count(), 0);

    list = listOf({"stale"});
    list.loadLines(nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(StringListFilesLines, LinesToTokenText) {
    // The item with a blank is quoted and the empty one becomes a pair of quotes, so both can be
    // told apart between the commas; "c" and "d" stay bare.
    EXPECT_EQ(bytes(TStringList::linesToTokenText("a b\r\nc\n\nd")), "\"a b\",c,\"\",d");
    EXPECT_EQ(bytes(TStringList::linesToTokenText("")), "");
}

class StringListFilesTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::LogCapture log;

    TString path(const std::string& name) const { return str(dir.file(name)); }
};

TEST_F(StringListFilesTest, LoadFromFileSplitsLines) {
    for (const LineCase& c : lineCases()) {
        dir.write("lines.txt", c.bytes);
        TStringList list = listOf({"stale"});
        list.loadFromFile(path("lines.txt"));
        EXPECT_EQ(itemsOf(list), c.expected) << c.name;
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(StringListFilesTest, MissingFileOrFolderLoadsEmptyAndQuietly) {
    dir.write("sub/inner.txt", "x\n");
    // Writing sub/inner.txt created the folder. POSIX lets a folder be opened for reading and
    // fails only at the read, so it is a different path from a missing name.
    for (const char* name : {"missing.txt", "sub", "sub/"}) {
        TStringList list = listOf({"stale"});
        list.loadFromFile(path(name));
        EXPECT_EQ(list.count(), 0) << name;
    }
    TStringList list = listOf({"stale"});
    list.loadFromFile("");
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(StringListFilesTest, SaveModesReplaceAppendOrOverwrite) {
    struct Case {
        const char* name;
        bool existing;
        Items items;
        int mode;
        std::string expected;
    };
    const std::string old = "old line one\nold line two\n";
    // Mode 0 replaces and 1 appends; 2, 5 and -1 all overwrite. The new text is shorter than the
    // 26 old bytes, so a missing truncation would leave a visible tail.
    const std::vector<Case> cases = {
        {"replace", true, {"x", "y"}, 0, "x\ny\n"},
        {"replace with nothing leaves an empty file", true, {}, 0, ""},
        {"replace a missing file", false, {"x"}, 0, "x\n"},
        {"append", true, {"x", ""}, 1, old + "x\n\n"},
        {"append to a missing file creates it", false, {"x"}, 1, "x\n"},
        {"append nothing", true, {}, 1, old},
        {"overwrite truncates", true, {"x"}, 2, "x\n"},
        {"overwrite with nothing", true, {}, 5, ""},
        {"overwrite a missing file", false, {"a b", "c"}, -1, "a b\nc\n"},
    };
    for (const Case& c : cases) {
        // The address difference is the row's index, which works only because the loop takes
        // references. A separate file per row keeps the "missing file" rows truly missing.
        const std::string name = std::string("save-") + std::to_string(&c - cases.data()) + ".txt";
        if (c.existing) dir.write(name, old);
        EXPECT_TRUE(listOf(c.items).saveToFile(path(name), c.mode)) << c.name;
        EXPECT_TRUE(dir.exists(name)) << c.name;
        EXPECT_EQ(dir.read(name), c.expected) << c.name;
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(StringListFilesTest, SavedBytesAreExactAndLoadBack) {
    // The list ends in a non-empty item on purpose: a final empty one is saved as a bare line feed
    // and dropped again on loading, so it would not come back.
    const Items items = {"plain", "", std::string("zero\0byte", 9), "\xE9\xA7\xFF", "tab\there", "last"};
    TStringList list = listOf(items);
    ASSERT_TRUE(list.saveToFile(path("exact.txt"), 0));
    std::string expected;
    for (const std::string& item : items) expected += item + "\n";
    EXPECT_EQ(dir.read("exact.txt"), expected);
    // textSize counts one line feed per item: 29 bytes of text plus 6 gives 35.
    EXPECT_EQ(static_cast<int>(expected.size()), list.textSize());

    TStringList back;
    back.loadFromFile(path("exact.txt"));
    EXPECT_EQ(itemsOf(back), items);
}

TEST_F(StringListFilesTest, FailedSaveReportsFalseAndLogsExceptForLogFiles) {
    TStringList list = listOf({"a"});
    const TString bad = path("no-such-folder/out.txt");
    EXPECT_FALSE(list.saveToFile(bad, 0));
    EXPECT_FALSE(list.saveToFile(bad, 1));
    const std::vector<testing_support::CapturedLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    const testing_support::CapturedLine& line = lines[0];
    EXPECT_EQ(line.text, "Couldn't open " + bytes(bad) + " for writing!");
    EXPECT_EQ(line.category, "files");
    EXPECT_EQ(line.red, 0.5);
    EXPECT_EQ(line.green, 0.0);
    EXPECT_EQ(line.blue, 0.0);
    EXPECT_EQ(list.count(), 1);

    log.clear();
    // The suffix is matched without regard to case. The save still returns false, so the caller
    // learns of the failure although no line is logged.
    EXPECT_FALSE(list.saveToFile(path("no-such-folder/run.LOG"), 0));
    EXPECT_FALSE(TStringList().saveToFile(path("no-such-folder/run.log"), 2));
    EXPECT_TRUE(log.texts().empty());

    // An empty name also fails without a log line, though it has no log suffix.
    EXPECT_FALSE(list.saveToFile("", 0));
    EXPECT_TRUE(log.texts().empty());
}

}  // namespace

}  // namespace string_list_files_test
