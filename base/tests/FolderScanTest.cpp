/*
 * Builds real folder trees, symbolic links and zip archives in temporary folders, runs
 * scanFolderStructure over them and checks which entries the file index ends up with. The data and
 * user folders are global settings, so the fixture points them at fresh folders and clears the
 * index before and after a case. The later cases look inside archives, whose members get entries
 * of their own that are linked to the archive's entry. Names are looked up without their folders,
 * so files that share a name become alternatives of one entry.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "base/tests/ZipTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace index_test {

// Writes a zip with the given members and reports success. After a failed step the remaining
// members are skipped through ok, but the archive is still closed. Errors in creating the parent
// folders are ignored here, because opening the file then fails and returns false.
bool writeZip(const std::string& path, const std::vector<ZipMember>& members) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipMember& member : members) {
        zip_fileinfo info{};
        info.dosDate = member.dosDateTime;
        // Method 0 stores the bytes as they are. Otherwise level 1 is used, the fastest
        // compression, which suits the large members some cases write.
        int method = member.stored ? 0 : Z_DEFLATED;
        int level = member.stored ? 0 : 1;
        // The last argument asks for the zip64 format and is needed only for members above 4 GB,
        // whose size does not fit into 32 bits.
        ok = ok && zipOpenNewFileInZip64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         method, level, member.data.size() > 0xFFFFFFFFull ? 1 : 0) == ZIP_OK;
        if (ok && !member.data.empty()) {
            ok = zipWriteInFileInZip(zip, member.data.data(), static_cast<unsigned>(member.data.size())) ==
                 ZIP_OK;
        }
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The close comes first in the condition so that it runs even when ok is already false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace index_test

namespace {

using index_test::ZipMember;
using testing_support::TempDir;

TResourceObject* entryOf(const char* name) {
    return findFileEntry(name, 1);
}

// Everything the index holds under a name: full entries and pending ones.
int entriesNamed(const TString& name) {
    // A name may be held in the pending index, in the full one or in both, so the two are added
    // up. A pending entry next to a full one with two alternatives counts as 4, which lets a case
    // expecting 1 catch duplicates.
    int count = findPendingEntry(name) ? 1 : 0;
    if (auto* entry = static_cast<TResourceObject*>(fileIndex().findNoCase(name)))
        count += 1 + entry->alternativeCount();
    return count;
}

class FolderScan : public ::testing::Test {
protected:
    ScopedValue<HostState> platform_{hostState()};
    ScopedValue<TString> network_{currentServerName()};

    void SetUp() override {
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        // A global setting reached by reference: it is switched off here and again in TearDown, so
        // a case leaves it off for whatever runs next.
        cacheFileNames() = false;
        clearFileIndex();
    }
    void TearDown() override {
        clearFileIndex();
        cacheFileNames() = false;
    }

    TempDir data;
    TempDir user;
    testing_support::LogCapture log;
};

TEST_F(FolderScan, SkipsSourceIgnoreAndCacheFoldersAtAnyDepthAndCodeFiles) {
    struct Case {
        const char* path;
        bool indexed;
    };
    // Folder names are matched whole and by case: "src" is skipped at any level, but "Src",
    // "CACHE" and "sources" are not. The .code ending is matched in any case, as UPPER.CODE shows,
    // and only as the complete extension. The file names all differ because the check below goes
    // by name alone.
    const std::vector<Case> cases = {
        {"top.png", true},
        {"src/a1.png", false},
        {"ignore/a2.png", false},
        {"cache/a3.png", false},
        {"levels/src/a4.png", false},
        {"levels/deep/ignore/a5.png", false},
        {"levels/deep/cache/a6.png", false},
        {"Src/a7.png", true},
        {"levels/CACHE/a8.png", true},
        {"levels/sources/a9.png", true},
        {"levels/main.code", false},
        {"levels/UPPER.CODE", false},
        {"levels/code.txt", true},
        {"levels/x.codes", true},
    };
    for (const Case& c : cases) data.write(c.path, "x");
    scanFolderStructure();
    for (const Case& c : cases) {
        TString name = getFileName(c.path);
        EXPECT_EQ(entriesNamed(name) == 1, c.indexed) << c.path;
    }
    // The scan's start time is back at -1 once it has ended.
    EXPECT_EQ(getFolderScanStartTime(), -1);
}

TEST_F(FolderScan, ScansTheUserFolderBesideTheDataFolderAndLogsTheSteps) {
    data.write("levels/a.nw", "a");
    user.write("downloads/b.png", "b");
    scanFolderStructure();
    EXPECT_NE(entryOf("a.nw"), nullptr);
    ASSERT_NE(entryOf("b.png"), nullptr);
    EXPECT_EQ(entryOf("b.png")->folder, TString((user.path() + "downloads/").c_str()));
    std::vector<std::string> expected = {"Scanning folder structure of " + data.path() + "...",
                                         "Scanning folder structure of " + user.path() + "...", "Done."};
    EXPECT_EQ(log.texts("files"), expected);
}

TEST_F(FolderScan, UserFolderBelowDataFolderIsScannedOnceUnlessItIsTheCacheFolder) {
    data.write("docs/a.png", "a");
    data.write("cache/b.png", "b");
    struct Case {
        const char* userFolder;
        const char* name;
    };
    // A docs folder is already reached from the data folder, so scanning it again would risk a
    // second entry. The cache folder is skipped on that walk, so as user folder it needs a scan of
    // its own. Both must end with exactly one entry.
    for (const Case& c : {Case{"docs/", "a.png"}, Case{"cache/", "b.png"}}) {
        setDataFolders(TString(data.path().c_str()), TString((data.path() + c.userFolder).c_str()));
        scanFolderStructure();
        EXPECT_EQ(entriesNamed(c.name), 1) << c.userFolder;
    }
}

TEST_F(FolderScan, EmptyDataFolderAbortsWithAMessage) {
    data.write("a.png", "a");
    setDataFolders("", TString(user.path().c_str()));
    scanFolderStructure();
    // The file does exist in the old data folder, so a missing entry shows that nothing was
    // scanned. The log holding just the one message shows that the user folder was not started on
    // either.
    EXPECT_EQ(entryOf("a.png"), nullptr);
    EXPECT_EQ(log.texts("files"),
              std::vector<std::string>{"Base file folder not specified, aborting folder scan."});
}

TEST_F(FolderScan, LinkLoopsAreWalkedOnce) {
    data.write("a/file.png", "x");
    data.write("b/other.png", "y");
    // The first link leads from a back up to the data folder and would make the walk endless; the
    // second gives a another way in through b. Going by link paths, file.png could be met many
    // times, yet it must have one entry.
    ASSERT_EQ(::symlink(data.path().c_str(), data.file("a/up").c_str()), 0);
    ASSERT_EQ(::symlink(data.file("a").c_str(), data.file("b/toa").c_str()), 0);
    scanFolderStructure();
    EXPECT_EQ(entriesNamed("file.png"), 1);
    EXPECT_EQ(entriesNamed("other.png"), 1);
}

// A clock that moves on by a fixed step every time it is read.
class SteppingClock : public ClockSource {
public:
    // Installs itself as the global clock and remembers the one before, which the destructor puts
    // back. Such clocks must therefore end in the reverse order of their creation.
    explicit SteppingClock(double step) : step_(step) { previous_ = setClockSource(this); }
    ~SteppingClock() override { setClockSource(previous_); }
    // Reading moves the time, so a step of 1 makes each reading a second later than the last,
    // without any waiting. A step of 0 stops the clock.
    double absoluteTime() override { return now_ += step_; }
    // Converts the current value to Unix time without moving it on.
    int64_t unixTime() override { return static_cast<int64_t>(now_ + kUnixTimeOf2001); }

private:
    double now_ = 1000;
    double step_;
    ClockSource* previous_;
};

struct BusyCall {
    int flag;
    int indexed;
};
std::vector<BusyCall> busyCalls;
void recordBusy(int flag) {
    // Counts both indexes at the moment of the call, because a scanned file may sit in either one.
    busyCalls.push_back({flag, fileIndex().count() + pendingFileIndex().count()});
}

TEST_F(FolderScan, BusyHookSwitchesOnAtAThousandthEntryTwoSecondsIntoTheScanAndOffAtItsEnd) {
    // Enough files for the count of entries to pass 1000 and 2000, the points at which the hook
    // may be switched on.
    for (int i = 0; i < 2500; ++i) data.write("many/f" + std::to_string(i) + ".txt", "");
    struct RecordingHost : HostProgram {
        void setBusy(int flag) override { recordBusy(flag); }
    } host;
    ScopedSeam<HostProgram> seam(host);
    struct Case {
        const char* name;
        double clockStep;
        bool switchesOn;
    };
    for (const Case& c : {Case{"quick scan", 0.0, false}, Case{"slow scan", 1.0, true}}) {
        SteppingClock clock(c.clockStep);
        busyCalls.clear();
        scanFolderStructure();
        ASSERT_FALSE(busyCalls.empty()) << c.name;
        EXPECT_EQ(busyCalls.back().flag, 0) << c.name;
        int ons = 0;
        // Stops before the last call, which is the switch-off checked above and comes even when
        // the hook was never switched on. With the clock standing still two seconds never pass, so
        // the quick scan must have no earlier calls.
        for (size_t i = 0; i + 1 < busyCalls.size(); ++i) {
            EXPECT_EQ(busyCalls[i].flag, 1) << c.name;
            EXPECT_EQ(busyCalls[i].indexed % 1000, 0) << c.name;
            EXPECT_GT(busyCalls[i].indexed, 0) << c.name;  // not before 2 s had passed
            ++ons;
        }
        EXPECT_EQ(ons > 0, c.switchesOn) << c.name;
    }
}

class FolderScanArchives : public FolderScan {};

TEST_F(FolderScanArchives, ArchiveListsItsMembersWithFolderTimeAndSize) {
    ASSERT_TRUE(index_test::writeZip(data.file("pack.zip"),
                                     {{"images/head1.png", "head one"}, {"top.txt", "t"}, {"images/", ""}}));
    scanFolderStructure();
    TResourceObject* archive = entryOf("pack.zip");
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->memberCount(), 2);  // the folder record gets no entry
    TResourceObject* head = entryOf("head1.png");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->archive, archive);
    // The archive's path serves as a folder, followed by the member's folder inside it. Size and
    // time come from the zip record: 8 is the length of "head one", and the time is the member's
    // own, not that of the archive file.
    EXPECT_EQ(head->folder, TString((data.path() + "pack.zip/images/").c_str()));
    EXPECT_EQ(head->memberIndex, 0);
    EXPECT_EQ(head->size, 8);
    EXPECT_EQ(head->modTime, static_cast<uint32_t>(dosDateTimeToUnix(ZipMember().dosDateTime)));
    EXPECT_EQ(head->sizeModTime, head->modTime);
    EXPECT_EQ(entryOf("top.txt")->folder, TString((data.path() + "pack.zip/").c_str()));
    EXPECT_EQ(entryOf("top.txt")->memberIndex, 1);
    EXPECT_EQ(archive->archiveFolder, "pack");
}

TEST_F(FolderScanArchives, ArchiveFolderComesFromASkinMemberOrTheArchiveTitle) {
    struct Case {
        const char* archive;
        std::vector<ZipMember> members;
        const char* folder;
    };
    // A .uis member names the folder and wins over the archive's title, so Styles.zip becomes
    // "main". Without one the title is used. Either way a leading "~!" and the extension are
    // dropped and the rest is put in lower case: "~!Extra.zip" gives "extra".
    const std::vector<Case> cases = {
        {"Styles.zip", {{"a.png", "a"}, {"skin/Main.uis", "s"}}, "main"},
        {"~!Extra.zip", {{"b.png", "b"}}, "extra"},
        {"~!Skinned.zip", {{"c.png", "c"}, {"~!Deep.uis", "s"}}, "deep"},
        {"Plain.KPAK", {{"d.png", "d"}}, "plain"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(index_test::writeZip(data.file(c.archive), c.members)) << c.archive;
    scanFolderStructure();
    for (const Case& c : cases) {
        TResourceObject* archive = entryOf(c.archive);
        ASSERT_NE(archive, nullptr) << c.archive;
        EXPECT_EQ(archive->archiveFolder, c.folder) << c.archive;
    }
}

TEST_F(FolderScanArchives, OnlyTheFirstTenThousandMembersAreListed) {
    std::vector<ZipMember> members;
    // Empty, stored members keep 12000 records quick to write. The names count up from 0, so m9999
    // is the last one within the limit and m10000 the first beyond it.
    for (int i = 0; i < 12000; ++i)
        members.push_back({"m" + std::to_string(i) + ".txt", "", ZipMember().dosDateTime, true});
    ASSERT_TRUE(index_test::writeZip(data.file("big.zip"), members));
    scanFolderStructure();
    TResourceObject* archive = entryOf("big.zip");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->memberCount(), kMaxArchiveMembers);
    EXPECT_NE(entryOf("m9999.txt"), nullptr);
    EXPECT_EQ(entryOf("m10000.txt"), nullptr);
    EXPECT_EQ(entryOf("m11999.txt"), nullptr);
}

TEST_F(FolderScanArchives, OversizedMemberGetsNoEntryAndLaterMembersAreListed) {
    // Zero bytes compress to almost nothing, so the archive stays small although its members are
    // as large as the limit.
    std::string limit(static_cast<size_t>(kMaxArchiveMemberSize), '\0');
    std::string over(static_cast<size_t>(kMaxArchiveMemberSize) + 1, '\0');
    ASSERT_TRUE(index_test::writeZip(
        data.file("huge.zip"),
        {{"before.bin", "b"}, {"limit.bin", limit}, {"over.bin", over}, {"after.bin", "a"}}));
    scanFolderStructure();
    ASSERT_NE(entryOf("limit.bin"), nullptr);
    EXPECT_EQ(entryOf("limit.bin")->size, kMaxArchiveMemberSize);
    EXPECT_EQ(entryOf("over.bin"), nullptr);
    ASSERT_NE(entryOf("after.bin"), nullptr);
    // The limit itself is still allowed; one byte more is not. The skipped member keeps its place
    // in the numbering, so after.bin has index 3 although only three members are listed. Closing
    // that gap would make the index point at the wrong record.
    EXPECT_EQ(entryOf("after.bin")->memberIndex, 3);
    EXPECT_EQ(entryOf("huge.zip")->memberCount(), 3);
}

TEST_F(FolderScanArchives, IndexingAgainKeepsTheEntryObjectsAndDropsTheArchiveLinkOfVanishedMembers) {
    std::string path = data.file("pack.zip");
    ASSERT_TRUE(index_test::writeZip(path, {{"a.png", "a"}, {"b.png", "b"}}));
    scanFolderStructure();
    TResourceObject* archive = entryOf("pack.zip");
    TResourceObject* a = entryOf("a.png");
    TResourceObject* b = entryOf("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // The archive is replaced behind the index's back: a is gone, b moves from index 1 to 0 and
    // grows from one byte to two, and c is new.
    ASSERT_TRUE(index_test::writeZip(path, {{"b.png", "bb"}, {"c.png", "c"}}));
    // Called directly, without a scan, so the changes checked below come from listing this one
    // archive again.
    indexArchiveMembers(archive);
    EXPECT_EQ(entryOf("b.png"), b);
    EXPECT_EQ(b->memberIndex, 0);
    EXPECT_EQ(b->size, 2);
    EXPECT_EQ(b->archive, archive);
    EXPECT_EQ(entryOf("a.png"), a);  // stays, without its archive
    EXPECT_EQ(a->archive, nullptr);
    ASSERT_NE(entryOf("c.png"), nullptr);
    EXPECT_EQ(archive->memberCount(), 2);
}

TEST_F(FolderScanArchives, DamagedOrMissingArchiveContributesNoMembers) {
    // Starts with the signature of a zip record, so neither the name nor the first bytes give the
    // damage away. The third archive, by contrast, is valid and merely has no members.
    data.write("broken.zip", "PK\x03\x04 this is not a zip");
    data.write("empty.zip", "");
    ASSERT_TRUE(index_test::writeZip(data.file("none.zip"), {}));
    scanFolderStructure();
    for (const char* name : {"broken.zip", "empty.zip", "none.zip"}) {
        TResourceObject* archive = entryOf(name);
        ASSERT_NE(archive, nullptr) << name;
        EXPECT_EQ(archive->memberCount(), 0) << name;
        // An archive without members has no list at all, not an empty one, so code walking the
        // members must expect null.
        EXPECT_EQ(archive->members, nullptr) << name;
    }
}

TEST_F(FolderScanArchives, ClearingTheIndexDeletesArchivesMembersAndAlternatives) {
    ASSERT_TRUE(index_test::writeZip(data.file("a.zip"), {{"x.png", "1"}, {"y.png", "2"}}));
    ASSERT_TRUE(index_test::writeZip(data.file("b/a.zip"), {{"x.png", "3"}}));
    data.write("c/x.png", "4");
    scanFolderStructure();
    // Three files share the name x.png: a member from each archive and a loose one. The two
    // archives share a name as well, so the clearing has to cope with entries that belong to both
    // an archive and a list of alternatives.
    ASSERT_GE(entryOf("x.png")->alternativeCount(), 2);
    clearFileIndex();  // the sanitizers report any entry freed twice or left behind
    EXPECT_EQ(fileIndex().count(), 0);
    EXPECT_EQ(pendingFileIndex().count(), 0);
}

}  // namespace
