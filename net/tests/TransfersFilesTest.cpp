// What arrives for the requests: whole files and chunks, their events and lines, where they are
// written, and the limits that keep a server from writing elsewhere or without end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/EncodedFileKeys.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "net/ReceivedFilePaths.h"
#include "net/tests/TransfersSupport.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedValue.h"
#include "testing/WithoutPermissionOverride.h"

namespace transfers_files_test {

using namespace transfers_test;
using testing_support::str;

// Reads the file back from disk, not from the cached stream, so a match proves that the bytes were
// really written.
std::string fileAt(const std::string& path) {
    return testing_support::readFileBytes(path);
}

class TransfersChunks : public TransfersFixture {};

// The request names x without an extension and the answer is called x.png, yet it finishes that
// request: fileRequests is empty afterwards and the full name is in handledFiles.
TEST_F(TransfersChunks, AWholeFileIsWrittenAnnouncedAndFinishesTheTitleRequest) {
    client->requestFile("x");
    // No packet 68 opened a large file before this one, so the chunk counts as the whole file. Its
    // last argument becomes the modification time of the file on disk.
    give(102, chunk("x.png", "abc", 1500000000));
    const std::string path = user() + "levels/images/downloads/x.png";
    EXPECT_EQ(fileAt(path), "abc");
    EXPECT_EQ(getFileModificationTime(str(path)), 1500000000);
    EXPECT_EQ(testing_support::bytes(getFullFilePath("x.png", false)), path);
    EXPECT_TRUE(client->fileRequests->isEmpty());
    EXPECT_TRUE(client->handledFiles->contains("x.png"));
    EXPECT_EQ(fileLines(), std::vector<std::string>{"File download: x.png (size: 3) done"});
    // A file that comes in one piece reports the same number as received and as total, here 3 and
    // 3, and the chunk event comes before the completion event.
    EXPECT_EQ(events(), (std::vector<std::string>{"event onFileChunkReceived(x.png,3,3)",
                                                  "event onFileDownloaded(x.png,3)"}));
    EXPECT_EQ(testing_support::bytes(lastDownloadFile), "x.png");
    // The current name is cleared at the completion while lastDownloadFile keeps it.
    EXPECT_TRUE(client->currentDownloadFile.isEmpty());
}

// A large file takes a fixed order of packets: 68 opens it by name, 84 may announce its size, 102
// brings the pieces, 69 completes it. The second round runs without 84, so an announced size of 7
// left over from the first round would show up in its first event.
TEST_F(TransfersChunks, ALargeFileGrowsUntilItsCompletion) {
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        // The checks below compare whole lists, so the events and lines of the first round must be
        // gone before the second.
        net_test::worldCalls().clear();
        log.clear();
        client->requestFile("big.png");
        give(68, "big.png");
        if (announced) give(84, number5(7));
        give(102, chunk("big.png", "abcd"));
        EXPECT_TRUE(client->isDownloadingFile("big.png"));
        EXPECT_EQ(testing_support::bytes(client->currentDownloadFile), "big.png");
        // The second piece is appended to the stream of the first: 4 bytes and 3 bytes make the 7
        // checked below.
        give(102, chunk("big.png", "efg"));
        EXPECT_EQ(findCachedStream("big.png")->buffer.size, 7);
        // With an announced size the total is 7 from the first piece on. Without one the total is
        // what has arrived so far, so the events read 4 of 4 and then 7 of 7.
        EXPECT_EQ(events(), (announced ? std::vector<std::string>{"event onFileChunkReceived(big.png,4,7)",
                                                                  "event onFileChunkReceived(big.png,7,7)"}
                                       : std::vector<std::string>{"event onFileChunkReceived(big.png,4,4)",
                                                                  "event onFileChunkReceived(big.png,7,7)"}));
        give(69, "big.png");
        EXPECT_EQ(fileAt(user() + "levels/images/downloads/big.png"), "abcdefg");
        EXPECT_TRUE(largeFileName.isEmpty());
        EXPECT_EQ(events().back(), "event onFileDownloaded(big.png,7)");
        // The lines show the bytes received so far, 4 and then 7, in both rounds, so they do not
        // depend on the announced size.
        EXPECT_EQ(fileLines(), (std::vector<std::string>{"File download: big.png (size: 4)...",
                                                         "File download: big.png (size: 7)...",
                                                         "File download: big.png (size: 7) done"}));
        EXPECT_TRUE(client->fileRequests->isEmpty());
        // The finished name is taken out again so that the second round asks for the file from the
        // same state as the first.
        client->handledFiles->remove("big.png");
    }
}

