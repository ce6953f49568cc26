/*
 * Tests the index that maps file names to entries: which of several files with one name leads, how
 * lookups and wildcards find entries, how contents are read from plain files, archives and encoded
 * files, and how entries leave when a file is gone. Files enter the index through registerFile or
 * through a scan of the data and user folders, and are then looked up with findFileEntry or read
 * with loadFileBuffer. Calls to the game server are recorded in shared vectors that SetUp clears.
 * Fake keys with a simple XOR mask take the place of the real key records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/MemStream.h"
#include "base/TBitBuffer.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "base/tests/ZipTestSupport.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace file_index_test {

namespace {

using index_test::ZipMember;
using testing_support::TempDir;

// Two different calls are told apart: a request for a file that was not found, and a request for
// an update of a file that is known, which is also how a missing key is asked for.
std::vector<std::string> requestedFiles;
std::vector<std::string> updateRequests;
void recordRequest(const TString& name) {
    requestedFiles.emplace_back(name.text());
}
void recordUpdateRequest(const TString& name) {
    updateRequests.emplace_back(name.text());
}

// A stand-in for the key records: the index only passes the pointer on to the reader.
struct FakeKey {
    bool received;
    int kind;
    // Every byte is XORed with this, which stands in for real decryption.
    uint8_t mask;
};
FakeKey keyKind1{true, 1, 0x5A};
FakeKey keyKind2{true, 2, 0x33};
// Has the same mask and kind as keyKind1, so the received flag alone makes the difference in a
// test.
FakeKey keyPending{false, 1, 0x5A};
// Names must be written in lower case here, because the lookup receives a lower-case name and
// compares it exactly.
std::vector<std::pair<std::string, FakeKey*>> fakeKeys;

// The pointer only travels through the index under the foreign type. It must be turned back with
// fromKey before use, so the fake reader has to be installed before any such key is read.
TEncodedFileKey* asKey(FakeKey* key) {
    return reinterpret_cast<TEncodedFileKey*>(key);
}
const FakeKey* fromKey(const TEncodedFileKey* key) {
    return reinterpret_cast<const FakeKey*>(key);
}
// Skips keys that are not received yet. Registration therefore never attaches a pending key; a
// test that needs one on an entry has to set it by hand.
TEncodedFileKey* fakeFindReceivedKey(const TString& lowerName) {
    for (auto& [name, key] : fakeKeys) {
        if (name == lowerName.text() && key->received) return asKey(key);
    }
    return nullptr;
}
bool fakeIsReceived(const TEncodedFileKey* key) {
    return fromKey(key)->received;
}
// Decodes in place. Returning false means the key is of the wrong kind, which matters only when
// the file itself is encoded; for members of an encoded archive any kind will do.
bool fakeDecode(const TEncodedFileKey* key, bool encodedFile, TString& bytes) {
    const FakeKey* fake = fromKey(key);
    if (encodedFile && fake->kind != 1) return false;
    char* p = bytes.mutableBytes();
    for (int i = 0; p && i < bytes.length(); ++i) p[i] = static_cast<char>(p[i] ^ fake->mask);
    return true;
}
// XOR undoes itself, so the same call encodes and decodes: what is masked here comes back plain
// from fakeDecode. A mask of 0 leaves the text as it is.
std::string masked(std::string text, uint8_t mask) {
    for (char& c : text) c = static_cast<char>(c ^ mask);
    return text;
}

// Goes by the stored length and not by a terminator, so contents with zero bytes are compared in
// full.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Gives each test an empty index over two temporary folders, one for data and one for the user,
// with the game server replaced by the recorder.
class FileIndex : public ::testing::Test {
protected:
    ScopedValue<TString> network_{currentServerName()};
    ScopedValue<HostState> platform_{hostState()};
    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { recordRequest(name); }
        void requestFileUpdate(const TString& name) override { recordUpdateRequest(name); }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};

    void SetUp() override {
        setDataFolders(TString(data.path().c_str()), TString(user.path().c_str()));
        cacheFileNames() = false;
        clearFileIndex();
        requestedFiles.clear();
        updateRequests.clear();
        fakeKeys.clear();
    }
    void TearDown() override {
        clearFileIndex();
        // The reader is set for the whole process. If the fake one stayed installed, a later
        // test's real key records would be read as FakeKey objects.
        resetEncodedEntryReader();
    }

    // A file on disk with a modification time, registered as a full entry.
    TResourceObject* addFile(const std::string& relative, const std::string& bytes, int time,
                             TempDir* where = nullptr) {
        // Files go to the data folder unless another one is named.
        TempDir& dir = where ? *where : data;
        std::string path = dir.write(relative, bytes);
        // The time on disk is set to the value that is registered, so that the entry and the file
        // agree.
        setFileModificationTime(TString(path.c_str()), time);
        // The leading null means that no existing entry is to be reused, and the final true asks
        // for a full entry at once instead of a pending one.
        return registerFile(nullptr, getFileFolder(TString(path.c_str())), getFileName(TString(path.c_str())),
                            static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(time), true);
    }
    TString dataPath(const std::string& relative) const { return TString(data.file(relative).c_str()); }
    TString userPath(const std::string& relative) const { return TString(user.file(relative).c_str()); }
    // Has to run before a file is registered if its key is to be attached at that moment, since
    // registration asks the installed reader for a received key.
    void installFakeReader() {
        EncodedEntryReader reader;
        reader.findReceivedKey = fakeFindReceivedKey;
        reader.isKeyReceived = fakeIsReceived;
        reader.decode = fakeDecode;
        setEncodedEntryReader(reader);
    }

    TempDir data;
    TempDir user;
};

// --- precedence --------------------------------------------------------------------------------

struct EntrySpec {
    const char* folder;  // "" makes an entry that is not located
    uint32_t modTime;
    bool encoded;
    const char* archive;  // name of the archive holding it, or nullptr
    uint32_t archiveTime;
};

// The two entries are added in the order given; secondLeads says whether the later one ends up in
// front.
struct PrecedenceCase {
    const char* name;
    EntrySpec first;
    EntrySpec second;
    bool secondLeads;
};

class FileIndexPrecedence : public FileIndex, public ::testing::WithParamInterface<PrecedenceCase> {
protected:
    // Builds an entry by hand, without a file on disk. The folder "data" means the data folder
    // itself, an empty folder or one with a leading slash is taken literally, and other names lie
    // below the user folder.
    TResourceObject* make(const EntrySpec& want) {
        TString folder =
            want.folder[0] == '/' || want.folder[0] == 0 ? TString(want.folder) : userPath(want.folder);
        if (std::string(want.folder) == "data") folder = dataPath("");
        auto* entry = new TResourceObject("x.png");
        entry->folder = folder;
        entry->modTime = want.modTime;
        entry->encoded = want.encoded;
        // Worked out from the real folder, before the archive's name is added to the path below.
        entry->locationFlags = getFileLocationFlags(entry->folder, entry->name);
        if (want.archive) {
            // The archive and its member point at each other, through the member list and the
            // archive field. Only the member is added to the index by the test, so the archive is
            // kept in a list for TearDown to delete.
            auto* archive = new TResourceObject(want.archive);
            archive->folder = folder;
            archive->modTime = want.archiveTime;
            archive->locationFlags = 2;
            archive->members = new TList();
            archive->members->add(entry);
            entry->archive = archive;
            // A member's folder is the path of its archive used like a folder, for example
            // a/p.zip/ below the user folder.
            entry->folder = folder + want.archive + "/";
            archives.push_back(archive);
        }
        return entry;
    }
    // Replaces the base version, so it has to call that one itself; otherwise the index and the
    // reader would not be reset.
    void TearDown() override {
        // Archives made here are not in the index; their members go with them.
        for (TResourceObject* archive : archives) delete archive;
        FileIndex::TearDown();
    }
    std::vector<TResourceObject*> archives;
};

// Both entries share one slot under the name. The leader sits in the index and has no owner, while
// the other hangs in the leader's list of alternatives and points back to it.
TEST_P(FileIndexPrecedence, DecidesWhichEntryLeadsWhateverTheOrder) {
    const PrecedenceCase& c = GetParam();
    TResourceObject* first = make(c.first);
    TResourceObject* second = make(c.second);
    addIndexEntry(first);
    addIndexEntry(second);
    TResourceObject* leader = c.secondLeads ? second : first;
    TResourceObject* other = c.secondLeads ? first : second;
    EXPECT_EQ(fileIndex().findNoCase("x.png"), leader);
    EXPECT_EQ(leader->owner, nullptr);
    EXPECT_EQ(leader->alternativeCount(), 1);
    EXPECT_EQ(leader->getAlternative(0), other);
    EXPECT_EQ(other->owner, leader);
    EXPECT_EQ(fileIndex().count(), 1);
}

// The cases show which rule outweighs which. An unlocated entry loses even when newer, and so does
// a script file: time 99 yields to time 1, even if that file is encoded. A plain file beats an
// encoded one whatever their times. A member of a .wba archive gives way to a later entry although
// 50 is newer than 10. Otherwise the newer file leads, then the newer archive, and between equal
// plain files the first one stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileIndexPrecedence,
    ::testing::Values(
        PrecedenceCase{"LocatedBeatsNewerUnlocated",
                       {"data", 10, false, nullptr, 0},
                       {"", 20, false, nullptr, 0},
                       false},
        PrecedenceCase{
            "LocatedBeatsOlderUnlocated", {"", 20, false, nullptr, 0}, {"data", 10, false, nullptr, 0}, true},
        PrecedenceCase{"PlainBeatsEncodedAfterIt",
                       {"data", 10, false, nullptr, 0},
                       {"a/", 10, true, "y.kpake", 5},
                       false},
        PrecedenceCase{"PlainBeatsEncodedBeforeIt",
                       {"a/", 10, true, "y.kpake", 5},
                       {"data", 10, false, nullptr, 0},
                       true},
        PrecedenceCase{
            "PlainBeatsNewerEncoded", {"data", 10, false, nullptr, 0}, {"a/", 99, true, "y.kpake", 5}, false},
        PrecedenceCase{"WbaMemberYieldsToALaterOlderEntry",
                       {"a/", 50, false, "w.wba", 5},
                       {"data", 10, false, nullptr, 0},
                       true},
        PrecedenceCase{"WbaMemberYieldsToALaterMember",
                       {"a/", 50, false, "w.wba", 9},
                       {"b/", 50, false, "p.zip", 1},
                       true},
        PrecedenceCase{"NewerLeads", {"data", 10, false, nullptr, 0}, {"b/", 11, false, nullptr, 0}, true},
        PrecedenceCase{
            "OlderDoesNotLead", {"data", 11, false, nullptr, 0}, {"b/", 10, false, nullptr, 0}, false},
        PrecedenceCase{"EqualMembersNewerArchiveLeads",
                       {"a/", 10, false, "p.zip", 1},
                       {"b/", 10, false, "q.zip", 2},
                       true},
        PrecedenceCase{"EqualMembersOlderArchiveDoesNotLead",
                       {"a/", 10, false, "p.zip", 2},
                       {"b/", 10, false, "q.zip", 1},
                       false},
        PrecedenceCase{"EqualPlainFilesFirstStays",
                       {"data", 10, false, nullptr, 0},
                       {"b/", 10, false, nullptr, 0},
                       false},
        PrecedenceCase{"ScriptFileNeverShadowsAnOlderFile",
                       {"data", 10, false, nullptr, 0},
                       {"scriptfiles/srv/", 99, false, nullptr, 0},
                       false},
        PrecedenceCase{"ScriptFileYieldsToALaterOlderFile",
                       {"scriptfiles/srv/", 99, false, nullptr, 0},
                       {"b/", 1, false, nullptr, 0},
                       true},
        PrecedenceCase{"ScriptFileYieldsEvenToAnEncodedFile",
                       {"scriptfiles/srv/", 99, false, nullptr, 0},
                       {"a/", 1, true, "y.kpake", 5},
                       true},
        PrecedenceCase{"ScriptFilesAmongThemselvesNewerLeads",
                       {"scriptfiles/a/", 1, false, nullptr, 0},
                       {"scriptfiles/b/", 2, false, nullptr, 0},
                       true}),
    [](const ::testing::TestParamInfo<PrecedenceCase>& info) { return std::string(info.param.name); });

// Names are matched without regard to case, so x.png and X.PNG compete for one slot. The path that
// comes back keeps the spelling of the file that won.
TEST_F(FileIndex, NewerFileOfTheSameNameInAnotherFolderLeads) {
    TResourceObject* a = addFile("a/x.png", "old", 100);
    TResourceObject* b = addFile("b/X.PNG", "new", 200);
    EXPECT_EQ(findFileEntry("x.png", 1), b);
    EXPECT_EQ(b->folder, dataPath("b/"));
    ASSERT_EQ(b->alternativeCount(), 1);
    EXPECT_EQ(b->getAlternative(0), a);
    EXPECT_EQ(a->owner, b);
    EXPECT_EQ(getFullFilePath("X.png", false), dataPath("b/X.PNG"));
}

TEST_F(FileIndex, AlternativesStayLocatedFirstThenNewestFirst) {
    // Given out of order on purpose, so that the sorted result can't come from the order of
    // insertion.
    const std::vector<std::pair<std::string, uint32_t>> located = {
        {"a/", 30}, {"b/", 50}, {"c/", 40}, {"d/", 10}};
    TResourceObject* lead = addFile("lead/x.png", "", 100);
    for (auto& [folder, time] : located) addFile(folder + "x.png", "", static_cast<int>(time));
    // An entry without a folder counts as not located. With time 999 it is the newest of all and
    // still ends up last.
    auto* unlocated = new TResourceObject("x.png");
    unlocated->modTime = 999;
    addIndexEntry(unlocated);
    // Time 500 would put it in front of the others if script files were ranked by time alone; it
    // comes after the located files.
    TResourceObject* scripted = addFile("scriptfiles/s/x.png", "", 500, &user);

    ASSERT_EQ(findFileEntry("x.png", 1), lead);
    std::vector<std::string> order;
    for (int i = 0; i < lead->alternativeCount(); ++i) {
        TResourceObject* alternative = lead->getAlternative(i);
        // The two special entries are recognised by pointer; the rest lie in the data folder, and
        // cutting its path off leaves short names such as b/.
        order.push_back(alternative == unlocated  ? "unlocated"
                        : alternative == scripted ? "scripted"
                                                  : str(alternative->folder.subString(data.path().size())));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b/", "c/", "a/", "d/", "scripted", "unlocated"}));
}

// Script files rank low but are not hidden: with no rival for the name, such a file is the leader.
TEST_F(FileIndex, NameThatOnlyScriptsWroteIsStillFound) {
    TResourceObject* scripted = addFile("scriptfiles/srv/only.txt", "s", 5, &user);
    EXPECT_EQ(findFileEntry("only.txt", 1), scripted);
    // A shipped file arriving later takes the lead although it is older.
    TResourceObject* shipped = addFile("levels/only.txt", "d", 1);
    EXPECT_EQ(findFileEntry("only.txt", 1), shipped);
}

// --- lookup ------------------------------------------------------------------------------------

TEST_F(FileIndex, FolderHintPicksTheMemberOfTheArchiveOfThatFolder) {
    ASSERT_TRUE(index_test::writeZip(data.file("skin.zip"), {{"button.png", "from skin"}}));
    ASSERT_TRUE(index_test::writeZip(data.file("icons.zip"), {{"button.png", "from icons"}}));
    data.write("other/button.png", "newest");
    // Far in the future compared with the two archives, so this loose file leads and the archive
    // members become alternatives that only a folder hint can reach.
    setFileModificationTime(dataPath("other/button.png"), 2000000000);
    scanFolderStructure();
    TResourceObject* leader = findFileEntry("button.png", 1);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->folder, dataPath("other/"));

    struct Case {
        const char* name;
        std::string folder;
    };
    // A hint matches an archive by its name without the extension, ignoring case and accepting
    // backslashes: skin/ finds skin.zip. A hint that fits no entry falls back to the leader.
    const std::vector<Case> cases = {
        {"skin/button.png", data.path() + "skin.zip/"}, {"Icons\\Button.PNG", data.path() + "icons.zip/"},
        {"other/button.png", data.path() + "other/"},   {"nothing/button.png", data.path() + "other/"},
        {"button.png", data.path() + "other/"},
    };
    for (const Case& c : cases) {
        TResourceObject* entry = findFileEntry(c.name, 1);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(str(entry->folder), c.folder) << c.name;
    }
    // Reading by name follows the hint as well, so the bytes come from the archive and not from
    // the newest file.
    std::unique_ptr<TByteBuffer> skin(loadFileBuffer("skin/button.png", false));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(str(skin->data), "from skin");
    // A full path gives the leader; findEntryByFullPath gives the file itself.
    EXPECT_EQ(findFileEntry(dataPath("skin.zip/button.png"), 1), leader);
    TResourceObject* member = findEntryByFullPath(dataPath("skin.zip/button.png"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->archive, findFileEntry("skin.zip", 1));
    EXPECT_EQ(findEntryByFullPath(dataPath("elsewhere/button.png")), nullptr);
    EXPECT_EQ(findEntryByFullPath(""), nullptr);
}

// Registering with the last argument false only notes the file as pending and returns null. The
// first findFileEntry turns the note into a full entry and removes it from the pending ones;
// further lookups return that same entry.
TEST_F(FileIndex, PendingEntryIsPromotedByTheFirstLookup) {
    data.write("levels/start.nw", "level");
    EXPECT_EQ(registerFile(nullptr, dataPath("levels/"), "start.nw", 5, 77, false), nullptr);
    ASSERT_NE(findPendingEntry("START.NW"), nullptr);
    // A direct search of the index does not promote, so it can't see a pending file.
    EXPECT_EQ(fileIndex().findNoCase("start.nw"), nullptr);

    TResourceObject* entry = findFileEntry("start.nw", 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(findPendingEntry("start.nw"), nullptr);
    EXPECT_EQ(entry->folder, dataPath("levels/"));
    EXPECT_EQ(entry->modTime, 77u);
    EXPECT_EQ(entry->size, 5);
    // Equal to the modification time, which marks the size as known for this version of the file.
    EXPECT_EQ(entry->sizeModTime, 77u);
    EXPECT_TRUE(isLocatedEntry(entry));
    EXPECT_EQ(findFileEntry("start.nw", 1), entry);
}

// Two files of one name can't both be pending. The second registration makes full entries of both
// and ranks them: time 20 leads and time 10 becomes its alternative.
TEST_F(FileIndex, RegisteringASecondFileOfAPendingNamePromotesTheFirst) {
    registerFile(nullptr, dataPath("a/"), "p.txt", 1, 10, false);
    TResourceObject* second = registerFile(nullptr, dataPath("b/"), "p.txt", 1, 20, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(findPendingEntry("p.txt"), nullptr);
    EXPECT_EQ(findFileEntry("p.txt", 1), second);
    EXPECT_EQ(second->alternativeCount(), 1);
}

// Failed lookups are not remembered: two calls with the flag send two requests, and the call
// without it sends none.
TEST_F(FileIndex, MissingFileIsRequestedOnEveryCallWithTheFlag) {
    EXPECT_EQ(getFullFilePath("missing.png", true), "");
    EXPECT_EQ(getFullFilePath("missing.png", true), "");
    EXPECT_EQ(getFullFilePath("missing.png", false), "");
    EXPECT_EQ(requestedFiles, (std::vector<std::string>{"missing.png", "missing.png"}));
    EXPECT_FALSE(isFileIndexed("missing.png"));
    EXPECT_EQ(getIndexedFileModTime("missing.png"), 0u);
    EXPECT_EQ(findFileEntry("", 1), nullptr);
}

TEST_F(FileIndex, FullPathsAreAbsoluteOrCarryADrive) {
    struct Case {
        const char* path;
        bool full;
    };
    const std::vector<Case> cases = {
        {"/var/a.png", true},    {"C:\\x\\a.png", true},
        {"C:/x/a.png", true},    {"levels/a.nw", false},
        {"a.png", false},        {"/", true},
        {"C:a.png", false},      {"http://host/a.png", false},
        {"/x/http://a", false},  {"", false},
        {"levels\\a.nw", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isFullPath(c.path), c.full) << c.path;
}

// For an address the key is the whole text in escaped form, so pictures with the same last part
// from different hosts don't collide. An ordinary path is cut down to its file name.
TEST_F(FileIndex, UrlsAreIndexedUnderTheirEscapedForm) {
    TString url = "http://host/pic.png";
    TString key = getIndexKey(url);
    EXPECT_EQ(key, percentEscapeFileName(url));
    // The file on disk bears the escaped name, which is why a lookup by the original address can
    // reach it.
    addFile("webfiles/" + str(key), "img", 10, &user);
    TResourceObject* entry = findFileEntry(url, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, key);
    EXPECT_EQ(getIndexKey("levels/a.nw"), "a.nw");
}

// Of the three names only the first qualifies: Emoticon_b.png fails on its capital E and
// emoticon_c.txt on its extension. The letter asked for may be of either case.
TEST_F(FileIndex, EmoticonsAreListedInLowerCaseWithACaseSensitivePrefix) {
    addFile("emoticon_A.PNG", "", 1);
    addFile("Emoticon_b.png", "", 1);
    addFile("emoticon_c.txt", "", 1);
    registerFile(nullptr, dataPath("x/"), "emoticon_A.PNG", 0, 2, false);  // listed once
    EXPECT_EQ(emoticonFiles().count(), 1);
    EXPECT_EQ(emoticonFiles().get(0), "emoticon_a.png");
    EXPECT_EQ(getEmoticonFileName('A'), "emoticon_a.png");
    EXPECT_EQ(getEmoticonFileName('a'), "emoticon_a.png");
    EXPECT_EQ(getEmoticonFileName('b'), "");
    EXPECT_EQ(getEmoticonFileName('c'), "");
}

TEST_F(FileIndex, ImageLookupTriesTheExtensionsInListOrder) {
    addFile("head12.png", "", 1);
    addFile("head12.gif", "", 1);
    addFile("body.jpeg", "", 1);
    addFile("tiles.png", "", 1);
    addFile("sheet.kpak", "", 1);
    struct Case {
        const char* name;
        const char* found;  // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"head12", "head12.gif"},
        {"HEAD12", "head12.gif"},
        {"head12.png", "head12.png"},
        {"body", "body.jpeg"},
        {"tiles.png.enc", "tiles.png"},
        {"sheet.kpake", "sheet.kpak"},
        {"head12.bmp", nullptr},
        {"nothing", nullptr},
        {"", nullptr},
        {"some/dir/head12", "head12.gif"},
    };
    for (const Case& c : cases) {
        TResourceObject* entry = findImageFileEntry(c.name);
        // A null in the table marks names that must find nothing; the loop then skips the
        // comparison of names, which needs an entry.
        if (!c.found) {
            EXPECT_EQ(entry, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->name, c.found) << c.name;
    }
    EXPECT_EQ(getImageFilePath("head12"), dataPath("head12.gif"));
    EXPECT_TRUE(isImageFile("a/B.JPG"));
    EXPECT_FALSE(isImageFile("a.nw"));
}

TEST_F(FileIndex, MatchingFilesListsTheFolderOrItsTreeInDataAndUserFolders) {
    data.write("levels/a.nw", "");
    data.write("levels/sub/b.nw", "");
    data.write("levels/c.txt", "");
    data.write("other/d.nw", "");
    user.write("levels/e.nw", "");
    user.write("levels/deep/f.nw", "");
    // Begins with the same letters as the wanted folder but is another one, so a plain comparison
    // of prefixes would wrongly list it.
    user.write("levelsx/g.nw", "");
    scanFolderStructure();

    // With 0 only the folder itself is listed, with 1 everything below it too. The results are
    // paths relative to the data or user folder.
    TStringList* flat = findMatchingFiles("levels/*.nw", 0);
    std::vector<std::string> flatItems;
    for (int i = 0; i < flat->count(); ++i) flatItems.push_back(str(flat->at(i)));
    // The caller owns the returned list and has to delete it.
    delete flat;
    std::sort(flatItems.begin(), flatItems.end());  // data and user folders sort by their random names
    EXPECT_EQ(flatItems, (std::vector<std::string>{"levels/a.nw", "levels/e.nw"}));

    TStringList* tree = findMatchingFiles("levels/*.nw", 1);
    std::vector<std::string> treeItems;
    for (int i = 0; i < tree->count(); ++i) treeItems.push_back(str(tree->at(i)));
    delete tree;
    std::sort(treeItems.begin(), treeItems.end());
    EXPECT_EQ(treeItems, (std::vector<std::string>{"levels/a.nw", "levels/deep/f.nw", "levels/e.nw",
                                                   "levels/sub/b.nw"}));
}

// Both files named x.nw are listed although a/x.nw leads with time 5 and c/x.nw is only its
// alternative. Sorting goes by folder first, so a/y.nw comes before c/x.nw.
TEST_F(FileIndex, IndexEntriesObeyTheMaximumAndSortByFolderThenName) {
    addFile("b/z.nw", "", 1);
    addFile("a/y.nw", "", 1);
    addFile("c/x.nw", "", 1);
    addFile("a/x.nw", "", 5);
    std::unique_ptr<TList> all(findIndexEntries("*.nw", 100, true));
    std::vector<std::string> paths;
    for (int i = 0; i < all->count(); ++i) {
        auto* entry = static_cast<TResourceObject*>(all->get(i));
        paths.push_back(str(entry->folder.subString(data.path().size()) + entry->name));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"a/x.nw", "a/y.nw", "b/z.nw", "c/x.nw"}));

    // Which two are returned is left open, because an unsorted search stops at the maximum.
    std::unique_ptr<TList> few(findIndexEntries("*.nw", 2, false));
    EXPECT_EQ(few->count(), 2);
    std::unique_ptr<TList> one(findIndexEntries("x.nw", 1, false));
    EXPECT_EQ(one->count(), 1);
    // A maximum of 0 still gives a list, an empty one, and not null.
    std::unique_ptr<TList> none(findIndexEntries("*.nw", 0, false));
    EXPECT_EQ(none->count(), 0);
}

// --- reading -----------------------------------------------------------------------------------

TEST_F(FileIndex, ReadingAPlainFileAsksForANewerVersion) {
    // The two lines end differently, and the text has 10 + 9 = 19 bytes. The buffer must keep both
    // line endings as they are.
    addFile("levels/a.txt", "line one\r\nline two\n", 10);
    std::unique_ptr<TByteBuffer> buffer(loadFileBuffer("a.txt", false));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(str(buffer->data), "line one\r\nline two\n");
    EXPECT_EQ(buffer->size, buffer->data.length());
    // A successful read of a plain file also asks the server for an update, once for each read;
    // only the first read has happened here.
    EXPECT_EQ(updateRequests, std::vector<std::string>{"a.txt"});

    std::unique_ptr<TStringList> lines(loadFileLines("A.TXT", false));
    // The line feed at the end of the text closes the second line and doesn't open a third, empty
    // one.
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(lines->get(1), "line two");

    // A full path works as well as a bare name.
    std::unique_ptr<TBitBuffer> bits(loadFileBitBuffer(dataPath("levels/a.txt"), false));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->size, 19);
    EXPECT_EQ(bits->bitPosition, 0);

    std::unique_ptr<MemStream> stream(openFileStream("a.txt", false));
    ASSERT_NE(stream, nullptr);
    char head[4] = {};
    EXPECT_TRUE(stream->read(4, head));
    EXPECT_EQ(std::string(head, 4), "line");
}

// The flag chooses between null and an empty object for buffers and streams. Lists of lines are
// the exception: they are empty but present either way.
TEST_F(FileIndex, MissingFilesReadAsNothingOrEmpty) {
    EXPECT_EQ(loadFileBuffer("none.txt", false), nullptr);
    std::unique_ptr<TByteBuffer> empty(loadFileBuffer("none.txt", true));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(loadFileBitBuffer("none.txt", false), nullptr);
    EXPECT_EQ(openFileStream("none.txt", false), nullptr);
    std::unique_ptr<MemStream> stream(openFileStream("none.txt", true));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getStreamSize(), 0u);
    for (bool flag : {false, true}) {
        std::unique_ptr<TStringList> lines(loadFileLines("none.txt", flag));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->count(), 0);
    }
    // Reading doesn't ask the server for a missing file; that is left to getFullFilePath with its
    // flag.
    EXPECT_TRUE(requestedFiles.empty());
}

TEST_F(FileIndex, FileGoneFromDiskLeavesTheIndexAndItsAlternativeTakesOver) {
    ::testing_support::ControllableClock clock(5000);
    addFile("old/x.txt", "old", 10);
    TResourceObject* newer = addFile("new/x.txt", "new", 20);
    addFile("solo.txt", "solo", 10);
    ASSERT_EQ(findFileEntry("x.txt", 1), newer);
    // The files vanish from disk while their entries stay in the index. The next read is what
    // notices it.
    ASSERT_EQ(removeFile(dataPath("new/x.txt")), 0);
    ASSERT_EQ(removeFile(dataPath("solo.txt")), 0);

    // The read that finds the file gone still returns nothing. It takes the entry out, and only
    // the next lookup reaches the older file.
    EXPECT_EQ(loadFileBuffer("x.txt", false), nullptr);
    // Losing an entry changes what the name cache should contain, so a save is planned 5 seconds
    // after the clock's 5000.
    EXPECT_EQ(getFileNameCacheSaveTime(), 5005.0);
    TResourceObject* now = findFileEntry("x.txt", 1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->folder, dataPath("old/"));
    EXPECT_EQ(now->alternativeCount(), 0);
    std::unique_ptr<TByteBuffer> old(loadFileBuffer("x.txt", false));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(str(old->data), "old");

    std::unique_ptr<TByteBuffer> solo(loadFileBuffer("solo.txt", true));
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->size, 0);
    // With no alternative left the name is unknown again, so this lookup sends the single request
    // checked below.
    EXPECT_EQ(getFullFilePath("solo.txt", true), "");
    EXPECT_EQ(requestedFiles, std::vector<std::string>{"solo.txt"});
    // Entries taken out of the index are kept until this call, since pointers to them may still be
    // in use.
    deleteRetiredEntries();
}

TEST_F(FileIndex, ArchiveGoneFromDiskTakesItsMembersOutOfTheIndex) {
    ASSERT_TRUE(index_test::writeZip(data.file("pack.zip"), {{"inner.png", "m"}, {"shared.png", "s"}}));
    data.write("shared.png", "plain");
    // Gives the loose file a very old time, so that the member of the archive leads before the
    // archive disappears.
    setFileModificationTime(dataPath("shared.png"), 10);
    scanFolderStructure();
    ASSERT_NE(findFileEntry("shared.png", 1)->archive, nullptr);
    ASSERT_EQ(removeFile(dataPath("pack.zip")), 0);
    // Reading the archive itself reveals that it is gone, and its members go with it: inner.png
    // vanishes, and the loose shared.png becomes the leader.
    EXPECT_EQ(loadFileBuffer("pack.zip", false), nullptr);
    EXPECT_EQ(findFileEntry("pack.zip", 1), nullptr);
    EXPECT_EQ(findFileEntry("inner.png", 1), nullptr);
    TResourceObject* shared = findFileEntry("shared.png", 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->archive, nullptr);
    EXPECT_EQ(shared->alternativeCount(), 0);
    deleteRetiredEntries();
}

// An entry that has left the index stays a valid object until the retired ones are deleted, so a
// kept pointer can be read again and gives nothing.
TEST_F(FileIndex, GoneFileReturningBeforeTheEntryIsFreedIsIndexedAgain) {
    TResourceObject* entry = addFile("a.txt", "a", 10);
    ASSERT_EQ(removeFile(dataPath("a.txt")), 0);
    EXPECT_EQ(loadEntryBuffer(entry), nullptr);
    EXPECT_EQ(loadEntryBuffer(entry), nullptr);  // read again through a kept pointer
    EXPECT_EQ(findFileEntry("a.txt", 1), nullptr);
    data.write("a.txt", "back");
    // Passing the old entry makes registerFile reuse it. It must then no longer count as retired,
    // or the cleanup on the next line would free an entry that the index holds.
    EXPECT_EQ(registerFile(entry, dataPath(""), "a.txt", 4, 11, true), entry);
    deleteRetiredEntries();
    EXPECT_EQ(findFileEntry("a.txt", 1), entry);
    EXPECT_EQ(entry->modTime, 11u);
}

TEST_F(FileIndex, EncodedFileIsReadOnlyWithAReceivedKeyOfKindOne) {
    std::string plain = "secret image bytes";
    struct Case {
        const char* name;
        FakeKey* key;  // nullptr: no key
        bool readable;
    };
    // The first two rows have no key and differ only in whether a reader is installed, which the
    // loop decides by the name of the case.
    const std::vector<Case> cases = {
        {"no reader", nullptr, false},
        {"no key", nullptr, false},
        {"key set, not received", &keyPending, false},
        {"received kind 2", &keyKind2, false},
        {"received kind 1", &keyKind1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture and one file name, so index, keys and reader are put back to
        // the start by hand.
        clearFileIndex();
        fakeKeys.clear();
        resetEncodedEntryReader();
        if (std::string(c.name) != "no reader") installFakeReader();
        if (c.key) fakeKeys.emplace_back("x.png.enc", c.key);
        // The bytes are masked with the case's own mask. Where a read is refused, the reason is
        // therefore the state or kind of the key and not a wrong mask.
        TResourceObject* entry = addFile("x.png.enc", masked(plain, c.key ? c.key->mask : 0), 10);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->encoded);
        updateRequests.clear();
        if (c.key == &keyPending) entry->key = asKey(&keyPending);  // as the key's owner attaches it
        std::unique_ptr<TByteBuffer> buffer(loadFileBuffer("x.png.enc", false));
        if (c.readable) {
            // Inside the loop a failed ASSERT ends the whole test, so later cases don't run.
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(str(buffer->data), plain);
            continue;
        }
        EXPECT_EQ(buffer, nullptr);
        std::unique_ptr<TByteBuffer> empty(loadFileBuffer("x.png.enc", true));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->size, 0);
        // Both refused reads, with and without the flag, ask for an update, because that is how
        // the key may arrive.
        EXPECT_EQ(updateRequests.size(), 2u);
    }
}

TEST_F(FileIndex, EncodedArchiveMembersDecodeWithTheArchiveKeyOfAnyKind) {
    installFakeReader();
    // Uses the key of kind 2, which the test above saw refused for a single encoded file.
    ASSERT_TRUE(index_test::writeZip(data.file("pack.kpake"), {{"m.txt", masked("member", keyKind2.mask)}}));
    scanFolderStructure();
    TResourceObject* member = findFileEntry("m.txt", 1);
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(member->encoded);
    EXPECT_EQ(loadFileBuffer("m.txt", false), nullptr);
    // The archive is asked for and not the member, because the key belongs to the archive.
    EXPECT_EQ(updateRequests, std::vector<std::string>{"pack.kpake"});

    // A key received before the archive registers is attached at registration.
    fakeKeys.emplace_back("pack.kpake", &keyKind2);
    // Scanning again registers the archive once more, now with its key available. The member needs
    // no key of its own.
    scanFolderStructure();
    std::unique_ptr<TByteBuffer> buffer(loadFileBuffer("m.txt", false));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(str(buffer->data), "member");
}

TEST_F(FileIndex, EveryMemberOfAnArchiveReadsBack) {
    std::vector<ZipMember> members;
    for (int i = 0; i < 300; ++i) {
        // Member i holds i bytes, so sizes run from 0 to 299 and the empty member is covered too.
        // Stored and compressed members alternate, and the file names stay unique across the three
        // folders, since the index goes by the name alone.
        members.push_back({"dir" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt",
                           std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26)),
                           ZipMember().dosDateTime, i % 2 == 0});
    }
    ASSERT_TRUE(index_test::writeZip(data.file("all.zip"), members));
    scanFolderStructure();
    // Backwards, so that no read can lean on the previous one's position.
    for (int i = 299; i >= 0; --i) {
        std::unique_ptr<TByteBuffer> buffer(
            loadFileBuffer(TString(("f" + std::to_string(i) + ".txt").c_str()), false));
        ASSERT_NE(buffer, nullptr) << i;
        EXPECT_EQ(str(buffer->data), members[static_cast<size_t>(i)].data) << i;
    }
    EXPECT_TRUE(updateRequests.empty());  // members are not asked for
}

// An entry remembers its member's place in the archive as listed. As long as b.txt stays the
// second member, reading still works after the file was replaced.
TEST_F(FileIndex, ArchiveRewrittenAfterListingStillReadsByPosition) {
    std::string path = data.file("p.zip");
    ASSERT_TRUE(index_test::writeZip(path, {{"a.txt", "first"}, {"b.txt", "second"}}));
    scanFolderStructure();
    std::unique_ptr<TByteBuffer> before(loadFileBuffer("b.txt", false));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(str(before->data), "second");

    // Rewritten with a different layout: the kept directory offset no longer points at b.txt,
    // and the read walks to the member's position instead.
    ASSERT_TRUE(index_test::writeZip(path, {{"a-much-longer-name.txt", "1"}, {"b.txt", "changed"}}));
    // An archive is kept open between reads. Without this call the next read could go on using the
    // old file.
    ZipArchive::forgetOpenArchive();
    std::unique_ptr<TByteBuffer> after(loadFileBuffer("b.txt", false));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(str(after->data), "changed");

    // Listing the archive again (as announcing the changed file does) drops the archive kept
    // open, so the next read sees the new contents.
    ASSERT_TRUE(index_test::writeZip(path, {{"b.txt", "third"}}));
    indexArchiveMembers(findFileEntry("p.zip", 1));
    std::unique_ptr<TByteBuffer> relisted(loadFileBuffer("b.txt", false));
    ASSERT_NE(relisted, nullptr);
    EXPECT_EQ(str(relisted->data), "third");
}

// Damage to a stored member: its bytes sit in the file as they are.
TEST_F(FileIndex, DamagedMemberReadsAsEmpty) {
    struct Case {
        const char* name;
        bool flipData;           // a changed byte: the CRC check fails
        // Makes the reader expect 17 bytes where the member has only 16.
        bool growDirectorySize;  // the directory claims one byte more than there is
    };
    for (const Case& c : {Case{"crc", true, false}, Case{"short", false, true}}) {
        SCOPED_TRACE(c.name);
        clearFileIndex();
        std::string path = data.file(std::string(c.name) + ".zip");
        ASSERT_TRUE(
            index_test::writeZip(path, {{"bad.txt", "ABCDEFGHIJKLMNOP", ZipMember().dosDateTime, true},
                                        {"good.txt", "fine", ZipMember().dosDateTime, true}}));
        std::string bytes = data.read(std::string(c.name) + ".zip");
        if (c.flipData) {
            // Finding the text in the raw archive works only because the member is stored without
            // compression.
            size_t at = bytes.find("ABCDEFGH");
            ASSERT_NE(at, std::string::npos);
            // Turns the D into an x without touching the recorded CRC, so the two no longer match.
            bytes[at + 3] = 'x';
        }
        if (c.growDirectorySize) {
            // Both the local header and the directory record claim one more byte.
            size_t local = bytes.find(std::string("PK\x03\x04", 4));
            size_t record = bytes.find(std::string("PK\x01\x02", 4));
            ASSERT_NE(local, std::string::npos);
            ASSERT_NE(record, std::string::npos);
            // In the ZIP format the uncompressed size begins at offset 22 of a local header and at
            // offset 24 of a directory record. Both are raised so that they agree with each other.
            // The searches find the first member, so good.txt stays intact.
            bytes[local + 22] = static_cast<char>(bytes[local + 22] + 1);
            bytes[record + 24] = static_cast<char>(bytes[record + 24] + 1);
        }
        data.write(std::string(c.name) + ".zip", bytes);
        scanFolderStructure();
        std::unique_ptr<TByteBuffer> bad(loadFileBuffer("bad.txt", false));
        // A damaged member gives an empty buffer even without the flag, unlike a missing file,
        // which gives null.
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->size, 0);
        EXPECT_EQ(bad->data.length(), 0);
        // The damage stays confined to one member; its neighbour in the same archive still reads.
        std::unique_ptr<TByteBuffer> good(loadFileBuffer("good.txt", false));
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(str(good->data), "fine");
    }
}

TEST_F(FileIndex, SizeAndChecksumAreMeasuredOncePerModificationTime) {
    TResourceObject* entry = addFile("c.txt", "123456789", 10);
    entry->size = 0;
    // The size counts as known while this equals modTime. With 0 against 10 the next refreshSize
    // has to measure the file.
    entry->sizeModTime = 0;
    entry->refreshSize();
    EXPECT_EQ(entry->size, 9);
    entry->updateChecksum();
    EXPECT_EQ(entry->crc, 0xCBF43926u);  // the CRC-32 check value of "123456789"
    EXPECT_EQ(entry->crcModTime, 10u);
    // Changes the file but not the entry's time, so the remembered checksum still counts as
    // current.
    data.write("c.txt", "other");
    entry->updateChecksum();
    EXPECT_EQ(entry->crc, 0xCBF43926u);  // same modTime: not computed again
    // Only a new time on the entry makes the next call read the file again: 11 no longer matches
    // crcModTime 10.
    entry->modTime = 11;
    entry->updateChecksum();
    EXPECT_NE(entry->crc, 0xCBF43926u);
}

// The entries are ranked 30, 20, 10, so b takes over when a is unlinked, and c moves from a's list
// to b's.
TEST_F(FileIndex, UnlinkingALeaderHandsTheLeadToItsFirstAlternative) {
    TResourceObject* a = addFile("a/x.png", "", 30);
    TResourceObject* b = addFile("b/x.png", "", 20);
    TResourceObject* c = addFile("c/x.png", "", 10);
    // Unlinking comes before the delete, so that the index never holds the address of a freed
    // entry.
    unlinkIndexEntry(a);
    delete a;
    EXPECT_EQ(findFileEntry("x.png", 1), b);
    ASSERT_EQ(b->alternativeCount(), 1);
    EXPECT_EQ(b->getAlternative(0), c);
    EXPECT_EQ(c->owner, b);
    delete c;  // an alternative leaves its owner's list
    // When the last alternative leaves, the list itself goes too and the pointer is null again, so
    // code walking it must allow for null.
    EXPECT_EQ(b->alternatives, nullptr);
}

TEST_F(FileIndex, DeletingAnArchiveKeepsOtherFilesOfItsMembersNames) {
    data.write("x.png", "plain");
    setFileModificationTime(dataPath("x.png"), 10);
    ASSERT_TRUE(index_test::writeZip(data.file("a.zip"), {{"x.png", "member"}, {"only.png", "m"}}));
    scanFolderStructure();
    TResourceObject* member = findFileEntry("x.png", 1);
    ASSERT_NE(member->archive, nullptr);  // the member is newer
    TResourceObject* archive = findFileEntry("a.zip", 1);
    // Unlinking the archive and deleting it also removes its members from the index. The older
    // loose x.png takes the lead, while only.png had no other file and is gone.
    unlinkIndexEntry(archive);
    delete archive;
    TResourceObject* plain = findFileEntry("x.png", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->folder, dataPath(""));
    EXPECT_EQ(findFileEntry("only.png", 1), nullptr);
}

}  // namespace

namespace {

TEST(FileIndexNetworkHooks, OfflineDefaultsAndTheServerNameRightsLevel) {
    // This test runs without the fixture, so it saves the server name itself. The guard sits
    // behind a pointer so that it can be released before the test ends.
    auto network = std::make_unique<ScopedValue<TString>>(currentServerName());
    currentServerName() = TString();
    // Created without an implementation, so the calls below reach the default server.
    ScopedSeam<GameServer> none;
    // Offline: nothing is requested and nothing breaks.
    gameServer().requestFile("a.png");
    gameServer().requestFileUpdate("a.png");
    gameServer().clearFileNotFound("a.png");
    EXPECT_EQ(currentServerName(), "");

    struct Case {
        const char* server;
        int level;
    };
    // Level 2 needs exactly Offline, with its capital and no trailing blank. Level 1 needs a name
    // that begins with login in any case, so LOGIN2 counts, while My login and the shorter log do
    // not.
    const std::vector<Case> cases = {
        {"Offline", 2}, {"offline", 0}, {"Offline ", 0}, {"login", 1},    {"Login Server", 1},
        {"LOGIN2", 1},  {"log", 0},     {"", 0},         {"My login", 0}, {"Classic", 0},
    };
    for (const Case& c : cases) {
        currentServerName() = c.server;
        EXPECT_EQ(isOfflineOrLoginServer(), c.level) << c.server;
    }
    // The guard puts the server name back.
    network.reset();
    EXPECT_EQ(currentServerName(), "");
}

}  // namespace

}  // namespace file_index_test
