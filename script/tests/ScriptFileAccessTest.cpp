/*
 * Tests how paths given by scripts are turned into local paths, or into an empty text when they
 * are refused. Most tests walk a table of inputs and compare each result with a pattern whose
 * marks stand for the temporary folders of the fixture. The general access rule depends on folder,
 * extension, read or write and the protection level of the running object; image saving, documents
 * paths and probes each follow rules of their own. Apart from one shipped level, the tests create
 * no files, so nearly all results come from the path text alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScriptFileAccess.h"
#include "script/tests/ScriptFolderFixture.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_file_access_test {

namespace {

using script_testing::RunningObject;
using testing_support::bytes;
using testing_support::str;

// Lies outside the protection levels 0 and 1 used in the table, so it can mark the cases without a
// running object.
constexpr int noRunningObject = -1;

class ScriptFileAccess : public script_testing::ScriptFolderFixture {
protected:
    // {D}, {U} and {P} stand for the data folder, the user folder and the private folder.
    std::string expand(std::string text) const {
        const std::pair<const char*, std::string> marks[] = {
            {"{D}", data.path()}, {"{U}", user.path()}, {"{P}", privatePath("")}};
        for (const auto& [mark, folder] : marks) {
            // Each mark is three characters long, hence the 3. The search starts from the
            // beginning after each replacement, so a folder path must not contain its own mark or
            // the loop would not end.
            for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, folder);
        }
        return text;
    }
};

struct AccessCase {
    const char* name;
    std::string path;
    bool forWriting;
    int runningLevel;  // protection level of the running object, or noRunningObject
    std::string expected;
};

TEST_F(ScriptFileAccess, TurnsScriptPathsIntoLocalPaths) {
    // The only file that exists. It makes its own case resolve to the data folder, while
    // levels/a.nw, which is not there, resolves to the user folder.
    data.write("levels/shipped.NW", "x");
    // An empty expected text means refusal. Writing to profiles/p.txt shows the effect of the
    // protection level: level 1 reaches the user folder itself, while level 0 or no running object
    // is redirected to the private folder. The zero byte case passes its length of 12 because the
    // literal would otherwise end after the 11 visible characters.
    const std::vector<AccessCase> cases = {
        {"readable folder, shipped file, extension in any case", "levels/shipped.NW", false, noRunningObject,
         "{D}levels/shipped.NW"},
        {"readable folder, file only in the user folder", "levels/a.nw", false, noRunningObject,
         "{U}levels/a.nw"},
        {"readable folders are matched with their case", "LEVELS/a.nw", false, noRunningObject,
         "{P}LEVELS/a.nw"},
        {"reading a writable folder's file", "profiles/p.txt", false, noRunningObject, "{U}profiles/p.txt"},
        {"writable folder, protection level 0", "profiles/p.txt", true, 0, "{P}profiles/p.txt"},
        {"writable folder, protection level 1", "profiles/p.txt", true, 1, "{U}profiles/p.txt"},
        {"writable folder, no running object", "profiles/p.txt", true, noRunningObject, "{P}profiles/p.txt"},
        {"readable but not writable folder", "levels/a.nw", true, 1, "{P}levels/a.nw"},
        {"the scriptfiles folder itself", "scriptfiles/x.txt", false, noRunningObject,
         "{U}scriptfiles/x.txt"},
        {"any other folder, reading", "notes/today.txt", false, noRunningObject, "{P}notes/today.txt"},
        {"any other folder, writing", "notes/today.txt", true, 0, "{P}notes/today.txt"},
        {"a folder with a blank is dropped", "my notes/x.txt", true, 0, "{P}x.txt"},
        {"a folder with a wildcard is dropped", "a*/x.txt", false, noRunningObject, "{P}x.txt"},
        {"a bare name", "x.TXT", false, noRunningObject, "{P}x.TXT"},
        {"the name is trimmed", "notes/x.txt ", false, noRunningObject, "{P}notes/x.txt"},
        {"dots inside a name are not a folder step", "a..b.txt", false, noRunningObject, "{P}a..b.txt"},
        {"extension not readable", "secret.bin", false, noRunningObject, ""},
        {"extension not readable, writing", "x.exe", true, 1, ""},
        {"no extension", "levels/README", false, noRunningObject, ""},
        {"empty path", "", false, noRunningObject, ""},
        {"climbing out of a readable folder", "tileobjects/../game_config.txt", false, noRunningObject, ""},
        {"climbing out of a writable folder", "tileobjects/../x.txt", true, 1, ""},
        {"climbing twice", "levels/../../x.txt", false, noRunningObject, ""},
        {"climbing with backslashes", "levels\\..\\x.txt", false, noRunningObject, ""},
        {"a leading climb", "../x.txt", true, 0, ""},
        {"a zero byte", std::string("levels/a.nw\0", 12), false, noRunningObject, ""},
        {"a control byte", "notes/a\tb.txt", false, noRunningObject, ""},
    };
    for (const AccessCase& c : cases) {
        // Made anew for each case and gone at the end of the pass, so no running object carries
        // over into the next case.
        std::unique_ptr<RunningObject> running;
        if (c.runningLevel != noRunningObject) running = std::make_unique<RunningObject>(c.runningLevel);
        EXPECT_EQ(bytes(getScriptAccessFile(str(c.path), c.forWriting)), expand(c.expected)) << c.name;
    }
}