// Two whole files in a row under one name must not be joined: the second starts afresh, so the
// result is "second" and not "firstsecond".
TEST_F(TransfersChunks, AWholeFileReplacesAStaleStream) {
    give(102, chunk("m.kmap", "first"));
    give(102, chunk("m.kmap", "second"));
    // Maps keep their bytes in memory for their reader.
    EXPECT_EQ(testing_support::bytes(findCachedStream("M.KMAP")->buffer.data), "second");
    EXPECT_EQ(fileAt(user() + "maps/m.kmap"), "second");
    // The look-up ignores letter case and folder, so M.KMAP and any/m.kmap both find the stream.
    // Its position is back at 0, where a reader starts.
    EXPECT_EQ(findCachedStream("any/m.kmap")->buffer.position, 0);
}

// A packet 102 begins with a five-byte number and a name with its length byte, which is 32 plus
// the length. A packet 104 begins with the name. Both are checked for length before anything is
// taken from them.
TEST_F(TransfersChunks, ShortPacketsAreIgnoredAndKeysAreStored) {
    give(102, number5(0) + "!");  // 6 bytes
    // The first '!' is 33, a name of one byte, and the second is that name. The 6 bytes left
    // cannot hold the kind byte and two five-byte numbers, 11 bytes in all, so no key named "!"
    // may appear.
    give(104, std::string(8, '!'));
    EXPECT_EQ(downloadList().count(), 0);
    EXPECT_EQ(encodedFileKeys().find("!"), nullptr);
    EXPECT_TRUE(fileLines().empty());

    // A length byte below 32 gives an empty name: refused, nothing written.
    give(102, number5(0) + std::string(1, '\x10') + "data");
    EXPECT_EQ(downloadList().count(), 0);

    const std::string name = "door.kani.enc";
    // The name has 13 bytes, so its length byte is 32 + 13 = 45. The '!' after the name is the
    // kind, 33 - 32 = 1, and the two numbers hold the eight key bytes.
    give(104, std::string(1, static_cast<char>(32 + name.size())) + name + "!" + number5(0x04030201) +
                  number5(0x08070605));
    auto* key = static_cast<TEncodedFileKey*>(encodedFileKeys().find(str(name)));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keyKind, 1);
    // Each number gives four key bytes, lowest first: 0x04030201 becomes 1, 2, 3, 4 and 0x08070605
    // becomes 5, 6, 7, 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(key->key[i], i + 1) << i;
    // The key table is shared and outlives this test, so the key is removed before another test
    // can find it.
    encodedFileKeys().clear(true);
}

// The names are compared without the .enc ending, so a script that asks for door.kani gets the
// right answer while the encoded file is on its way. Packet 45 with the encoded name ends that
// request.
TEST_F(TransfersChunks, AnEncodedFileCountsAsItsPlainName) {
    client->requestFile("door.kani.enc");
    EXPECT_TRUE(client->isDownloadingFile("door.kani"));
    give(45, "door.kani.enc");
    EXPECT_FALSE(client->isDownloadingFile("door.kani"));
    // For a large file the folder, the letter case and the ending all drop out:
    // Levels/Head.png.enc counts as head.png.
    give(68, "Levels/Head.png.enc");
    EXPECT_TRUE(client->isDownloadingFile("head.png"));
}

// Three kinds of streams are set up: a .kupd manifest, a map, and a large file left open because
// no packet 69 follows. Forgetting drops the first and the last with the large file's name and
// size, and keeps the map.
TEST_F(TransfersChunks, ForgettingTheWorldDropsTheLargeFileAndTheManifests) {
    give(102, chunk("base.kupd", "KLPKG001\n"));
    give(102, chunk("keep.kmap", "map"));
    give(68, "big.png");
    give(84, number5(100));
    give(102, chunk("big.png", "abc"));
    // Shows that the manifest was cached at all, without which the null after forgetting would
    // prove nothing.
    ASSERT_NE(findCachedStream("base.kupd"), nullptr);
    forgetReceivedFiles();
    EXPECT_TRUE(largeFileName.isEmpty());
    EXPECT_EQ(server_change::largeFileSize, 0);
    EXPECT_EQ(findCachedStream("big.png"), nullptr);
    EXPECT_EQ(findCachedStream("base.kupd"), nullptr);
    EXPECT_NE(findCachedStream("keep.kmap"), nullptr);
}

