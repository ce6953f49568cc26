/*
 * Runs the base file-system helpers against tables of strings and against real files in temporary
 * folders, checking return values, the bytes left on disk and the logged lines. Path rules are
 * pure string functions, so their tests touch no files. Failing writes are provoked in three ways:
 * a device that is full, a file size limit on the process, and a recorder that makes one named
 * step fail and lists the steps taken. A LogCapture has to exist before the call whose lines it
 * checks. Several tests finish by listing the folder, so a leftover temporary file shows up as an
 * extra name.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/tests/RecordedWriteCalls.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace file_system_test {

namespace {

using testing_support::bytes;
using testing_support::str;

using testing_support::LogCapture;
using testing_support::TempDir;

// Sorts the names because a folder listing comes in no fixed order. The comparison is by byte
// value, so expected lists have to be written that way: "saved.log" before "saved.txt", and
// capitals before small letters. The list is only read and stays with the caller.
std::vector<std::string> sortedNames(TStringList* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(bytes(list->get(i)));
    std::sort(names.begin(), names.end());
    return names;
}

// --- path-name rules -----------------------------------------------------------------------

struct PathCase {
    const char* name;
    // Every rule in the table shares this one signature, which lets a single loop call them all.
    std::function<TString(const TString&)> rule;
    // A std::string rather than a C string, because some rows hold a zero byte in the middle, such
    // as the three bytes of "a\0b".
    std::string input;
    std::string expected;
};

// An escape is a percent sign and three decimal digits, so a dot (46) becomes %046. Unescaping
// keeps the low 8 bits: %256 gives one zero byte, while %000 gives nothing at all. Three
// non-digits still count as an escape and yield 0xFF, so "%xyz!" becomes that byte and "!". At the
// end of the text fewer digits are enough: "a%04" ends in byte 4.
TEST(FileSystemPathRules, TakePathsApartExactly) {
    // Account paths pick a folder first. A pc id uses its last two digits, padded with a zero:
    // 12345 goes to g45 and 7 to g07; an id that is no number becomes -1 and lands in g01. A plain
    // name uses its first two characters, as in Al/Alice.txt, and falls back to "special" when
    // these are missing or need escaping. Extensions run from the last dot, plain or escaped, to
    // the end without stopping at a separator, hence ".old/readme".
    const std::vector<PathCase> cases = {
        {"folder of a file", getFileFolder, "a/b/c.png", "a/b/"},
        {"folder of a folder path", getFileFolder, "a/b/", "a/b/"},
        {"folder of a bare name", getFileFolder, "b.png", ""},
        {"folder with backslashes", getFileFolder, "a\\b\\c.png", "a\\b\\"},
        {"name is trimmed of blanks", getFileName, "a/ b.png ", "b.png"},
        {"name trims no-break spaces", getFileName, "a/\xA0n.txt\xA0", "n.txt"},
        {"name of a folder path", getFileName, "a/b/", ""},
        {"name after a backslash", getFileName, "x\\y.txt", "y.txt"},
        {"name of a bare name", getFileName, "b.png", "b.png"},
        {"title cuts the last dot", getFileTitle, "a/B.tar.gz", "B.tar"},
        {"title keeps case", getFileTitle, "x/A.B.C", "A.B"},
        {"title of a dot file", getFileTitle, "x/.hidden", ""},
        {"title without a dot", getFileTitle, "x/README", "README"},
        {"lower name", getLowerFileName, "a/B.PNG", "b.png"},
        {"lower name is not trimmed", getLowerFileName, "a/ B ", " b "},
        {"lower name lowers ASCII only", getLowerFileName, "\xC9.A", "\xC9.a"},
        {"lower title cuts the first dot", getLowerFileTitle, "a/B.tar.gz", "b"},
        {"lower title of A.B.C", getLowerFileTitle, "x/A.B.C", "a"},
        {"lower title without a dot", getLowerFileTitle, "x/Name", "name"},
        {"lower name or URL keeps a URL", getLowerFileNameOrUrl, "a://b/C.PNG", "a://b/C.PNG"},
        {"lower name or URL keeps an escaped URL", getLowerFileNameOrUrl, "a%058%047%047b%047C.PNG",
         "a%058%047%047b%047C.PNG"},
        {"lower name or URL of a path", getLowerFileNameOrUrl, "x/Y.PNG", "y.png"},
        {"lower title or URL keeps a URL", getLowerFileTitleOrUrl, "http://h/A.B", "http://h/A.B"},
        {"lower title or URL of a path", getLowerFileTitleOrUrl, "d/A.B", "a"},
        {"image title cuts .gif", getLowerImageTitle, "Head12.GIF", "head12"},
        {"image title cuts the first .gif", getLowerImageTitle, "a.gif.gif", "a"},
        {"image title of another type", getLowerImageTitle, "x/Body.PNG", "body.png"},
        {"extension lower-cased", getFileExtension, "a/b.PNG", ".png"},
        {"extension crosses separators", getFileExtension, "dir.old/readme", ".old/readme"},
        {"escaped dot", getFileExtension, "pics%046PNG", ".png"},
        {"last dot wins", getFileExtension, "a.tar.GZ", ".gz"},
        {"escaped dot after a dot", getFileExtension, "x.tar%046GZ", ".gz"},
        {"escaped dot at the end", getFileExtension, "a%046", "."},
        {"percent with two characters", getFileExtension, "a%04", ""},
        {"no dot", getFileExtension, "dir/readme", ""},
        {"slashes normalised", normalizeSlashes, "a\\b/c", "a/b/c"},
        {"escape blank and dot", percentEscapeFileName, "my file.txt", "my%032file%046txt"},
        {"escape URL characters", percentEscapeFileName, "a:/", "a%058%047"},
        {"escape a high byte", percentEscapeFileName, "\xC8", "%200"},
        {"escape the zero byte", percentEscapeFileName, std::string("a\0b", 3), "a%000b"},
        {"escape empty", percentEscapeFileName, "", ""},
        {"unescape", percentUnescapeFileName, "my%032file%046txt", "my file.txt"},
        {"unescape %000 gives nothing", percentUnescapeFileName, "a%000b", "ab"},
        {"unescape keeps the low 8 bits", percentUnescapeFileName, "%256", std::string("\0", 1)},
        {"unescape short at the end", percentUnescapeFileName, "a%04", "a\x04"},
        {"unescape a lone percent", percentUnescapeFileName, "a%", "a"},
        {"unescape non-digits", percentUnescapeFileName, "%xyz!", "\xFF!"},
        {"account of a pc id", getAccountFilePath, "pc:12345", "g45/12345.txt"},
        {"account of a one-digit pc id", getAccountFilePath, "pc:7", "g07/7.txt"},
        {"account of a pc id that is no number", getAccountFilePath, "pc:abc", "g01/-1.txt"},
        {"account of a plain name", getAccountFilePath, "Alice", "Al/Alice.txt"},
        {"account name escaped after its folder", getAccountFilePath, "Jo.x", "Jo/Jo%046x.txt"},
        {"account of a high byte", getAccountFilePath, "\xE9", "special/%233.txt"},
        {"account of one character", getAccountFilePath, "a", "special/a.txt"},
        {"account with a blank second", getAccountFilePath, "a b", "special/a%032b.txt"},
        {"account that is a path", getAccountFilePath, "../x", "special/%046%046%047x.txt"},
    };
    for (const PathCase& c : cases) {
        // Comparing whole std::strings covers the bytes after a zero too, where a C string
        // comparison would stop early.
        EXPECT_EQ(bytes(c.rule(str(c.input))), c.expected) << c.name;
    }
}

// Zero is left out because %000 unescapes to nothing, so that byte cannot come back. The percent
// sign itself, byte 37, is among the inputs and has to survive as well.
TEST(FileSystemPathRules, EscapingRoundTripsEveryByteButZero) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    TString escaped = percentEscapeFileName(str(all));
    for (int i = 0; i < escaped.length(); ++i) {
        char c = escaped.charAt(i);
        // Stops at the first bad byte, so a broken escape reports one position instead of
        // hundreds.
        ASSERT_TRUE(fileNameCharacters().indexOf(c) >= 0 || c == '%') << "unsafe byte at " << i;
    }
    EXPECT_EQ(bytes(percentUnescapeFileName(escaped)), all);
}

// The call works on the lower-cased title and rewrites its first argument. For "heads/head12.gif"
// with prefix "head" the title is "head12", the rest "12" is left in the name and 12 is returned.
// If the rest is no number, as in "headx.gif", the name still becomes "x" but the result is -1. If
// the prefix does not match, or is not shorter than the title, the name becomes the whole title.
TEST(FileSystemPathRules, ImageNumbers) {
    struct Case {
        const char* name;
        const char* file;
        const char* prefix;
        int number;
        const char* nameAfter;
    };
    // The prefix is not lower-cased along with the title, so "Head" cannot match "head12" and
    // callers have to pass small letters.
    const std::vector<Case> cases = {
        {"body image", "Body3.gif", "body", 3, "3"},
        {"head image", "heads/head12.gif", "head", 12, "12"},
        {"prefix as long as the title", "Body3.gif", "bodybody", -1, "body3"},
        {"prefix equal to the title", "head.gif", "head", -1, "head"},
        {"rest is not a number", "headx.gif", "head", -1, "x"},
        {"prefix compared case-sensitively", "Head12.GIF", "Head", -1, "head12"},
        {"other prefix", "body3.gif", "head", -1, "body3"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, since the call overwrites it.
        TString name = c.file;
        EXPECT_EQ(getImageNumber(name, c.prefix), c.number) << c.name;
        EXPECT_STREQ(name.text(), c.nameAfter) << c.name;
    }
}

// --- queries -------------------------------------------------------------------------------

TEST(FileSystemQueries, RegularFilesFoldersAndMissingPaths) {
    TempDir dir;
    std::string file = dir.write("sub/f.bin", std::string(1234, 'x'));
    std::string folder = dir.path() + "sub";

    EXPECT_TRUE(isRegularFile(file.c_str()));
    EXPECT_EQ(getFileSize(file.c_str()), 1234);
    EXPECT_FALSE(isRegularFile(folder.c_str()));
    // A folder answers like a missing path: size 0 and time 0. A size of 0 therefore does not tell
    // whether a file exists; isRegularFile does.
    EXPECT_EQ(getFileSize(folder.c_str()), 0);
    EXPECT_EQ(getFileModificationTime(folder.c_str()), 0);
    EXPECT_EQ(getFileSize(dir.file("missing").c_str()), 0);

    // A folder is found with no separator at the end, with a slash or with a backslash.
    EXPECT_TRUE(folderExists(folder.c_str()));
    EXPECT_TRUE(folderExists((folder + "/").c_str()));
    EXPECT_TRUE(folderExists((folder + "\\").c_str()));
    EXPECT_FALSE(folderExists(file.c_str()));
    EXPECT_FALSE(folderExists(dir.file("missing/").c_str()));

    // Sets a fixed time so that the value read back can be compared exactly, whatever the clock
    // says.
    setFileModificationTime(file.c_str(), 1000000000);
    EXPECT_EQ(getFileModificationTime(file.c_str()), 1000000000);
    // Starts both outputs at -1, which is neither expected value, so the checks below show that
    // the call really filled them.
    int size = -1, time = -1;
    EXPECT_TRUE(getFileSizeAndTime(file.c_str(), size, time));
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(time, 1000000000);
    // On failure the outputs have to stay as they were; a caller may rely on its own defaults
    // surviving a false result.
    size = time = -1;
    EXPECT_FALSE(getFileSizeAndTime(folder.c_str(), size, time));
    EXPECT_EQ(size, -1);
    EXPECT_EQ(time, -1);

    EXPECT_EQ(removeFile(file.c_str()), 0);
    EXPECT_FALSE(dir.exists("sub/f.bin"));
    // The file is already gone, so a second removal reports -1 instead of passing as success.
    EXPECT_EQ(removeFile(file.c_str()), -1);
}

TEST(FileSystemQueries, EmptyPathsAndZeroBytesNeverReachTheFileSystem) {
    TempDir dir;
    dir.write("a.txt", "abc");
    // With the zero byte the system call would see only the folder (or the file) before it.
    TString folderThenZero = str(dir.path() + std::string("\0x", 2));
    TString fileThenZero = str(dir.file("a.txt") + std::string("\0", 1));

    // An empty path gets the same answers as a missing one: false, size 0, and -1 from removal.
    EXPECT_FALSE(folderExists(""));
    EXPECT_FALSE(isRegularFile(""));
    EXPECT_EQ(getFileSize(""), 0);
    EXPECT_EQ(removeFile(""), -1);
    EXPECT_FALSE(folderExists(folderThenZero));
    EXPECT_FALSE(isRegularFile(fileThenZero));
    EXPECT_EQ(getFileSize(fileThenZero), 0);
    EXPECT_EQ(removeFile(fileThenZero), -1);
    // Had the path been cut at its zero byte, the removal above would have deleted this file.
    EXPECT_TRUE(dir.exists("a.txt"));
}

// The flag needs both a folder and a name; with either one empty the result is 0. The test creates
// nothing at this path beforehand.
TEST(FileSystemQueries, LocationFlags) {
    EXPECT_EQ(getFileLocationFlags("/f/", "n"), 2);
    EXPECT_EQ(getFileLocationFlags("", "n"), 0);
    EXPECT_EQ(getFileLocationFlags("/f/", ""), 0);
}

// --- folders ---------------------------------------------------------------------------------

TEST(FileSystemFolders, CreateFoldersForFileMakesEveryMissingAncestor) {
    // Whatever follows the last separator counts as the file name and is not created:
    // a/b/c/file.txt makes a, a/b and a/b/c only.
    TempDir dir;
    createFoldersForFile(dir.file("a/b/c/file.txt").c_str());
    EXPECT_TRUE(folderExists(dir.file("a/b/c/").c_str()));
    EXPECT_FALSE(dir.exists("a/b/c/file.txt"));

    createFoldersForFile(dir.file("a/b/c/d/").c_str());  // a folder path creates the folder itself
    EXPECT_TRUE(folderExists(dir.file("a/b/c/d").c_str()));

    createFoldersForFile("plainname.txt");  // no separator: nothing
    EXPECT_FALSE(folderExists("plainname.txt"));
}

TEST(FileSystemFolders, CreateFoldersForFileSurvivesAbsurdlyDeepPaths) {
    TempDir dir;
    // Below a regular file every mkdir fails at once, so this measures only the walk itself:
    // no recursion per separator, no copy of the path per ancestor.
    std::string deep = dir.write("plainfile", "x") + "/";
    // Gives a path of more than 200000 characters with 100000 ancestors. Copying the path once per
    // ancestor would move about 10 billion bytes, and one stack frame per separator could exhaust
    // the stack.
    for (int i = 0; i < 100000; ++i) deep += "d/";
    createFoldersForFile(str(deep + "f.txt"));
    EXPECT_TRUE(isRegularFile(dir.file("plainfile").c_str()));
}

// The two flags choose kinds, and an archive belongs to both: b.ZIP is listed with files only and
// also with folders only. That check ignores case, while the name pattern does not, so "*.zip"
// finds nothing here. The pattern applies to folders as well as files.
TEST(FileSystemFolders, ListFolderChoosesEntriesByKind) {
    TempDir dir;
    dir.write("a.txt", "1");
    dir.write("b.ZIP", "2");
    dir.write("c.png", "3");
    // Creates the folder "sub" on the way. inner.txt appears in no expected list, because only
    // direct entries are listed.
    dir.write("sub/inner.txt", "4");
    ::mkdir(dir.file("empty").c_str(), 0775);
    TString folder = dir.path().c_str();

    struct Case {
        const char* name;
        const char* pattern;
        bool files, folders;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"everything", "*", true, true, {"a.txt", "b.ZIP", "c.png", "empty", "sub"}},
        {"empty pattern means all", "", true, true, {"a.txt", "b.ZIP", "c.png", "empty", "sub"}},
        {"files only", "*", true, false, {"a.txt", "b.ZIP", "c.png"}},
        {"folders and archives", "*", false, true, {"b.ZIP", "empty", "sub"}},
        {"neither", "*", false, false, {}},
        {"pattern", "*.txt", true, true, {"a.txt"}},
        {"pattern is case-sensitive", "*.zip", true, true, {}},
        {"pattern over folders", "s*", false, true, {"sub"}},
    };
    for (const Case& c : cases) {
        // The caller owns the returned list, so each one goes straight into a unique_ptr.
        std::unique_ptr<TStringList> list(listFolder(folder, c.pattern, c.files, c.folders));
        EXPECT_EQ(sortedNames(list.get()), c.expected) << c.name;
    }

    // A folder that does not exist gives an empty list, not a null pointer, so callers can loop
    // over the result without a check.
    std::unique_ptr<TStringList> missing(listFolder(dir.file("nothere/").c_str(), "*", true, true));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0);
}

// --- copying ---------------------------------------------------------------------------------

TEST(FileSystemCopy, CopyFileCopiesEveryByte) {
    TempDir dir;
    std::string content;
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating, so zero bytes and high
    // bytes are copied too.
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
    dir.write("src.bin", content);
    dir.write("dst.bin", "old and longer than nothing");

    LogCapture log;
    // The target comes first and the source second, here and in copyFolder. The target already
    // exists and has to be replaced completely.
    EXPECT_TRUE(copyFile(dir.file("dst.bin").c_str(), dir.file("src.bin").c_str()));
    EXPECT_EQ(dir.read("dst.bin"), content);
    EXPECT_TRUE(log.texts().empty());
    std::unique_ptr<TStringList> names(listFolder(dir.path().c_str(), "*", true, true));
    EXPECT_EQ(sortedNames(names.get()), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

// Emptying the target before reading the source would destroy the only copy, since both are the
// same file.
TEST(FileSystemCopy, CopyFileOntoItselfKeepsTheFile) {
    TempDir dir;
    dir.write("same.txt", "keep me");
    EXPECT_TRUE(copyFile(dir.file("same.txt").c_str(), dir.file("same.txt").c_str()));
    EXPECT_EQ(dir.read("same.txt"), "keep me");
}

// A source that cannot be read fails silently, while a target that cannot be opened or written
// logs one line. The rows pin down that difference as well as the false result.
TEST(FileSystemCopy, FailedCopiesReportAndLeaveTheTargetAlone) {
    TempDir dir;
    dir.write("src.txt", "new");
    dir.write("dst.txt", "old");
    ::mkdir(dir.file("adir").c_str(), 0775);
    dir.write("adir/inside.txt", "x");

    struct Case {
        const char* name;
        std::string target, source;
        std::vector<std::string> log;
    };
    // On Linux /dev/full opens normally but refuses each write as if the disk were full, so its
    // row expects the "write" message rather than the "open" one.
    const std::vector<Case> cases = {
        {"source missing", dir.file("dst.txt"), dir.file("nosuch.txt"), {}},
        {"source is a folder", dir.file("dst.txt"), dir.file("adir"), {}},
        {"target folder missing",
         dir.file("no/dst.txt"),
         dir.file("src.txt"),
         {"Couldn't open " + dir.file("no/dst.txt") + " for writing!"}},
        {"target is a folder",
         dir.file("adir"),
         dir.file("src.txt"),
         {"Couldn't open " + dir.file("adir") + " for writing!"}},
        {"target cannot take the bytes", "/dev/full", dir.file("src.txt"), {"Couldn't write /dev/full!"}},
    };
    for (const Case& c : cases) {
        // A new capture per row keeps the lines of earlier rows out of the comparison.
        LogCapture log;
        EXPECT_FALSE(copyFile(c.target.c_str(), c.source.c_str())) << c.name;
        EXPECT_EQ(log.texts("files"), c.log) << c.name;
    }
    EXPECT_EQ(dir.read("dst.txt"), "old");
    EXPECT_TRUE(folderExists(dir.file("adir").c_str()));
    EXPECT_EQ(dir.read("adir/inside.txt"), "x");
}

// Caps the size of files this process may write, so that writes after a successful open fail
// (a disk that fills up halfway through a save).
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns an error instead, which is what the tests need.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Starts from the old values and lowers only the soft limit. The hard limit stays, so the
        // destructor may raise the soft one again without special rights.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Lifts the limit before restoring the signal handler. In the other order a write in between
    // could still end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    // False when the limit could not be set. A test has to check this first, or its writes would
    // simply succeed.
    bool active() const { return active_; }

private:
    rlimit old_{};
    // The handler in place before, put back at the end so that later tests in the same process see
    // no change.
    sighandler_t oldHandler_;
    bool active_ = false;
};

TEST(FileSystemWriting, WriteErrorsAfterOpeningFailAndKeepTheOldFile) {
    TempDir dir;
    std::string big(100000, 'n');
    dir.write("src.bin", big);
    dir.write("copy.txt", "old copy");
    dir.write("saved.txt", "old save");
    dir.write("saved.log", "old log");

    LogCapture log;
    {
        // Each save below tries to write 100000 bytes against a limit of 4096. The limit ends with
        // this block, before the results are checked.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(copyFile(dir.file("copy.txt").c_str(), dir.file("src.bin").c_str()));
        // The last argument selects the way of writing: 0 replaces the file, 1 appends, and 2
        // writes in place.
        EXPECT_FALSE(saveBytesToFile(dir.file("saved.txt").c_str(), big.data(), 100000, 0));
        EXPECT_FALSE(saveBytesToFile(dir.file("saved.log").c_str(), big.data(), 100000, 0));
        EXPECT_FALSE(saveBytesToFile(dir.file("new.txt").c_str(), big.data(), 100000, 1));
    }
    EXPECT_EQ(dir.read("copy.txt"), "old copy");
    EXPECT_EQ(dir.read("saved.txt"), "old save");
    EXPECT_EQ(dir.read("saved.log"), "old log");
    // Four writes fail but only three lines are expected: the failure on saved.log is not logged.
    EXPECT_EQ(log.texts("files"), (std::vector<std::string>{"Couldn't write " + dir.file("copy.txt") + "!",
                                                            "Couldn't write " + dir.file("saved.txt") + "!",
                                                            "Couldn't write " + dir.file("new.txt") + "!"}));
    // No temporary file is left behind.
    std::unique_ptr<TStringList> names(listFolder(dir.path().c_str(), "*", true, true));
    // new.txt is expected here although its save failed, because appending creates the target
    // itself rather than a temporary file.
    EXPECT_EQ(sortedNames(names.get()),
              (std::vector<std::string>{"copy.txt", "new.txt", "saved.log", "saved.txt", "src.bin"}));
}

// A negative count, or null data with a positive count, is refused with one logged line each, and
// the old content has to survive both calls.
TEST(FileSystemWriting, ABadByteCountNeverDeletesTheFile) {
    TempDir dir;
    dir.write("keep.txt", "keep");
    LogCapture log;
    EXPECT_FALSE(saveBytesToFile(dir.file("keep.txt").c_str(), "x", -1, 0));
    EXPECT_FALSE(saveBytesToFile(dir.file("keep.txt").c_str(), nullptr, 5, 0));
    EXPECT_EQ(dir.read("keep.txt"), "keep");
    EXPECT_EQ(log.texts("files").size(), 2u);
}

TEST(FileSystemWriting, ReplacingAFileWithTheLongestNameWorks) {
    TempDir dir;
    // A temporary name made by adding to the target's name would pass the 255-byte limit and could
    // not be created, so the save has to name its temporary file some other way.
    std::string name(255, 'n');  // the longest name the file system takes
    dir.write(name, "old");
    EXPECT_TRUE(saveBytesToFile(dir.file(name).c_str(), "new", 3, 0));
    EXPECT_EQ(dir.read(name), "new");
    EXPECT_TRUE(copyFile(dir.file(name).c_str(), dir.file(name).c_str()));
    std::unique_ptr<TStringList> names(listFolder(dir.path().c_str(), "*", true, true));
    // One entry means that both the save and the copy onto itself cleared away their temporary
    // files.
    EXPECT_EQ(names->count(), 1);
}

// --- durable saves ---------------------------------------------------------------------------

// Each row makes one step of a replacing save fail (or none); both replacing saves run every
// row over an old file. A failure before the rename leaves the old bytes; one at the folder's
// flush comes after the new file is in place, which the save then reports but counts as done.
TEST(FileSystemWriting, ReplacingSavesFlushBeforeAndAfterTheRenameAndFailAtAnyStepCleanly) {
    // The full order matters: the bytes are flushed and the file closed before the rename, and the
    // folder is flushed after it, so that the new name is durable too.
    const std::vector<std::string> allSteps = {"open", "write", "fsync", "close", "rename", "syncFolder"};
    struct Row {
        const char* name;
        const char* failing;  // "": nothing fails
        // The errno value the failing step reports. It changes the outcome: EIO from fsync fails
        // the save, while EINVAL from the same step is accepted and the remaining steps run.
        int error;
        std::vector<std::string> calls;
        bool result;
        bool replaced;
        const char* line;  // the one logged line, before the path: "open", "write" or "folder"
    };
    // Once the file is open it is closed on each path, even after a failed write: ENOSPC gives
    // open, write, close, with no flush and no rename. A failing close also stops the save before
    // the rename, so the old file stays.
    const std::vector<Row> rows = {
        {"nothing fails", "", 0, allSteps, true, true, nullptr},
        {"open fails", "open", EIO, {"open"}, false, false, "open"},
        {"write fails", "write", ENOSPC, {"open", "write", "close"}, false, false, "write"},
        {"file flush fails", "fsync", EIO, {"open", "write", "fsync", "close"}, false, false, "write"},
        {"close fails", "close", EIO, {"open", "write", "fsync", "close"}, false, false, "write"},
        {"rename fails", "rename", EIO, {"open", "write", "fsync", "close", "rename"}, false, false, "write"},
        {"folder flush fails", "syncFolder", EIO, allSteps, true, true, "folder"},
        // A file system that cannot flush a file or folder leaves nothing to wait for.
        {"file flush not supported", "fsync", EINVAL, allSteps, true, true, nullptr},
        {"folder flush not supported", "syncFolder", EINVAL, allSteps, true, true, nullptr},
    };
    struct Save {
        const char* name;
        std::function<bool(const TString&, const std::string&)> save;
    };
    // Both ways of saving have to go through the same steps, so they share the rows: 2 saves by 9
    // rows make 18 runs, each in its own folder.
    const std::vector<Save> saves = {
        {"replacing save",
         [](const TString& path, const std::string& data) {
             return saveBytesToFile(path, data.data(), static_cast<int>(data.size()), 0);
         }},
        {"private save",
         [](const TString& path, const std::string& data) {
             return savePrivateFile(path, data.data(), static_cast<int>(data.size()));
         }},
    };
    const std::string newBytes(3000, 'n');
    for (const Save& save : saves) {
        for (const Row& row : rows) {
            const std::string label = std::string(save.name) + ", " + row.name;
            TempDir dir;
            const std::string path = dir.write("options.txt", "the old options");
            LogCapture log;
            bool result;
            std::vector<std::string> calls;
            std::vector<std::string> folders;
            {
                // The recorder lives only inside this block, so its lists are copied out before it
                // goes, and the checks below run without a forced failure.
                write_calls_test::RecordedWriteCalls recorded(row.failing, row.error);
                result = save.save(str(path), newBytes);
                calls = recorded.names();
                folders = recorded.folders();
            }
            EXPECT_EQ(result, row.result) << label;
            EXPECT_EQ(calls, row.calls) << label;
            // Derived from the expected steps: the folder is recorded whenever its flush is tried,
            // even in the row where that flush fails.
            const bool folderFlushed = std::count(row.calls.begin(), row.calls.end(), "syncFolder") > 0;
            EXPECT_EQ(folders,
                      folderFlushed ? std::vector<std::string>{dir.path()} : std::vector<std::string>{})
                << label << ": the target's own folder";
            EXPECT_EQ(dir.read("options.txt"), row.replaced ? newBytes : "the old options") << label;
            std::vector<std::string> expectedLog;
            // A null line means that nothing may be logged.
            if (row.line) {
                const std::string kind = row.line;
                expectedLog.push_back(kind == "open"    ? "Couldn't open " + path + " for writing!"
                                      : kind == "write" ? "Couldn't write " + path + "!"
                                                        : "Couldn't flush the folder of " + path + "!");
            }
            // Compares all captured lines, not just those under "files", so a stray message of
            // another kind fails the row too.
            EXPECT_EQ(log.texts(), expectedLog) << label;
            std::unique_ptr<TStringList> names(listFolder(dir.path().c_str(), "*", true, true));
            EXPECT_EQ(sortedNames(names.get()), std::vector<std::string>{"options.txt"})
                << label << ": no temporary file is left";
        }
    }
}

// Appending and writing in place put nothing new in place, so they are not flushed (and get no
// slower).
TEST(FileSystemWriting, AppendingAndInPlaceWritesAreNotFlushed) {
    TempDir dir;
    dir.write("chat.txt", "line 1\n");
    std::vector<std::string> appended, inPlace;
    {
        // Without arguments no step is made to fail; the steps are only recorded. Each save has
        // its own recorder, so the two lists cannot mix.
        write_calls_test::RecordedWriteCalls recorded;
        EXPECT_TRUE(saveBytesToFile(dir.file("chat.txt").c_str(), "line 2\n", 7, 1));
        appended = recorded.names();
    }
    {
        write_calls_test::RecordedWriteCalls recorded;
        // notes.txt does not exist yet, so writing in place has to create it.
        EXPECT_TRUE(saveBytesToFile(dir.file("notes.txt").c_str(), "notes", 5, 2));
        inPlace = recorded.names();
    }
    // No fsync, rename or syncFolder may appear: both ways write straight to the target.
    EXPECT_EQ(appended, (std::vector<std::string>{"open", "write", "close"}));
    EXPECT_EQ(inPlace, (std::vector<std::string>{"open", "write", "close"}));
    EXPECT_EQ(dir.read("chat.txt"), "line 1\nline 2\n");
    EXPECT_EQ(dir.read("notes.txt"), "notes");
}

TEST(FileSystemCopy, CopyFolderCopiesTheTree) {
    TempDir dir;
    dir.write("src/a.txt", "A");
    dir.write("src/x/b.txt", "B");
    dir.write("src/x/y/c.txt", "C");
    ::mkdir(dir.file("src/emptydir").c_str(), 0775);

    // Neither out nor out/copy exists yet, so the copy has to create the target's parents. Empty
    // folders are copied as well, not just the ones with files.
    copyFolder(dir.file("out/copy/").c_str(), dir.file("src/").c_str());
    EXPECT_EQ(dir.read("out/copy/a.txt"), "A");
    EXPECT_EQ(dir.read("out/copy/x/b.txt"), "B");
    EXPECT_EQ(dir.read("out/copy/x/y/c.txt"), "C");
    EXPECT_TRUE(folderExists(dir.file("out/copy/emptydir/").c_str()));

    // A missing source must not leave an empty target folder behind.
    copyFolder(dir.file("nothing/").c_str(), dir.file("missing/").c_str());
    EXPECT_FALSE(dir.exists("nothing"));
}

TEST(FileSystemCopy, CopyFolderIntoItselfOrThroughALoopEnds) {
    TempDir dir;
    dir.write("src/a.txt", "A");
    // The target lies inside the source, so the copy could find its own output and copy it again
    // without end. The check below for backup/backup shows that it does not descend into it.
    copyFolder(dir.file("src/backup/").c_str(), dir.file("src/").c_str());
    EXPECT_EQ(dir.read("src/backup/a.txt"), "A");
    EXPECT_FALSE(dir.exists("src/backup/backup"));

    TempDir loopDir;
    loopDir.write("src/a.txt", "A");
    // The link src/up points back to src, so src/up/up/a.txt is the same file as src/a.txt and the
    // tree has no bottom.
    ASSERT_EQ(::symlink(loopDir.file("src").c_str(), loopDir.file("src/up").c_str()), 0);
    copyFolder(loopDir.file("out/").c_str(), loopDir.file("src/").c_str());
    EXPECT_EQ(loopDir.read("out/a.txt"), "A");
    // Links to folders are followed, at least two levels deep here. The exact depth is left open;
    // what counts is that the copy returns.
    EXPECT_EQ(loopDir.read("out/up/up/a.txt"), "A");
}

}  // namespace

}  // namespace file_system_test
