/*
 * Tests the file functions that scripts call by name, through the same table of global functions
 * that holds their signatures. Each call looks up the entry, passes native values and checks the
 * result together with its effect on disk, on the file-name index or on the pending cache save.
 * Real files live in the temporary folders of the base fixture, while requests to the server and
 * the graphics resources go to recording doubles. A path takes one of three routes: a lookup in
 * the index, the script access rules, or the narrower rules for probes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/tests/ElementTexts.h"
#include "script/tests/ScriptFolderFixture.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_file_functions_test {

using script_testing::elementTexts;

namespace {

using script_testing::ScriptMachineDouble;
using testing_support::bytes;
using testing_support::str;

// Shared by both recording doubles, so one comparison checks the calls and their order across
// server and graphics.
std::vector<std::string> calls;

// A missing function is reported as a failure and gives an empty value, so the test goes on
// instead of calling through null. The span only refers to the caller's vector, which lives until
// the call returns.
TNativeValue callGlobal(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << name << " is not a global function";
        return {};
    }
    return entry->function(std::span<const TNativeValue>(args.data(), args.size()));
}

TNativeValue text(const std::string& value) {
    return TNativeValue::ofText(str(value));
}

class ScriptFileFunctions : public script_testing::ScriptFolderFixture {
protected:
    // Replaces the base SetUp, so that one must be called first: it sets the folders and empties
    // the index the tests rely on.
    void SetUp() override {
        ScriptFolderFixture::SetUp();
        calls.clear();
        currentServerName() = "a.b";
    }

    // Overrides the three server requests the tests trigger and writes each down with its file
    // name, so nothing is really fetched.
    struct RecordingServer : GameServer {
        void requestFile(const TString& n) override { calls.push_back("requestFile " + bytes(n)); }
        void requestFileUpdate(const TString& n) override { calls.push_back("update " + bytes(n)); }
        void clearFileNotFound(const TString& n) override { calls.push_back("forget " + bytes(n)); }
    } server_;
    struct RecordingResources : GraphicsResources {
        void freeAllResources() override { calls.push_back("freeAllResources"); }
    } resources_;
    // Declared after the doubles they refer to. Members are destroyed in reverse order, so both
    // seams end while the doubles still exist.
    ScopedSeam<GameServer> serverSeam_{server_};
    ScopedSeam<GraphicsResources> resourcesSeam_{resources_};
};

TEST_F(ScriptFileFunctions, AreGlobalFunctionsWithTheirLetters) {
    struct Row {
        const char* name;
        char result;
        const char* signature;
    };
    // The first letter is the result, the text holds one letter for each argument. As the calls
    // below show, s is text, b a truth value, i and u signed and unsigned numbers, o an object,
    // and v stands for no result. So "su" takes a text and an unsigned number.
    const std::vector<Row> rows = {
        {"getScriptAccessFile", 's', "sb"},
        {"fileexists", 'b', "s"},
        {"escapeFilename", 's', "s"},
        {"removeEscapesFromFilename", 's', "s"},
        {"filesize", 'i', "s"},
        {"fileupdate", 'b', "s"},
        {"freeAllResources", 'v', ""},
        {"fileupdateignore", 'v', "s"},
        {"findfiles", 'o', "si"},
        {"extractFileExt", 's', "s"},
        {"getextension", 's', "s"},
        {"getFileModTime", 'u', "s"},
        {"Zerazuzev_setFileModTime", 'v', "su"},
        {"Zerazuzev_fileExists", 'b', "s"},
        {"Zerazuzev_fileSize", 'i', "s"},
        {"Zerazuzev_getFolder", 'o', "ssbb"},
        {"extractFileBase", 's', "s"},
        {"extractFileName", 's', "s"},
        {"extractFilePath", 's', "s"},
        {"deletefile", 'b', "s"},
    };
    for (const Row& row : rows) {
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(row.name);
        // Stops the test here, because the checks below read through the pointer.
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_NE(entry->function, nullptr) << row.name;
        EXPECT_EQ(entry->resultLetter, row.result) << row.name;
        EXPECT_EQ(bytes(entry->signature), row.signature) << row.name;
    }
}

TEST_F(ScriptFileFunctions, NameFunctions) {
    struct Row {
        const char* function;
        std::string argument;
        std::string expected;
    };
    // The extension comes back with its dot and in lower case, and only the last one counts:
    // x.tar.GZ gives .gz. The base name keeps the earlier dots, so b.c.Dd gives b.c. Escaping uses
    // three-digit decimal codes, 46 for the dot and 32 for the blank.
    const std::vector<Row> rows = {
        {"extractFileExt", "a/b.TXT", ".txt"},          {"getextension", "pics/x.tar.GZ", ".gz"},
        {"extractFileBase", "a/b.c.Dd", "b.c"},         {"extractFileName", "a/b.txt ", "b.txt"},
        {"extractFilePath", "a/b/c.txt", "a/b/"},       {"escapeFilename", "a.b c", "a%046b%032c"},
        {"removeEscapesFromFilename", "a%046b", "a.b"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bytes(callGlobal(row.function, {text(row.argument)}).text), row.expected) << row.function;
    }
    EXPECT_EQ(bytes(callGlobal("getScriptAccessFile", {text("x.txt"), TNativeValue::ofBool(false)}).text),
              privatePath("x.txt"));
}

TEST_F(ScriptFileFunctions, SizesAndExistence) {
    addUserFile("levels/a.nw", "12345");
    const std::string refused = userPath("x.exe");
    const std::string allowedMissing = userPath("notes/none.txt");
    struct Row {
        const char* name;
        std::string argument;
        int size;
        bool exists;
    };
    // The size tells apart what existence cannot: -1 stands for an unknown name or a refused path,
    // 0 for a permitted full path with no file behind it.
    const std::vector<Row> rows = {
        {"an indexed name", "a.nw", 5, true},
        {"an indexed name with a folder", "levels/a.nw", 5, true},
        {"an unknown name", "none.nw", -1, false},
        {"a full path the rules refuse", refused, -1, false},
        {"an allowed full path to a missing file", allowedMissing, 0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(callGlobal("filesize", {text(row.argument)}).asInt(), row.size) << row.name;
        EXPECT_EQ(callGlobal("fileexists", {text(row.argument)}).asBool(), row.exists) << row.name;
    }
}

TEST_F(ScriptFileFunctions, FullPathsAreReadThroughTheRules) {
    // A full path stands for itself below the private folder.
    const std::string full = "/notes/x.txt";
    // The folder a%046b is the escaped server name a.b, which makes this the file that the full
    // path /notes/x.txt leads to.
    user.write("scriptfiles/a%046b/notes/x.txt", "abc");
    EXPECT_TRUE(callGlobal("fileexists", {text(full)}).asBool());
    EXPECT_EQ(callGlobal("filesize", {text(full)}).asInt(), 3);
    // The joined path has two slashes in a row, which the system reads as one, so this is the file
    // written above.
    setFileModificationTime(str(privatePath("/notes/x.txt")), 1000);
    EXPECT_EQ(callGlobal("getFileModTime", {text(full)}).asUInt(), 1000u);
    // The .exe extension is refused, and the answer is then 0 and not an error.
    EXPECT_EQ(callGlobal("getFileModTime", {text("/notes/x.exe")}).asUInt(), 0u);
}

TEST_F(ScriptFileFunctions, SizeOfAnIndexedFileFollowsItsChange) {
    const std::string path = addUserFile("levels/a.nw", "12345");
    EXPECT_EQ(callGlobal("filesize", {text("a.nw")}).asInt(), 5);
    // Written without telling the index, which still holds the size 5 from addUserFile.
    user.write("levels/a.nw", "1234567");
    // A newer time makes the index measure the file again.
    callGlobal("Zerazuzev_setFileModTime", {text("a.nw"), TNativeValue::ofUInt(2000000000)});
    EXPECT_EQ(getFileModificationTime(str(path)), 2000000000);
    // The file now has seven bytes; a result of 5 would mean that the index had kept its old
    // measurement.
    EXPECT_EQ(callGlobal("filesize", {text("a.nw")}).asInt(), 7);
}

TEST_F(ScriptFileFunctions, ModificationTimesAreSetAndTheCacheSaveScheduled) {
    const std::string indexed = addUserFile("levels/a.nw", "x");
    const std::string full = "/notes/t.txt";
    user.write("scriptfiles/a%046b/notes/t.txt", "y");
    // The cache must be on to clear a pending save.
    cacheFileNames() = true;
    // Clears a save that is already pending, so a time above 0 further down can only come from the
    // call under test.
    FileNameCache_Save(true, false);
    ASSERT_EQ(getFileNameCacheSaveTime(), 0);

    callGlobal("Zerazuzev_setFileModTime", {text("levels/a.nw"), TNativeValue::ofUInt(1234567)});
    EXPECT_EQ(getFileModificationTime(str(indexed)), 1234567);
    // Set through levels/a.nw and read through a.nw: both names lead to the same indexed file.
    EXPECT_EQ(callGlobal("getFileModTime", {text("a.nw")}).asUInt(), 1234567u);
    EXPECT_GT(getFileNameCacheSaveTime(), 0);

    // Cleared again, so that the full path has to schedule a save of its own.
    FileNameCache_Save(true, false);
    callGlobal("Zerazuzev_setFileModTime", {text(full), TNativeValue::ofUInt(7654321)});
    EXPECT_EQ(getFileModificationTime(str(privatePath("/notes/t.txt"))), 7654321);
    EXPECT_GT(getFileNameCacheSaveTime(), 0);

    // The same time again changes nothing and schedules nothing.
    FileNameCache_Save(true, false);
    // The file already has this time, and the unknown name of the next call leads to no file, so
    // the save time must stay at 0 after both.
    callGlobal("Zerazuzev_setFileModTime", {text(full), TNativeValue::ofUInt(7654321)});
    callGlobal("Zerazuzev_setFileModTime", {text("unknown.nw"), TNativeValue::ofUInt(5)});
    EXPECT_EQ(getFileNameCacheSaveTime(), 0);
    cacheFileNames() = false;
}

TEST_F(ScriptFileFunctions, DeletingFiles) {
    // The file really exists, so the refusal below comes from its extension and not from a missing
    // file.
    const std::string notIndexed = user.write("scriptfiles/a%046b/x.exe", "keep");
    EXPECT_FALSE(callGlobal("deletefile", {text("x.exe")}).asBool()) << "extension not readable";
    EXPECT_TRUE(isRegularFile(str(notIndexed)));

    // Entered into the index, because the test also checks that deleting the file takes its name
    // out again.
    const std::string path = addUserFile("scriptfiles/a%046b/notes/x.txt", "bytes");
    ASSERT_TRUE(isFileIndexed("x.txt"));
    EXPECT_TRUE(callGlobal("deletefile", {text("notes/x.txt")}).asBool());
    EXPECT_FALSE(isRegularFile(str(path)));
    EXPECT_FALSE(isFileIndexed("x.txt")) << "the deletion is announced";

    EXPECT_FALSE(callGlobal("deletefile", {text("notes/x.txt")}).asBool()) << "already gone";
    // A path that climbs out with .. is refused as well.
    EXPECT_FALSE(callGlobal("deletefile", {text("notes/../../../x.txt")}).asBool());
}

// Makes unlinking the file fail: a read-only folder for ordinary users, the immutable flag for
// the superuser. False when neither is possible here.
bool lockAgainstDeletion(const std::string& file, const std::string& folder, bool lock) {
    // Removing a file needs write permission on its folder, not on the file, so 0555 blocks it and
    // 0755 allows it again. The superuser is not held back by these bits and needs the flag below.
    if (geteuid() != 0) return chmod(folder.c_str(), lock ? 0555 : 0755) == 0;
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first, so that only the immutable bit changes and the others
    // survive. If reading fails, nothing is set.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    // Reached on success and on failure alike, so the descriptor does not leak.
    close(fd);
    return done;
}

TEST_F(ScriptFileFunctions, DeletingReportsAFailedUnlink) {
    const std::string path = user.write("scriptfiles/a%046b/locked/x.txt", "bytes");
    const std::string folder = privatePath("locked");
    // Setting the flag can fail, for instance on a file system without it or without the needed
    // privilege. The test is then skipped, since the deletion would succeed.
    if (!lockAgainstDeletion(path, folder, true)) GTEST_SKIP() << "cannot make a file undeletable here";
    EXPECT_FALSE(callGlobal("deletefile", {text("locked/x.txt")}).asBool());
    EXPECT_TRUE(isRegularFile(str(path)));
    // Undone before the test ends, or the file could not be removed together with its temporary
    // folder.
    lockAgainstDeletion(path, folder, false);
}

TEST_F(ScriptFileFunctions, UpdatesAndRequests) {
    addUserFile("levels/a.nw", "x");
    EXPECT_TRUE(callGlobal("fileupdate", {text("a.nw")}).asBool());
    EXPECT_FALSE(callGlobal("fileupdate", {text("missing.nw")}).asBool());
    callGlobal("fileupdateignore", {text("gone.png")});
    callGlobal("freeAllResources", {});
    // A known file is asked for as an update and gives true, an unknown one as a plain request and
    // gives false. The last two entries come from the calls without a result.
    EXPECT_EQ(calls, (std::vector<std::string>{"update a.nw", "requestFile missing.nw", "forget gone.png",
                                               "freeAllResources"}));
}

TEST_F(ScriptFileFunctions, FindFilesGivesATemporaryArray) {
    ScriptMachineDouble machine;
    addUserFile("levels/a.nw", "x");
    addUserFile("levels/sub/b.nw", "x");
    addUserFile("levels/c.txt", "x");
    // The pattern covers one folder only, so b.nw in the folder below is not found, and c.txt
    // fails the extension. The results keep their folder, as in levels/a.nw.
    TKelnoVar* found = callGlobal("findfiles", {text("levels/*.nw"), TNativeValue::ofInt(0)}).asObject();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->objectKind, TKelnoVar::objectTemporary);
    EXPECT_EQ(elementTexts(found), (std::vector<std::string>{"levels/a.nw"}));

    TKelnoVar* none = callGlobal("findfiles", {text("levels/*.gif"), TNativeValue::ofInt(1)}).asObject();
    // No match gives an empty array and not null, so a script can ask for its size without a
    // check.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getArraySize(), 0);
}

TEST_F(ScriptFileFunctions, ProbesAnswerOnlyForTheDataAndUserFolders) {
    ScriptMachineDouble machine;
    testing_support::TempDir outside;
    // Exists on purpose: a wrong answer would show up as true and 3, not merely as a missing file.
    outside.write("secret.bin", "123");
    user.write("inside.bin", "1234");
    user.write("sub/a.txt", "1");
    user.write("sub/b.bin", "1");
    data.write("shipped.bin", "12");
    struct Row {
        const char* name;
        std::string argument;
        bool exists;
        int size;
    };
    // A refused probe gives size 0, unlike filesize with its -1. If the temporary folders lie
    // directly below /tmp/, cutting five characters turns the climbing path into one that leads to
    // the real secret.bin. The text with the zero byte would name the existing inside.bin if it
    // were cut there, so a false answer shows that it is not.
    const std::vector<Row> rows = {
        {"relative to the user folder", "inside.bin", true, 4},
        {"full path in the user folder", userPath("inside.bin"), true, 4},
        {"full path in the data folder", dataPath("shipped.bin"), true, 2},
        {"full path elsewhere", outside.file("secret.bin"), false, 0},
        {"climbing out", "../" + outside.path().substr(5) + "secret.bin", false, 0},
        {"a zero byte", std::string("inside.bin\0x", 12), false, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(callGlobal("Zerazuzev_fileExists", {text(row.argument)}).asBool(), row.exists) << row.name;
        EXPECT_EQ(callGlobal("Zerazuzev_fileSize", {text(row.argument)}).asInt(), row.size) << row.name;
    }

    // Lists one folder through the script function and returns the names found. The last two
    // arguments stay the same throughout, so only folder and pattern vary.
    auto folder = [](const std::string& name, const char* pattern) {
        TKelnoVar* list =
            callGlobal("Zerazuzev_getFolder", {text(name), TNativeValue::ofText(pattern),
                                               TNativeValue::ofBool(true), TNativeValue::ofBool(false)})
                .asObject();
        EXPECT_NE(list, nullptr);
        return elementTexts(list);
    };
    // The names come back without their folder, unlike those of findfiles, and a folder is
    // accepted relative or full, with or without its final slash.
    EXPECT_EQ(folder("sub", "*.txt"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(folder(userPath("sub/"), "*.bin"), (std::vector<std::string>{"b.bin"}));
    // A folder outside gives an empty list, the same answer as a folder without matches.
    EXPECT_EQ(folder(outside.path(), "*"), (std::vector<std::string>{}));
    EXPECT_EQ(folder("/", "*"), (std::vector<std::string>{}));
}

}  // namespace

}  // namespace script_file_functions_test