TEST_F(TransfersChunks, ScriptsSeeTheDownloadStatus) {
    // A failing ASSERT returns without a value, which a lambda that returns a pointer cannot do.
    // So a missing property is reported by name here, and the ASSERT_TRUE below stops the test
    // before a null is used.
    auto property = [](const char* name) {
        TScriptProperty* found = TScriptUniverseProperties::get()->findProperty(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    TScriptProperty* position = property("downloadpos");
    TScriptProperty* size = property("downloadsize");
    TScriptProperty* file = property("downloadfile");
    TScriptProperty* last = property("lastdownloadfile");
    TScriptProperty* downloading = property("isdownloading");
    TScriptProperty* anyFiles = property("isdownloadingfiles");
    ASSERT_TRUE(position && size && file && last && downloading && anyFiles);
    const std::vector<TNativeValue> door = {TNativeValue::ofText("door.kani")};

    EXPECT_FALSE(anyFiles->function({}).asBool());
    client->requestFile("door.kani.enc");
    EXPECT_TRUE(downloading->function(door).asBool());
    EXPECT_TRUE(anyFiles->function({}).asBool());
    give(45, "door.kani.enc");
    EXPECT_FALSE(anyFiles->function({}).asBool());

    give(68, "big.png");
    give(84, number5(10));
    give(102, chunk("big.png", "abcd"));
    // The position is the number of bytes received, 4, and the size is the one announced by packet
    // 84, 10.
    EXPECT_EQ(position->readFloat(nullptr), 4);
    EXPECT_EQ(size->readFloat(nullptr), 10);
    EXPECT_EQ(testing_support::bytes(file->readString(nullptr)), "big.png");
    EXPECT_TRUE(anyFiles->function({}).asBool());
    give(69, "big.png");
    // Packet 69 closes the download even though 4 of the announced 10 bytes came. Position, size
    // and current name go back to zero and empty, and the last name stays for scripts to read.
    EXPECT_EQ(position->readFloat(nullptr), 0);
    EXPECT_EQ(size->readFloat(nullptr), 0);
    EXPECT_TRUE(file->readString(nullptr).isEmpty());
    EXPECT_EQ(testing_support::bytes(last->readString(nullptr)), "big.png");
}

class TransfersPlacement : public TransfersFixture {};

TEST_F(TransfersPlacement, TheFolderFollowsTheNameAndTheServer) {
    struct Case {
        const char* name;
        bool server3D;
        const char* server;
        const char* folder;  // below the user folder; the file keeps its lower-case name
    };
    // The near misses matter as much as the hits: hat3.png goes to the hats, hatband.png does not;
    // bomb_big.png has a folder of its own, a_b.png does not. The 3D flag moves x.kpak and
    // plain.png but leaves door.kani, while tree.dts goes to levels3d without it. The blank in
    // Main Server becomes %032, its decimal character code, in the folder name.
    const std::vector<Case> cases = {
        {"minimap.png", false, "Offline", "maps/"},
        {"tilesmap.png", false, "Offline", "maps/"},
        {"world.kmap", false, "Offline", "maps/"},
        {"Head12.png", false, "Offline", "levels/heads/"},
        {"hat3.png", false, "Offline", "levels/hats/"},
        {"hatband.png", false, "Offline", "levels/images/downloads/"},
        {"bomb_big.png", false, "Offline", "levels/images/bomb/"},
        {"a_b.png", false, "Offline", "levels/images/downloads/"},
        {"door.kani.enc", false, "Offline", "levels/kanis/"},
        {"ding.wav", false, "Offline", "sounds/"},
        {"pics1.png", false, "Offline", "levels/tiles/"},
        {"song.ogg", false, "Offline", "levels/music/"},
        {"x.kpak", false, "Offline", "levels/kpaks/"},
        {"x.kpak", true, "Offline", "levels3d/kpaks/"},
        {"plain.png", true, "Offline", "levels3d/images/"},
        {"door.kani", true, "Offline", "levels/kanis/"},
        {"tree.dts", false, "Offline", "levels3d/shapes/"},
        {"p.kupd", false, "Login", "updatepackages/"},
        {"p.kupd", false, "Main Server", "updatepackages/Main%032Server/"},
    };
    for (const Case& c : cases) {
        // The placement reads the 3D flag and the server name from shared state, so both are set
        // anew for each case before the call.
        server_change::server3D = c.server3D;
        currentServerName() = c.server;
        // The folder the server put before the name plays no part in the result: some/folder/ is
        // dropped, and the name alone decides.
        EXPECT_EQ(testing_support::bytes(placeReceivedFile(str(std::string("some/folder/") + c.name))),
                  user() + c.folder + testing_support::bytes(getLowerFileName(c.name)))
            << c.name << " 3D " << c.server3D << " " << c.server;
    }
}

TEST_F(TransfersPlacement, AnIndexedUserCopyIsOverwrittenInPlaceAndABaseCopyIsNot) {
    // One copy lies below the user folder and the other below the data folder, and both are put in
    // the index. Only that difference decides whether the received file may take the place of the
    // old one.
    const std::string own = world.dir.write("user/custom/own.png", "old");
    const std::string shipped = world.dir.write("data/images/shipped.png", "old");
    ASSERT_NE(indexPath(own), nullptr);
    ASSERT_NE(indexPath(shipped), nullptr);

    give(102, chunk("own.png", "new", 1400000000));
    give(102, chunk("shipped.png", "new", 1400000000));
    // By its name own.png would belong in levels/images/downloads/. Because the index already
    // knows a copy in user/custom/, the new bytes go there.
    EXPECT_EQ(fileAt(own), "new");
    EXPECT_EQ(getFileModificationTime(str(own)), 1400000000);
    EXPECT_EQ(fileAt(shipped), "old");
    const std::string placed = user() + "levels/images/downloads/shipped.png";
    EXPECT_EQ(fileAt(placed), "new");
    // The new copy is in the index under its full path, beside the untouched one in the data
    // folder.
    EXPECT_NE(findEntryByFullPath(str(placed)), nullptr);
}

TEST_F(TransfersPlacement, TheFileSelectorsDownloadGoesWhereTheUserChose) {
    const std::string chosen = world.dir.path() + "chosen/";
    // An entry holds the requested name, the chosen folder and the file name to use there, so
    // a/b.png is stored as c.png. It serves one download and is gone afterwards.
    downloadTargets().push_back({"a/b.png", str(chosen), "c.png"});
    client->requestFile("a/b.png");
    give(102, chunk("a/b.png", "bytes"));
    EXPECT_EQ(fileAt(chosen + "c.png"), "bytes");
    EXPECT_TRUE(downloadTargets().empty());
    // Outside the data folders the stream is not kept.
    EXPECT_EQ(findCachedStream("c.png"), nullptr);
}

class TransfersSafety : public TransfersFixture {};

TEST_F(TransfersSafety, ReceivedFilesNeverReplaceTheProgram) {
    const std::string program = world.dir.write("bin/kelno", "program");
    // programPath is a global, so the scoped value puts the old path back when the test ends, also
    // after a failed ASSERT.
    ScopedValue<TString> programPathSaved(programPath);
    programPath = str(program);

    give(102, chunk("Talvoren.freebox", "payload"));
    EXPECT_EQ(fileAt(user() + "levels/images/downloads/talvoren.freebox"), "payload");
    // A download the user aimed at the program's own path lands in the user folder instead.
    downloadTargets().push_back({"kelno", str(world.dir.path() + "bin/"), "kelno"});
    give(102, chunk("kelno", "payload"));
    EXPECT_EQ(fileAt(program), "program");
    EXPECT_EQ(fileAt(user() + "levels/images/downloads/kelno"), "payload");
    EXPECT_FALSE(mainExecutableReplaced);
    const std::vector<std::string> lines = fileLines();
    // Each of the two downloads writes two lines, with the notice first, so the notices stand at 0
    // and 2.
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("never replace the program"), std::string::npos);
    EXPECT_NE(lines[2].find("never replace the program"), std::string::npos);
}

TEST_F(TransfersSafety, NamesThatWouldLeaveTheUserFolderAreRefused) {
    // The length 9 is given because the text holds a zero byte: without it the string would end
    // after "ev" and test a harmless name.
    const std::vector<std::string> names = {
        "../evil.png",  "..", "/tmp/evil.png", "a\\..\\evil.png", std::string("ev\0il.png", 9),
        "ev\x01il.png", "."};
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        log.clear();
        client->requestFile(str(name));
        give(102, chunk(name, "bytes"));
        EXPECT_EQ(fileLines().size(), 1u) << ::testing::PrintToString(fileLines());
        EXPECT_EQ(downloadList().count(), 0);
        // A refused file still ends its request, so the client does not go on waiting for it.
        EXPECT_TRUE(client->fileRequests->isEmpty());
        // Placement alone uses the last part of a name, so ../evil.png gets a path there although
        // its chunk was refused. The names without a separator, such as "..", leave no usable last
        // part and give an empty path.
        EXPECT_EQ(placeReceivedFile(str(name)).isEmpty(),
                  name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
        client->handledFiles->clear();
    }
    // These are the places that ../evil.png would reach from the user folder and from
    // levels/images/.
    EXPECT_FALSE(world.dir.exists("evil.png"));
    EXPECT_FALSE(world.dir.exists("user/levels/evil.png"));
    // A large file with such a name is dropped at its first chunk.
    give(68, "../big.png");
    give(102, chunk("../big.png", "bytes"));
    EXPECT_TRUE(largeFileName.isEmpty());
    EXPECT_EQ(downloadList().count(), 0);
}

TEST_F(TransfersSafety, PathsFromTheServerStayBelowTheirFolder) {
    struct Case {
        std::string path;
        bool safe;
    };
    // Two dots count only as a whole part of a path, so a..b/c.png and ..a/b pass. A part ".." is
    // refused even where the path would end inside the folder, as in a/.. does.
    const std::vector<Case> cases = {
        {"levels/images/a.png", true},
        {"a..b/c.png", true},
        {"..a/b", true},
        {"", false},
        {"../a.png", false},
        {"levels/../../a.png", false},
        {"levels\\..\\a", false},
        {"/etc/passwd", false},
        {"\\share\\a", false},
        {"c:/a.png", false},
        {"a/..", false},
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"a\x7f", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeRelativePath(str(c.path)), c.safe) << ::testing::PrintToString(c.path);
        // Joined to the user folder, every refused path still begins with that folder's text, so
        // comparing the beginnings would not be enough for liesBelow.
        EXPECT_EQ(liesBelow(str(user() + c.path), str(user())), c.safe) << ::testing::PrintToString(c.path);
    }
    // The folder does not lie below itself, so an empty relative path is refused by both
    // functions.
    EXPECT_FALSE(liesBelow(str(user()), str(user())));
    EXPECT_FALSE(liesBelow(str(world.dir.path() + "data/a.png"), str(user())));
}

