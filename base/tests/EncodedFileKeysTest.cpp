/*
 * Exercises the process-wide table of keys for encoded files together with the file index and the
 * file reader. A test encrypts bytes, writes them below a temporary user folder and registers the
 * file, then stores a key with setEncodedFileKey, confirms it with applyEncodedFileKey and checks
 * what loadFileBuffer returns. The order matters: a key that is only set opens nothing until it is
 * applied. The fixture swaps in recorders for the game server, the host program and the script
 * events, and their calls land in three shared vectors that SetUp clears.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/DesCipher.h"
#include "base/EncodedFileKeys.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace encoded_file_keys_test {

namespace {

using testing_support::bytes;
using testing_support::str;

const uint8_t kKey[8] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
const uint8_t kSecondKey[8] = {9, 8, 7, 6, 5, 4, 3, 2};

// The recorders nested in the fixture have no pointer back to it, so they append to these shared
// vectors. SetUp must clear them, or one test would see the calls of the one before.
std::vector<std::string> requests;
std::vector<std::string> announced;
std::vector<std::string> events;

// Works on its own copy, so the caller's text stays plain for the later comparison. Only whole
// 8-byte blocks change: of 20 bytes the first 16 are encrypted and the last 4 stay readable.
std::string encrypt(std::string data, const uint8_t* key) {
    desEncryptBlocks(key, reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

// Returns void because the ASSERT macros leave a function with a plain return. A failed assertion
// ends this helper only; the calling test goes on with its next line.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    createFoldersForFile(str(path));
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : members) {
        zip_fileinfo info = {};
        // The fields run second, minute, hour, day, month, year, and months count from 0, so this
        // is noon on 1 June 2020. A fixed time keeps the archive the same on every run.
        info.tmz_date = {0, 0, 12, 1, 5, 2020};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory; before that the file can't be listed.
    zipClose(zip, nullptr);
}

// Gives null when the table has no record of exactly this name, so tests use it both to fetch a
// record and to prove that none was made.
TEncodedFileKey* record(const std::string& name) {
    return static_cast<TEncodedFileKey*>(encodedFileKeys().find(str(name)));
}

// Key records live for the whole process, so every test run uses names of its own.
class EncodedFileKeysTest : public ::testing::Test {
protected:
    struct RecordingServer : GameServer {
        void requestFileUpdate(const TString& name) override { requests.push_back(bytes(name)); }
    } server_;
    struct RecordingHost : HostProgram {
        void mapFileName(const TString& name) override { announced.push_back(bytes(name)); }
    } host_;
    struct RecordingEvents : ScriptEvents {
        void levelFileUpdated(const TString& name) override { events.push_back(bytes(name)); }
    } events_;
    // The server name and host state are globals; these guards put the old values back when the
    // fixture goes.
    ScopedValue<TString> serverName_{currentServerName()};
    ScopedValue<HostState> hostState_{hostState()};
    ScopedSeam<GameServer> serverSeam_{server_};
    ScopedSeam<HostProgram> hostSeam_{host_};
    ScopedSeam<ScriptEvents> eventsSeam_{events_};

    void SetUp() override {
        // Static, so it keeps counting when the tests are repeated in one process. The prefixes
        // become r1_, r2_ and so on, and no run meets a record left by an earlier one.
        static int runs = 0;
        run = "r" + std::to_string(++runs) + "_";
        setDataFolders(str(dir.file("data")), str(dir.file("user")));
        clearFileIndex();
        requests.clear();
        announced.clear();
        events.clear();
    }
    void TearDown() override { clearFileIndex(); }

    // The file has to be on disk before it is registered by path. The path is returned so that a
    // test can compare it with what gets announced.
    std::string indexedFile(const std::string& name, const std::string& content) {
        std::string path = dir.write("user/" + name, content);
        registerFileByPath(str(path));
        return path;
    }
    // The bytes a read gives; "<null>" when it gives nothing.
    static std::string read(const std::string& name) {
        std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(str(name), false));
        return buffer ? bytes(buffer->data) : "<null>";
    }

    // The name with this run's prefix.
    std::string n(const std::string& name) const { return run + name; }
    TString nt(const std::string& name) const { return str(n(name)); }

    testing_support::TempDir dir;
    std::string run;
};

TEST_F(EncodedFileKeysTest, AnEncFileOpensOnlyOnceItsKindOneKeyIsReceived) {
    const std::string plain = "PNG bytes of twenty!";  // two blocks and a 4-byte tail
    indexedFile("img/" + n("a1.png.enc"), encrypt(plain, kKey));

    EXPECT_EQ(read(n("a1.png.enc")), "<null>");
    // With the flag true a refused read gives an empty buffer instead of null. It still counts as
    // a read, so it adds the second request checked below.
    std::unique_ptr<TByteBuffer> empty(loadFileBuffer(nt("a1.png.enc"), true));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(requests, (std::vector<std::string>{n("a1.png.enc"), n("a1.png.enc")}))
        << "each read asks again";

    setEncodedFileKey(nt("a1.png.enc"), 1, kKey);
    requests.clear();
    EXPECT_EQ(read(n("a1.png.enc")), "<null>") << "set but not confirmed";
    EXPECT_EQ(requests, (std::vector<std::string>{n("a1.png.enc")}));

    applyEncodedFileKey(nt("a1.png.enc"));
    EXPECT_EQ(read(n("a1.png.enc")), plain) << "whole blocks decrypted, the tail as stored";
    // Applying the key also hooks the record into the index entry that already exists, by pointer
    // and not by copy.
    EXPECT_EQ(findFileEntry(nt("a1.png.enc"), 1)->key, record(n("a1.png.enc")));
}

// The same key bytes are right for both files, so only the kind decides: kind 2 is refused for the
// .enc file and accepted for the member of the .kpake archive.
TEST_F(EncodedFileKeysTest, AKindTwoKeyOpensArchiveMembersButNoEncFile) {
    const std::string plain = "an encoded member, 27 bytes";
    indexedFile("img/" + n("b2.png.enc"), encrypt(plain, kKey));
    setEncodedFileKey(nt("b2.png.enc"), 2, kKey);
    applyEncodedFileKey(nt("b2.png.enc"));
    EXPECT_EQ(read(n("b2.png.enc")), "<null>");

    writeZip(dir.file("user/skins/" + n("b2skin.kpake")), {{n("b2button.png"), encrypt(plain, kKey)}});
    registerFileByPath(str(dir.file("user/skins/" + n("b2skin.kpake"))));
    // The refused read of the .enc file has already left a request, which would spoil the exact
    // comparison below.
    requests.clear();
    EXPECT_EQ(read(n("b2button.png")), "<null>") << "the archive's key has not come";
    EXPECT_EQ(requests, (std::vector<std::string>{n("b2skin.kpake")})) << "the archive is asked for";

    setEncodedFileKey(nt("b2skin.kpake"), 2, kKey);
    applyEncodedFileKey(nt("b2skin.kpake"));
    EXPECT_EQ(read(n("b2button.png")), plain);
}

TEST_F(EncodedFileKeysTest, SettingAKeyAgainKeepsOneRecordWithTheNewKindAndBytes) {
    // Records of earlier tests stay in the table, so the count is compared with its own starting
    // value.
    const int before = encodedFileKeys().count();
    setEncodedFileKey(nt("c3.png.enc"), 2, kKey);
    setEncodedFileKey(nt("c3.png.enc"), 1, kSecondKey);
    EXPECT_EQ(encodedFileKeys().count(), before + 1);
    TEncodedFileKey* key = record(n("c3.png.enc"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->keyKind, 1);
    EXPECT_EQ(std::memcmp(key->key, kSecondKey, 8), 0);
    EXPECT_FALSE(key->received);

    applyEncodedFileKey(nt("c3.png.enc"));
    setEncodedFileKey(nt("c3.png.enc"), 2, kKey);
    EXPECT_TRUE(key->received) << "a new key does not withdraw the confirmation";
    // The record is updated in place. Index entries hold its address, so replacing the object
    // would leave them with a stale pointer.
    EXPECT_EQ(record(n("c3.png.enc")), key);

    // Without key bytes no record is created at all.
    setEncodedFileKey(nt("c3-null.png.enc"), 1, nullptr);
    EXPECT_FALSE(record(n("c3-null.png.enc")));
}

// Covers the reverse order: confirming finds no file to announce, but the record keeps its
// received flag, and registering the file later picks the key up by name.
TEST_F(EncodedFileKeysTest, AKeyConfirmedBeforeItsFileExistsIsAttachedAtRegistration) {
    setEncodedFileKey(nt("d4.png.enc"), 1, kKey);
    applyEncodedFileKey(nt("d4.png.enc"));
    EXPECT_TRUE(record(n("d4.png.enc"))->received);
    EXPECT_TRUE(announced.empty()) << "nothing to announce yet";

    indexedFile("img/" + n("d4.png.enc"), encrypt("late arrival", kKey));
    TResourceObject* entry = findFileEntry(nt("d4.png.enc"), 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->key, record(n("d4.png.enc")));
    EXPECT_EQ(read(n("d4.png.enc")), "late arrival");
}

TEST_F(EncodedFileKeysTest, ConfirmingAKeyAnnouncesTheFileAgain) {
    const std::string path = indexedFile("img/" + n("e5.png.enc"), encrypt("waiting for its key", kKey));
    setEncodedFileKey(nt("e5.png.enc"), 1, kKey);
    EXPECT_TRUE(announced.empty());
    applyEncodedFileKey(nt("e5.png.enc"));
    EXPECT_EQ(announced, std::vector<std::string>{path});
    // Scripts get the path relative to the user folder, while the host gets the full path.
    EXPECT_EQ(events, std::vector<std::string>{"img/" + n("e5.png.enc")});
    EXPECT_EQ(findFileEntry(nt("e5.png.enc"), 1)->getPath(), str(path)) << "the entry is kept";
}

// The two names differ only in the letter F. Applying the lower-case name therefore finds no
// record: the upper-case one stays unconfirmed, nothing is announced and the file stays closed.
TEST_F(EncodedFileKeysTest, RecordNamesAreComparedExactly) {
    indexedFile("img/" + n("f6.png.enc"), encrypt("case matters here", kKey));
    setEncodedFileKey(nt("F6.png.enc"), 1, kKey);
    applyEncodedFileKey(nt("f6.png.enc"));
    EXPECT_FALSE(record(n("F6.png.enc"))->received);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(read(n("f6.png.enc")), "<null>");
}

}  // namespace

}  // namespace encoded_file_keys_test