TEST_F(ScriptFileAccess, ServerNameIsEscapedIntoThePrivateFolder) {
    currentServerName() = "My Server!";
    // Escaping writes a character as % and its three-digit decimal code: the blank is 32 and
    // becomes %032, the exclamation mark is 33 and becomes %033.
    EXPECT_EQ(bytes(getScriptAccessFile("x.txt", false)), userPath("scriptfiles/My%032Server%033/x.txt"));
}

TEST_F(ScriptFileAccess, FolderCharacterRule) {
    struct Case {
        const char* folder;
        bool valid;
        bool validWithWildcards;
    };
    const std::vector<Case> cases = {
        {"a.zip/b/", true, true},  {"pics.kpak/", true, true}, {"1.nw/", true, true},
        {"a_-:%/B9/", true, true}, {"", true, true},           {"a.ZIP/", false, false},
        {"a..zip/", false, false}, {".zip/", false, false},    {"-.zip/", false, false},
        {"a.zip", false, false},   {"a.zipx/", false, false},  {"a b/", false, false},
        {"a/*/", false, true},     {"..", false, false},       {"a/../", false, false},
        {"a!/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidScriptFolder(c.folder, false), c.valid) << c.folder;
        EXPECT_EQ(isValidScriptFolder(c.folder, true), c.validWithWildcards) << c.folder << " (wildcards)";
    }
}

TEST_F(ScriptFileAccess, ImageSavePaths) {
    // Only the scriptfiles folder is kept in the user folder; a picture for levels goes to the
    // private folder. The extension is accepted in either case, but .gif is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"shot.png", "{P}shot.png"},
        {"pics/shot.JPEG", "{P}pics/shot.JPEG"},
        {"scriptfiles/a.jpg", "{U}scriptfiles/a.jpg"},
        {"levels/a.png", "{P}levels/a.png"},
        {"x.gif", ""},
        {"", ""},
        {"../shot.png", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(bytes(getScriptImageSavePath(str(path))), expand(expected)) << path;
    }
}

TEST_F(ScriptFileAccess, DocumentsPaths) {
    // A full path is accepted when it lies in the user folder and gives the same result as its
    // relative form. A folder with a blank is refused here, whereas getScriptAccessFile drops the
    // folder and keeps the name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"notes/x.txt", "{U}notes/x.txt"},
        {userPath("notes/x.txt"), "{U}notes/x.txt"},
        {"x.dat", "{U}x.dat"},
        {"/etc/x.txt", ""},
        {"../x.txt", ""},
        {"notes/", ""},
        {"a b/x.txt", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(bytes(getScriptDocumentsPath(str(path))), expand(expected)) << path;
    }
}

TEST_F(ScriptFileAccess, DocumentsPathsDoNotJudgeTheUserFolderItself) {
    // The blank and the .1 would fail the folder rule if they were part of the script's path. Only
    // what follows the user folder may be judged, or no path would work for such a user.
    const std::string odd = user.file("my docs.1/");
    setDataFolders(str(data.path()), str(odd));
    EXPECT_EQ(bytes(getScriptDocumentsPath("notes/x.txt")), odd + "notes/x.txt");
    EXPECT_EQ(bytes(getScriptDocumentsPath(str(odd + "x.txt"))), odd + "x.txt");
}

TEST_F(ScriptFileAccess, ProbePathsStayInTheDataAndUserFolders) {
    testing_support::TempDir outside;
    // Probes do not look at the extension, so x.bin passes here. A step upwards is refused even
    // where it would end inside the user folder, as in sub/.. does. The user folder is also
    // recognised without its final slash, which the substr cuts off.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x.bin", "{U}x.bin"},
        {"sub/x", "{U}sub/x"},
        {"", "{U}"},
        {userPath("x.bin"), "{U}x.bin"},
        {dataPath("levels/a.nw"), "{D}levels/a.nw"},
        {user.path().substr(0, user.path().size() - 1), "{U}"},
        {outside.file("x.bin"), ""},
        {"/etc/passwd", ""},
        {"../x.bin", ""},
        {userPath("../x.bin"), ""},
        {"sub/..", ""},
        {std::string("x\0.bin", 6), ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(bytes(getConfinedProbePath(str(name))), expand(expected)) << name;
    }
}

}  // namespace

}  // namespace script_file_access_test