TEST_F(TransfersSafety, AStreamStopsAtTheWebLimit) {
    client->requestFile("huge.bin");
    give(68, "huge.bin");
    give(102, chunk("huge.bin", "ab"));
    TCachedStream* stream = findCachedStream("huge.bin");
    ASSERT_NE(stream, nullptr);
    const std::string filler(static_cast<size_t>(maxStreamSize - 6), 'x');
    // The stream is filled directly, without packets: 2 bytes are there, the filler adds the limit
    // less 6, and the next chunk of 4 reaches the limit exactly.
    stream->append(filler.data(), static_cast<int>(filler.size()));
    give(102, chunk("huge.bin", "abcd"));  // exactly the limit
    ASSERT_EQ(findCachedStream("huge.bin"), stream);
    EXPECT_EQ(stream->buffer.size, maxStreamSize);
    log.clear();
    // One byte past the limit drops the stream, the large file's name and the request together.
    // The stream is looked up by name from here on, and the pointer taken above is not used again.
    give(102, chunk("huge.bin", "a"));
    EXPECT_EQ(findCachedStream("huge.bin"), nullptr);
    EXPECT_TRUE(largeFileName.isEmpty());
    EXPECT_TRUE(client->fileRequests->isEmpty());
    EXPECT_EQ(fileLines(), std::vector<std::string>{
                               "File download: huge.bin is larger than 104857600 bytes and was dropped"});
}

