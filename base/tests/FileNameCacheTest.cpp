/*
 * Checks the text cache that lets the file index be rebuilt without walking the folders: when it
 * is read, how each line becomes an index entry, and when and how it is written back. The fixture
 * points the program at two temporary folders and gives each test an empty index, with caching
 * switched on and no cache file. Tests then write a cache text by hand and load it, or register
 * entries and trigger a save, and compare the index or the file with what is expected. Index,
 * cache switch and pending save time live outside the fixture, so they carry over between tests
 * unless reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "base/tests/ZipTestSupport.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace file_name_cache_test {

namespace {

using testing_support::ControllableClock;
using testing_support::TempDir;

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// The cache text padded with filler lines to exactly `size` bytes.
// The callers leave well over 80 bytes of room.
std::string padded(std::string text, size_t size) {
    while (size - text.size() >= 80) text += "filler/f" + std::to_string(text.size()) + ".txt,1\n";
    size_t room = size - text.size();
    // The last line takes exactly the remaining room: one "p", room - 2 times "x" and a line feed.
    // With room 61 that is 1 + 59 + 1 bytes. It has no comma, which the reader accepts as a name
    // with time 0.
    if (room >= 3) text += "p" + std::string(room - 2, 'x') + "\n";
    return text;
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed is still kept; start then moves past the end and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class FileNameCache : public ::testing::Test {
protected:
    // Declared before the folders, so it is constructed before them and destroyed after them.
    ScopedValue<HostState> platform_{hostState()};

    void SetUp() override {
        // The folders come first because the cache path removed at the end lies in the user
        // folder. The removal comes last because the save before it may itself write a file.
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        clearFileIndex();
        cacheFileNames() = true;
        FileNameCache_Save(true, false);  // no save pending from an earlier test
        removeFile(getFileNameCachePath());
    }
    void TearDown() override {
        cacheFileNames() = false;
        clearFileIndex();
    }
    TString userPath(const std::string& relative) const { return TString(user.file(relative).c_str()); }
    std::string cacheText() const { return user.read("FILENAMECACHE.txt"); }

    TempDir data;
    TempDir user;
    testing_support::LogCapture log;
};

// The name fromcache.png exists only in the cache text and ondisk.png only on disk, so whichever
// is found tells which source filled the index. The limit lies between 1023 and 1024 bytes. The
// second round also shows that a scan drops earlier entries, since ondisk.png was indexed in the
// first.
TEST_F(FileNameCache, ShortCacheMeansAFullScanAndRewriteOtherwiseItIsRead) {
    user.write("ondisk.png", "x");
    setFileModificationTime(userPath("ondisk.png"), 300);
    struct Case {
        size_t size;
        bool read;
    };
    for (const Case& c : {Case{1023, false}, Case{1024, true}}) {
        SCOPED_TRACE(c.size);
        std::string text = padded("fromcache.png,100\n", c.size);
        ASSERT_EQ(text.size(), c.size);
        user.write("FILENAMECACHE.txt", text);
        scanFolderStructure();
        EXPECT_EQ(findFileEntry("fromcache.png", 1) != nullptr, c.read);
        EXPECT_EQ(findFileEntry("ondisk.png", 1) != nullptr, !c.read);
        if (!c.read) {
            // Rewritten from the scan (which found the cache file itself too).
            std::vector<std::string> lines = sortedLines(cacheText());
            // Stops the test before the indexing below could run past the end. Capital F sorts
            // before lower-case o, which fixes the order of the two lines.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].rfind("FILENAMECACHE.txt,", 0), 0u);
            EXPECT_EQ(lines[1], "ondisk.png,300");
        } else {
            EXPECT_EQ(cacheText(), text);
        }
    }
}

TEST_F(FileNameCache, LinesBecomeEntriesInTheUserFolder) {
    struct Case {
        const char* line;
        const char* name;    // nullptr: the line gives no entry
        const char* folder;  // relative to the user folder
        uint32_t time;
    };
    // The last comma splits name from time, so "with,comma.png,12" keeps its first comma. Runs of
    // backslashes count as one separator and a leading one is dropped. The time may be hexadecimal
    // (0x10 gives 16) and becomes 0 when missing or unreadable. A line is refused for an empty
    // name, a ".." folder or a control character, while dots inside a name are fine.
    const std::vector<Case> cases = {
        {"levels\\a.nw,100", "a.nw", "levels/", 100}, {"\\x.png,5", "x.png", "", 5},
        {"nocomma.png", "nocomma.png", "", 0},        {"a\\\\b.png,7", "b.png", "a/", 7},
        {"c\\\\\\d\\\\e.png,8", "e.png", "c/d/", 8},  {"f/g.png,9", "g.png", "f/", 9},
        {"crlf.png,11\r", "crlf.png", "", 11},        {"with,comma.png,12", "with,comma.png", "", 12},
        {"hex.png,0x10", "hex.png", "", 16},          {"bad.png,abc", "bad.png", "", 0},
        {"folder\\,13", nullptr, nullptr, 0},         {"..\\..\\etc\\passwd,14", nullptr, nullptr, 0},
        {"up\\..\\esc.png,15", nullptr, nullptr, 0},  {"ctl\x01.png,16", nullptr, nullptr, 0},
        {"ok..name.png,17", "ok..name.png", "", 17},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    // The padding ends in a line feed, so the text appended next forms a line of its own.
    text = padded(text, 2000);
    text += "lastline.png,99";  // no line feed: not read
    user.write("FILENAMECACHE.txt", text);
    ASSERT_TRUE(loadFileNameCache());

    for (const Case& c : cases) {
        if (!c.name) continue;
        TResourceObjectSimple* pending = findPendingEntry(c.name);
        ASSERT_NE(pending, nullptr) << c.line;
        EXPECT_EQ(str(pending->folder), user.path() + c.folder) << c.line;
        EXPECT_EQ(pending->modTime, c.time) << c.line;
        // A cache line carries no size, so the entry reports 0.
        EXPECT_EQ(pending->size, 0) << c.line;
    }
    for (const char* refused : {"passwd", "esc.png", "ctl\x01.png", "lastline.png"}) {
        EXPECT_EQ(findPendingEntry(refused), nullptr) << refused;
        EXPECT_EQ(findFileEntry(refused, 1), nullptr) << refused;
    }
    // Entries of one folder share one folder text.
    TResourceObjectSimple* x = findPendingEntry("x.png");
    TResourceObjectSimple* nocomma = findPendingEntry("nocomma.png");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(nocomma, nullptr);
    EXPECT_TRUE(x->folder.sharesBufferWith(nocomma->folder));
}

// The archive's time comes from the cache line (50), but its members come from the zip on disk, as
// the cache text never names member.png. The plain file does not exist on disk and still becomes a
// pending entry.
TEST_F(FileNameCache, ArchivesInTheCacheAreListedAgainFromTheirDirectories) {
    ASSERT_TRUE(index_test::writeZip(user.file("packs/p.zip"), {{"member.png", "m"}}));
    user.write("FILENAMECACHE.txt", padded("packs\\p.zip,50\nplain.txt,60\n", 1500));
    ASSERT_TRUE(loadFileNameCache());
    TResourceObject* archive = findFileEntry("p.zip", 1);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->modTime, 50u);
    EXPECT_EQ(archive->memberCount(), 1);
    EXPECT_NE(findFileEntry("member.png", 1), nullptr);
    EXPECT_NE(findPendingEntry("plain.txt"), nullptr);
}

TEST_F(FileNameCache, SavesAreCoalescedToOneFiveSecondsAfterTheLastChange) {
    ControllableClock clock(1000);
    registerFile(nullptr, userPath("a/"), "one.txt", 0, 1, false);
    scheduleFileNameCacheSave();
    clock.advance(3);
    scheduleFileNameCacheSave();
    // The first request at 1000 would be due at 1005; the second at 1003 moves the one save to
    // 1008. The checks below run at 1007.9, just too early, and at 1008.1.
    EXPECT_EQ(getFileNameCacheSaveTime(), 1008.0);

    clock.advance(4.9);
    FileNameCache_Save(false, false);
    EXPECT_FALSE(user.exists("FILENAMECACHE.txt"));
    clock.advance(0.2);
    FileNameCache_Save(false, false);
    EXPECT_EQ(cacheText(), "a\\one.txt,1\n");
    EXPECT_EQ(getFileNameCacheSaveTime(), 0.0);

    // With the file gone, any further write would show up as a new file.
    removeFile(getFileNameCachePath());
    clock.advance(10);
    FileNameCache_Save(false, false);
    FileNameCache_Save(false, true);  // nothing pending: nothing written
    EXPECT_FALSE(user.exists("FILENAMECACHE.txt"));

    scheduleFileNameCacheSave();
    FileNameCache_Save(false, true);  // pending and not yet due: written anyway
    EXPECT_TRUE(user.exists("FILENAMECACHE.txt"));
}

TEST_F(FileNameCache, NothingIsWrittenWhenOffOrForTheInstaller) {
    registerFile(nullptr, userPath(""), "one.txt", 0, 1, false);
    struct Case {
        const char* name;
        bool enabled;
        bool setup;
    };
    for (const Case& c : {Case{"off", false, false}, Case{"installer", true, true}}) {
        cacheFileNames() = c.enabled;
        struct Setup : ProgramKind {
            bool setupProgram() override { return true; }
        } setup;
        // Declared after the object it refers to, so it is destroyed first and never outlives it.
        // It stays empty in the "off" case, leaving the program kind alone there.
        std::optional<ScopedSeam<ProgramKind>> kind;
        if (c.setup) kind.emplace(setup);
        scheduleFileNameCacheSave();
        FileNameCache_Save(true, true);
        EXPECT_FALSE(user.exists("FILENAMECACHE.txt")) << c.name;
    }
}

// The name x.png occurs in two folders and inside the zip. Both folder copies must be listed, the
// member must not, and neither must shipped.png from the data folder.
TEST_F(FileNameCache, WriterListsUserFolderFilesWithoutArchiveMembersThenPendingEntries) {
    for (const char* path : {"a/x.png", "b/x.png", "zips/z.zip"}) user.write(path, "");
    ASSERT_TRUE(index_test::writeZip(user.file("zips/z.zip"), {{"x.png", "m"}, {"inner.png", "i"}}));
    // The last argument decides the kind of entry: true registers a full one, false a pending one.
    registerFile(nullptr, userPath("a/"), "x.png", 0, 20, true);
    registerFile(nullptr, userPath("b/"), "x.png", 0, 10, true);
    registerFile(nullptr, userPath("zips/"), "z.zip", 0, 30, true);
    registerFile(nullptr, TString(data.path().c_str()), "shipped.png", 0, 40, true);
    registerFile(nullptr, userPath("p/"), "pending.txt", 0, 50, false);
    ASSERT_NE(findPendingEntry("pending.txt"), nullptr);

    FileNameCache_Save(true, false);
    std::string text = cacheText();
    EXPECT_EQ(sortedLines(text), (std::vector<std::string>{"a\\x.png,20", "b\\x.png,10", "p\\pending.txt,50",
                                                           "zips\\z.zip,30"}));
    // Pending entries come after every full entry.
    EXPECT_EQ(text.rfind("p\\pending.txt,50\n"), text.size() - std::string("p\\pending.txt,50\n").size());
}

TEST_F(FileNameCache, WrittenCacheReadsBackIntoTheSameIndex) {
    for (const char* path : {"levels/a.nw", "levels/deep/b.nw", "c.png", "a b/d.txt"}) user.write(path, "x");
    setFileModificationTime(userPath("levels/a.nw"), 12345);
    scanFolderStructure();  // no cache yet: the scan walks the folder and writes one
    std::string written = cacheText();
    ASSERT_FALSE(written.empty());
    // The few lines written are far below 1024 bytes, and a cache that short would cause another
    // folder walk instead of being read.
    user.write("FILENAMECACHE.txt", padded(written, 1024));
    scanFolderStructure();
    for (const char* name : {"a.nw", "b.nw", "c.png", "d.txt"})
        EXPECT_NE(findPendingEntry(name), nullptr) << name;
    EXPECT_EQ(findPendingEntry("a.nw")->modTime, 12345u);
    EXPECT_EQ(str(findPendingEntry("d.txt")->folder), user.path() + "a b/");
    EXPECT_EQ(str(findPendingEntry("b.nw")->folder), user.path() + "levels/deep/");
}

TEST_F(FileNameCache, EnablingDeletesAnOldCacheAndDisablingWritesALastOne) {
    user.write("FILENAMECACHE.txt", "old");
    cacheFileNames() = false;
    setFileNameCacheEnabled(true);
    EXPECT_FALSE(user.exists("FILENAMECACHE.txt"));
    // Set directly, so the second half starts from the enabled state whatever the call above left
    // behind.
    cacheFileNames() = true;

    registerFile(nullptr, userPath(""), "kept.txt", 0, 3, false);
    setFileNameCacheEnabled(false);
    EXPECT_EQ(cacheText(), "kept.txt,3\n");
}

// Cache lines use backslashes while index folders use slashes, so saving and loading need opposite
// conversions.
TEST_F(FileNameCache, SeparatorsAreTurnedBothWays) {
    EXPECT_EQ(toBackslashSeparators("a/b/c.png"), "a\\b\\c.png");
    EXPECT_EQ(toSlashSeparators("a\\b\\c.png"), "a/b/c.png");
    EXPECT_EQ(toBackslashSeparators(""), "");
    EXPECT_EQ(toSlashSeparators("plain"), "plain");
}

}  // namespace

}  // namespace file_name_cache_test
