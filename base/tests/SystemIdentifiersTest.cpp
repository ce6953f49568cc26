/*
 * Checks the identifiers built from a stored seed, the device and the operating system. The first
 * fixture replaces the device, the clock and the data folders, so that every digest of getSystemID
 * can be predicted. The second calls defaultDeviceIdentifier with its own paths: a valid machine
 * id is digested, otherwise a kept deviceid.dat is used, and failing that a random identifier is
 * made and stored. The last test goes through deviceIdentity() to show that an installed device
 * wins over this default.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/DeviceIdentifier.h"
#include "base/FileSystem.h"
#include "base/Md5.h"
#include "base/SystemIdentifiers.h"
#include "base/hooks.h"
#include "base/tests/RecordedWriteCalls.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace system_identifiers_test {

namespace {

using testing_support::bytes;
using testing_support::ControllableClock;
using testing_support::LogCapture;
using testing_support::TempDir;

const char* fakeDevice = "fake-device-0001";

TString fakeDeviceIdentifier() {
    return fakeDevice;
}

// Accepts just the form md5Hex gives, 32 lower-case digits, so an identifier passed on in capitals
// fails.
bool isHexDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Keeps the permission bits alone; -1 for a failed stat cannot equal a real mode such as 0600.
int fileMode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

class SystemIdentifiers : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the device seam, the folders and the clock.
    ScopedValue<HostState> platform_{hostState()};
    struct FakeDevice : DeviceIdentity {
        TString deviceUniqueIdentifier() override { return fakeDeviceIdentifier(); }
    } device_;
    // Has to follow device_, which it refers to: members are destroyed in reverse order, so the
    // seam is gone before the device.
    ScopedSeam<DeviceIdentity> deviceSeam_{device_};

    // Runs after all members are constructed, so both folders exist although they are declared
    // further down.
    void SetUp() override { setDataFolders(TString(base.path().c_str()), TString(user.path().c_str())); }
    std::string seed() const { return user.read("creationtime.dat"); }

    TempDir base;
    TempDir user;
    LogCapture log;
    // A quarter is exact in binary, so the time has one exact text, "800000000.25", which the
    // tests compare and digest.
    ControllableClock clock{800000000.25};
};

TEST_F(SystemIdentifiers, AStoredSeedIsDigestedAsItStands) {
    struct Row {
        const char* name;
        std::string seed;
        std::string expected;
    };
    // The digests are written out instead of computed with md5Hex, so an error there cannot hide.
    // Trimming "abc\n" or cutting the second seed at its zero byte would change the result.
    const std::vector<Row> rows = {
        {"digits", "12345", "827ccb0eea8a706c4c34a16891f84e7b"},
        {"any bytes, zero included", std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {"a line end is part of the seed", "abc\n", "0bee89b07a248e27c83fc3d5951213c1"},
    };
    for (const Row& row : rows) {
        // All rows share one folder, so a digest remembered from the first row would fail the
        // second: the file has to be read anew.
        user.write("creationtime.dat", row.seed);
        EXPECT_EQ(bytes(getSystemID(1)), row.expected) << row.name;
        EXPECT_EQ(bytes(getCreationTimeId()), row.expected) << row.name;
        EXPECT_EQ(seed(), row.seed) << row.name << ": the seed file is never rewritten";
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(SystemIdentifiers, TheFirstUseWritesTheTimeAndLaterCallsAgree) {
    const std::string first = bytes(getSystemID(1));
    EXPECT_EQ(seed(), "800000000.25");
    EXPECT_EQ(first, bytes(md5Hex("800000000.25")));

    clock.advance(3600);
    EXPECT_EQ(bytes(getSystemID(1)), first) << "the seed is kept, not the time";
    EXPECT_EQ(seed(), "800000000.25");

    // Removing the file must be enough to get a new seed from the current time, an hour later,
    // hence 800003600.25. A value held in memory would still give the old digest.
    ASSERT_EQ(removeFile(TString(user.file("creationtime.dat").c_str())), 0);
    const std::string renewed = bytes(getSystemID(1));
    EXPECT_EQ(seed(), "800003600.25") << "a deleted seed is written again";
    EXPECT_NE(renewed, first);
    EXPECT_EQ(bytes(getSystemID(1)), renewed);
}

TEST_F(SystemIdentifiers, AnEmptySeedFileIsReplaced) {
    // An empty file counts as no seed; otherwise the digest of empty text would be the identifier.
    user.write("creationtime.dat", "");
    EXPECT_EQ(bytes(getSystemID(1)), bytes(md5Hex("800000000.25")));
    EXPECT_EQ(seed(), "800000000.25");
}

TEST_F(SystemIdentifiers, AnUnwritableSeedStillGivesAnIdentifierForTheCall) {
    // The folder is not created for the seed, so the write fails and the digest is made from the
    // current time alone.
    setDataFolders(TString(base.path().c_str()), TString(user.file("missing/folder/").c_str()));
    EXPECT_EQ(bytes(getSystemID(1)), bytes(md5Hex("800000000.25")));
    // Taken before the second call, which fails to write as well and could add to the log.
    const std::vector<std::string> lines = log.texts("files");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Couldn't open " + user.file("missing/folder/creationtime.dat") + " for writing!");

    clock.advance(1);
    EXPECT_EQ(bytes(getSystemID(1)), bytes(md5Hex("800000001.25"))) << "nothing was kept, so it changes";
}

TEST_F(SystemIdentifiers, KindsGiveTheirTexts) {
    struct Row {
        int kind;
        std::string expected;
    };
    // Kind 1 is left out because it would write the seed file, whose absence is checked below.
    // Kind 2 and the values outside 0 to 3 give empty text, and the two extremes guard the range
    // check.
    const std::vector<Row> rows = {
        {0, bytes(md5Hex(fakeDevice))},
        {2, ""},
        {3, bytes(getOSID())},
        {-1, ""},
        {4, ""},
        {INT_MIN, ""},
        {INT_MAX, ""},
    };
    for (const Row& row : rows) EXPECT_EQ(bytes(getSystemID(row.kind)), row.expected) << "kind " << row.kind;
    EXPECT_EQ(bytes(getDeviceIdDigest()), bytes(md5Hex(fakeDevice)));
    EXPECT_FALSE(user.exists("creationtime.dat")) << "only kind 1 touches the seed";
}

TEST_F(SystemIdentifiers, OsTextIsReleaseTwoBlanksAndVersion) {
    // The expected text comes from uname on the running machine, so the test holds on any host;
    // platformName is a fixed text instead.
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(bytes(getOSID()), std::string(names.release) + "  " + names.version);
    EXPECT_EQ(bytes(getProcessorName()), std::string(names.machine));
    EXPECT_EQ(bytes(platformName()), "iphone");
}

// --- the default device identifier ------------------------------------------------------------

class SystemIdentifiersDefaultDevice : public ::testing::Test {
protected:
    // Lies in the test's own folder, so the host's machine id plays no part. Until a test writes
    // the file there is none, which leads to the kept or random identifier.
    TString machineIdPath() const { return TString(etc.file("machine-id").c_str()); }
    TString userFolder() const { return TString(user.path().c_str()); }
    std::string kept() const { return user.read("deviceid.dat"); }

    TempDir etc;
    TempDir user;
    LogCapture log;
};

TEST_F(SystemIdentifiersDefaultDevice, AMachineIdIsDigestedWithTheApplicationsOwnKey) {
    const std::string machineId = "0123456789abcdef0123456789abcdef";
    etc.write("machine-id", machineId + "\n");
    const std::string id = bytes(defaultDeviceIdentifier(machineIdPath(), userFolder()));
    EXPECT_TRUE(isHexDigest(id)) << id;
    EXPECT_NE(id, machineId) << "never the machine id itself";
    EXPECT_NE(id, bytes(md5Hex(TString(machineId.c_str())))) << "nor its plain digest";
    EXPECT_NE(id, bytes(md5Hex(TString((machineId + "\n").c_str()))));
    EXPECT_EQ(bytes(defaultDeviceIdentifier(machineIdPath(), userFolder())), id) << "stable";

    // The same id in capitals and without its line end must give the same digest, so the text is
    // normalised before it is digested.
    etc.write("machine-id", "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(bytes(defaultDeviceIdentifier(machineIdPath(), userFolder())), id)
        << "letter case and line end do not matter";
    etc.write("machine-id", "fedcba9876543210fedcba9876543210\n");
    EXPECT_NE(bytes(defaultDeviceIdentifier(machineIdPath(), userFolder())), id);
    EXPECT_FALSE(user.exists("deviceid.dat")) << "nothing is stored while the machine id serves";
}

TEST_F(SystemIdentifiersDefaultDevice, WithoutAUsableMachineIdARandomIdentifierIsKept) {
    struct Row {
        const char* name;
        const char* machineIdFile;  // null: no file
    };
    // The fourth id has 16 digits, half the required length. The last has all 32 characters but
    // ends in "g", so checking the length alone would let it through.
    const std::vector<Row> rows = {
        {"no machine id", nullptr},
        {"not yet initialised", "uninitialized\n"},
        {"empty", ""},
        {"too short", "0123456789abcdef"},
        {"not hexadecimal", "0123456789abcdef0123456789abcdeg"},
    };
    for (const Row& row : rows) {
        // A new folder for each row, or the identifier kept by the previous row would be read back
        // and nothing new made.
        TempDir folder;
        const TString userPath(folder.path().c_str());
        // The result is ignored because the first pass finds no file to remove.
        removeFile(machineIdPath());
        if (row.machineIdFile) etc.write("machine-id", row.machineIdFile);

        const std::string id = bytes(defaultDeviceIdentifier(machineIdPath(), userPath));
        EXPECT_TRUE(isHexDigest(id)) << row.name << ": " << id;
        // The file holds the 32 digits alone, with no line end.
        EXPECT_EQ(folder.read("deviceid.dat"), id) << row.name;
        EXPECT_EQ(fileMode(folder.file("deviceid.dat")), 0600) << row.name;
        EXPECT_EQ(bytes(defaultDeviceIdentifier(machineIdPath(), userPath)), id) << row.name << ": kept";
        // This folder is shared by all rows: the first stores an identifier here and the later
        // ones read it back, each time comparing it with the row's own.
        EXPECT_NE(bytes(defaultDeviceIdentifier(machineIdPath(), userFolder())), id)
            << row.name << ": another installation has its own";
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(SystemIdentifiersDefaultDevice, AnUnusableKeptFileIsReplacedAndAValidOneIsRead) {
    user.write("deviceid.dat", "garbage");
    const std::string id = bytes(defaultDeviceIdentifier(machineIdPath(), userFolder()));
    EXPECT_TRUE(isHexDigest(id)) << id;
    EXPECT_EQ(kept(), id);

    // Blanks and the line end are trimmed and capitals lowered on reading, so a file edited by
    // hand keeps its identifier.
    user.write("deviceid.dat", " ABCDEF0123456789ABCDEF0123456789\r\n");
    EXPECT_EQ(bytes(defaultDeviceIdentifier(machineIdPath(), userFolder())),
              "abcdef0123456789abcdef0123456789");
}

// The kept identifier must survive a power cut: flushed before it gets its name (linked, or
// renamed over an unusable file; the link is no call of the recorded table), its folder after.
TEST_F(SystemIdentifiersDefaultDevice, TheKeptIdentifierIsFlushedBeforeItIsNamedAndItsFolderAfter) {
    struct Row {
        const char* name;
        const char* oldFile;  // null: none
        const char* failing;
        std::vector<std::string> calls;
        bool kept;
    };
    // When the flush fails, the calls stop after "close": the data may not be on disk, so the file
    // gets no final name and the folder is not flushed.
    const std::vector<Row> rows = {
        {"first use", nullptr, "", {"open", "write", "fsync", "close", "syncFolder"}, true},
        {"an unusable file is replaced",
         "garbage",
         "",
         {"open", "write", "fsync", "close", "rename", "syncFolder"},
         true},
        {"the flush fails", nullptr, "fsync", {"open", "write", "fsync", "close"}, false},
    };
    for (const Row& row : rows) {
        TempDir folder;
        if (row.oldFile) folder.write("deviceid.dat", row.oldFile);
        log.clear();
        std::string id;
        std::vector<std::string> calls, folders;
        {
            // The block limits the recording to this one call, and both lists are copied out
            // before the recorder is destroyed.
            write_calls_test::RecordedWriteCalls recorded(row.failing);
            id = bytes(defaultDeviceIdentifier(machineIdPath(), TString(folder.path().c_str())));
            calls = recorded.names();
            folders = recorded.folders();
        }
        // A failed flush costs only the storing; the caller still gets a valid identifier.
        EXPECT_TRUE(isHexDigest(id)) << row.name << ": " << id;
        EXPECT_EQ(calls, row.calls) << row.name;
        const bool folderFlushed = std::count(row.calls.begin(), row.calls.end(), "syncFolder") > 0;
        EXPECT_EQ(folders,
                  folderFlushed ? std::vector<std::string>{folder.path()} : std::vector<std::string>{})
            << row.name;
        // The process id ends the temporary name, so process 123 writes deviceid.dat.new123. It
        // must be gone on success and on failure alike; a link in particular leaves the old name
        // behind until it is removed.
        const std::string temporary = folder.file("deviceid.dat.new") + std::to_string(getpid());
        EXPECT_FALSE(folder.exists("deviceid.dat.new" + std::to_string(getpid()))) << row.name;
        if (row.kept) {
            EXPECT_EQ(folder.read("deviceid.dat"), id) << row.name;
            EXPECT_TRUE(log.texts().empty()) << row.name;
        } else {
            EXPECT_FALSE(folder.exists("deviceid.dat")) << row.name;
            EXPECT_EQ(log.texts("files"), std::vector<std::string>{"Couldn't write " + temporary + "!"})
                << row.name;
        }
    }
}

TEST_F(SystemIdentifiersDefaultDevice, AMissingUserFolderIsMadeAndWithoutOneTheIdentifierIsNotKept) {
    // Neither "a" nor "b" exists yet, so both levels have to be created.
    const TString nested(user.file("a/b/").c_str());
    const std::string id = bytes(defaultDeviceIdentifier(machineIdPath(), nested));
    EXPECT_EQ(user.read("a/b/deviceid.dat"), id);

    // With an empty folder name there is nowhere to keep the identifier, so each call makes
    // another random one.
    const std::string once = bytes(defaultDeviceIdentifier(machineIdPath(), TString()));
    EXPECT_TRUE(isHexDigest(once)) << once;
    EXPECT_NE(bytes(defaultDeviceIdentifier(machineIdPath(), TString())), once);
}

TEST_F(SystemIdentifiersDefaultDevice, TheHookTakesPrecedenceOverTheDefault) {
    ScopedValue<HostState> platform(hostState());
    // Starts from a default state, so settings made earlier in the same process cannot affect the
    // result.
    hostState() = HostState();
    ScopedSeam<DeviceIdentity> none;
    setDataFolders("", userFolder());
    const std::string byDefault = bytes(deviceIdentity().deviceUniqueIdentifier());
    EXPECT_TRUE(isHexDigest(byDefault)) << byDefault;
    EXPECT_EQ(bytes(deviceIdentity().deviceUniqueIdentifier()), byDefault);

    {
        struct FakeDevice : DeviceIdentity {
            TString deviceUniqueIdentifier() override { return fakeDeviceIdentifier(); }
        } device;
        // Declared after the device so that it ends first. Once the block closes, the default must
        // return with the same identifier as before.
        ScopedSeam<DeviceIdentity> seam(device);
        EXPECT_EQ(bytes(deviceIdentity().deviceUniqueIdentifier()), fakeDevice);
    }
    EXPECT_EQ(bytes(deviceIdentity().deviceUniqueIdentifier()), byDefault);
}

}  // namespace

}  // namespace system_identifiers_test