TEST_F(TransfersSafety, AFailedWriteKeepsTheOldFileAndItsEntry) {
    // A process that may override file permissions, such as one run by root, would write in spite
    // of the chmod below, and the failure under test would not happen.
    testing_support::WithoutPermissionOverride noOverride;
    if (!noOverride.active()) GTEST_SKIP() << "cannot drop the permission override";
    const std::string path = world.dir.write("user/levels/images/downloads/keep.png", "old");
    setFileModificationTime(str(path), 1300000000);
    TResourceObject* entry = indexPath(path);
    ASSERT_NE(entry, nullptr);
    const std::string folder = user() + "levels/images/downloads";
    // Without write permission a folder takes no new file and no rename, but a file in it can
    // still be written. The old bytes therefore survive only if the new ones are not written
    // straight into keep.png.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    // The permission comes back directly after this packet, before a failing ASSERT could leave
    // the test with a locked folder that cannot be cleaned up.
    give(102, chunk("keep.png", "new", 1400000000));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(fileAt(path), "old");
    EXPECT_EQ(findFileEntry("keep.png"), entry);
    EXPECT_EQ(entry->modTime, 1300000000u);
    const std::vector<std::string> lines = fileLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "File download: keep.png could not be stored");
    EXPECT_TRUE(events().size() == 1u) << ::testing::PrintToString(events());  // no "onFileDownloaded"
}

class TransfersTimeout : public TransfersFixture {};

TEST_F(TransfersTimeout, AnIdleWindowIsSentAgainThreeTimesThenGivenUp) {
    client->requestFile("t.png");
    client->requestFile("u.png");
    // The window is five seconds, so at 4.9 nothing is sent again and the count is still the 2
    // first requests.
    clock.advance(4.9);
    client->checkFileRequestTimeout();
    EXPECT_EQ(sent(23).size(), 2u);
    for (int resend = 1; resend <= maxFileRequestResends; ++resend) {
        clock.advance(5.0);
        client->checkFileRequestTimeout();
        // Each idle window sends both waiting requests once more: 4, 6 and 8 packets after the
        // first, second and third.
        EXPECT_EQ(sent(23).size(), 2u + 2u * resend);
        EXPECT_FALSE(client->handledFiles->contains("t.png"));
        EXPECT_TRUE(client->isDownloadingFile("t.png"));
    }
    EXPECT_TRUE(fileLines().empty());
    // The fourth idle window sends nothing. The count stays at 8, and both names move from the
    // requests to the handled files with one line for the two.
    clock.advance(5.0);
    client->checkFileRequestTimeout();
    EXPECT_EQ(sent(23).size(), 8u);
    EXPECT_TRUE(client->fileRequests->isEmpty());
    EXPECT_TRUE(client->handledFiles->contains("t.png"));
    EXPECT_EQ(fileLines(),
              std::vector<std::string>{"File download: the server did not answer; 2 requests given up"});
}

// All three resends are used up before u.png is answered. If the answer did not reset the count,
// the next idle window would give t.png up.
TEST_F(TransfersTimeout, AnAnswerStartsTheCountAgain) {
    client->requestFile("t.png");
    client->requestFile("u.png");
    for (int i = 0; i < maxFileRequestResends; ++i) {
        clock.advance(5.0);
        client->checkFileRequestTimeout();
    }
    clock.advance(1.0);
    give(30, "u.png");
    // This is five seconds after the last resend but four after the answer, and the answer is what
    // the window is measured from.
    clock.advance(4.0);
    client->checkFileRequestTimeout();  // 4 s after the answer: still waiting
    clock.advance(1.0);
    client->checkFileRequestTimeout();
    EXPECT_TRUE(client->isDownloadingFile("t.png"));
    // t.png is sent once more, a fourth resend that is possible only because the count began
    // again.
    EXPECT_EQ(sent(23).back(), "t.png");
}

}  // namespace transfers_files_test
