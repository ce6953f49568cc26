/*
 * Drives notifyFileUpdated and reloadFileDependants against a temporary user folder and checks
 * what they leave in the file index and whom they tell. The recording refreshers, host and script
 * events all append a line to the shared calls vector, so one comparison covers which calls
 * happened, with what names, and in what order. The fixture empties that vector, the index and the
 * refresher list before a case, and its scoped members put the global state back afterwards.
 * Modification times are mostly set by hand, because they decide which of several files with the
 * same name leads and how the others are ordered as alternatives.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace file_updates_test {

namespace {

using testing_support::bytes;
using testing_support::str;

// --- a recording world ---------------------------------------------------------------------

std::vector<std::string> calls;

void record(const std::string& call) {
    calls.push_back(call);
}

// Joins the fields of a refresh into one line, such as "images Walk.kani | walk.kani | .kani", so
// a wrong lower-case name or extension fails the same comparison as a wrong order.
std::string seen(const char* step, const FileRefresh& file) {
    return std::string(step) + " " + bytes(file.name) + " | " + bytes(file.lower) + " | " + bytes(file.ext);
}

// One recording refresher per step the cases use; only the animations one ends the walk.
bool images(const FileRefresh& file) {
    record(seen("images", file));
    return false;
}
bool fonts(const FileRefresh& file) {
    record(seen("fonts", file));
    return false;
}
bool sounds(const FileRefresh& file) {
    record(seen("sounds", file));
    return false;
}
bool maps(const FileRefresh& file) {
    record(seen("maps", file));
    return false;
}
// A second function for the maps step. Adding the same function twice to a step has no effect, so
// the order within a step can only be seen with two different ones.
bool mapsAgain(const FileRefresh& file) {
    record(seen("maps again", file));
    return false;
}
bool gui(const FileRefresh& file) {
    record(seen("gui", file));
    return false;
}
// The animations step's rule: an animation file feeds its animation and nothing else.
bool animations(const FileRefresh& file) {
    record(seen("animations", file));
    // True ends the walk, so a step after this one does not hear of a .kani file. Any other
    // extension gives false and the walk goes on.
    return file.ext == ".kani";
}

class FileUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        userFolder = dir.file("user/");
        setDataFolders(str(dir.file("data")), str(userFolder));
        // The "x" is only a placeholder: the function takes the path of a file and creates the
        // folders above it, and here just the user folder is wanted.
        createFoldersForFile(str(userFolder + "x"));
        clearFileIndex();
        calls.clear();
        // Starts from no refreshers at all, so a case sees only those it adds itself. The list
        // that was there before is held by refreshers_ and comes back when the fixture ends.
        fileRefreshers() = FileRefresherList();
    }
    // Runs before the fixture's members are destroyed, so the entries go while the temporary
    // folder and the recording hooks still exist.
    void TearDown() override { clearFileIndex(); }

    // Writes a user-folder file with a modification time.
    std::string file(const std::string& name, int time, const std::string& content = "bytes") {
        std::string path = dir.write("user/" + name, content);
        // Has to follow the write, which would otherwise stamp the file with the current time and
        // upset the order the cases build on.
        setFileModificationTime(str(path), time);
        return path;
    }
    // Picks the script events out of the mixed call log, keeping their order. Searching backwards
    // from position 0 can only match at the start, which makes it a prefix test, and 19 is the
    // length of "onLevelFileUpdated " with its space.
    std::vector<std::string> eventsRaised() const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.rfind("onLevelFileUpdated ", 0) == 0) out.push_back(call.substr(19));
        }
        return out;
    }
    static std::string leaderFolder(const std::string& name) {
        TResourceObject* entry = findFileEntry(str(name), 1);
        return entry ? bytes(entry->folder) : "<none>";
    }
    // Lists the folders in the order the entry holds its alternatives. The result is empty both
    // for a name without an entry and for an entry without alternatives, so cases that must tell
    // these apart check the leader as well.
    static std::vector<std::string> alternativeFolders(const std::string& name) {
        std::vector<std::string> out;
        if (TResourceObject* entry = findFileEntry(str(name), 1)) {
            for (int i = 0; i < entry->alternativeCount(); ++i)
                out.push_back(bytes(entry->getAlternative(i)->folder));
        }
        return out;
    }

    struct RecordingHost : HostProgram {
        void mapFileName(const TString& name) override { record("host " + bytes(name)); }
    } host_;
    struct RecordingEvents : ScriptEvents {
        void levelFileUpdated(const TString& name) override { record("onLevelFileUpdated " + bytes(name)); }
    } events_;
    // Order matters from here: members are destroyed in reverse, so the seams let go of host_ and
    // events_ before those objects die, and the saved host state is put back after the seams are
    // gone.
    ScopedValue<HostState> hostState_{hostState()};
    ScopedSeam<HostProgram> hostSeam_{host_};
    ScopedSeam<ScriptEvents> eventsSeam_{events_};
    ScopedValue<FileRefresherList> refreshers_{fileRefreshers()};
    testing_support::TempDir dir;
    std::string userFolder;
};

// --- the refresh: a walk over the registered steps -----------------------------------------

TEST_F(FileUpdatesTest, RefreshersRunByStepThenInTheOrderTheyWereAdded) {
    // The steps are added out of order on purpose: gui comes first here but last in the expected
    // calls, while maps and mapsAgain share a step and keep the order in which they were added.
    addFileRefresher(FileRefreshStep::gui, gui);
    addFileRefresher(FileRefreshStep::maps, maps);
    addFileRefresher(FileRefreshStep::images, images);
    addFileRefresher(FileRefreshStep::maps, mapsAgain);
    addFileRefresher(FileRefreshStep::fonts, fonts);
    // Adding again, or adding nothing, changes nothing: installs may run twice.
    addFileRefresher(FileRefreshStep::maps, maps);
    addFileRefresher(FileRefreshStep::sounds, nullptr);

    reloadFileDependants("a.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"images a.png | a.png | .png", "fonts a.png | a.png | .png",
                                               "maps a.png | a.png | .png", "maps again a.png | a.png | .png",
                                               "gui a.png | a.png | .png"}));
}

TEST_F(FileUpdatesTest, ARefresherCanEndTheWalk) {
    addFileRefresher(FileRefreshStep::images, images);
    addFileRefresher(FileRefreshStep::animations, animations);
    addFileRefresher(FileRefreshStep::sounds, sounds);

    reloadFileDependants("Walk.kani");
    EXPECT_EQ(calls, (std::vector<std::string>{"images Walk.kani | walk.kani | .kani",
                                               "animations Walk.kani | walk.kani | .kani"}))
        << "an animation file feeds its animation and nothing else";

    // The same three refreshers with a .wav file: animations now returns false, so the walk
    // reaches sounds, which the .kani file never did.
    calls.clear();
    reloadFileDependants("hit.wav");
    EXPECT_EQ(calls, (std::vector<std::string>{"images hit.wav | hit.wav | .wav",
                                               "animations hit.wav | hit.wav | .wav",
                                               "sounds hit.wav | hit.wav | .wav"}));
}

TEST_F(FileUpdatesTest, RefreshersSeeTheNameAsGivenAndThePlainLowerCaseName) {
    addFileRefresher(FileRefreshStep::images, images);
    struct Case {
        std::string given;  // {U} stands for the user folder
        std::string expected;
    };
    // The first field stays exactly as given, folder and case included. The second loses its
    // folder, its capitals and a final .enc, so "img/X.png.enc" gives "x.png" with the extension
    // ".png". A name without a dot has an empty extension, which leaves the trailing space in the
    // README row.
    const std::vector<Case> cases = {
        {"{U}fonts/Deco.TTF", "images {U}fonts/Deco.TTF | deco.ttf | .ttf"},
        {"levels/W.kmap", "images levels/W.kmap | w.kmap | .kmap"},
        {"{U}img/X.png.enc", "images {U}img/X.png.enc | x.png | .png"},
        {"README", "images README | readme | "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        calls.clear();
        // The user folder is only known at run time, so the table holds a marker for it. The loop
        // ends once no marker is left, which relies on the folder's own path not containing "{U}".
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find("{U}")) != std::string::npos;) text.replace(at, 3, userFolder);
            return text;
        };
        reloadFileDependants(str(expand(c.given)));
        EXPECT_EQ(calls, std::vector<std::string>{expand(c.expected)});
    }
}

TEST_F(FileUpdatesTest, WithNothingRegisteredEveryFileCopes) {
    // Includes an empty name and one that is nothing but the .enc ending, the two that leave the
    // least to work with once folder and ending are taken off.
    for (const char* name :
         {"a.png", "b.kani", "c.ttf", "d_en.po", "e.kmap", "f.wav", "g.png.enc", "", ".enc"}) {
        reloadFileDependants(name);
    }
    EXPECT_TRUE(calls.empty());

    // With no refreshers an empty log says nothing about the empty name, so one is added before
    // trying it again.
    addFileRefresher(FileRefreshStep::images, images);
    reloadFileDependants("");
    EXPECT_TRUE(calls.empty()) << "an empty name refreshes nothing";
}

TEST_F(FileUpdatesTest, AnAnnouncedFileIsRefreshedBetweenTheHostAndTheScripts) {
    addFileRefresher(FileRefreshStep::images, images);
    const std::string path = file("pics/a.png", 100);
    notifyFileUpdated(str(path), false);
    // The host and the refresher get the full path as it was passed in, while the scripts get it
    // relative to the user folder.
    EXPECT_EQ(calls, (std::vector<std::string>{"host " + path, "images " + path + " | a.png | .png",
                                               "onLevelFileUpdated pics/a.png"}));
}

// --- the index follows the disk ------------------------------------------------------------

TEST_F(FileUpdatesTest, ANewFileIsIndexedAndAnnouncedRelativeToTheUserFolder) {
    const std::string path = file("levels/new.nw", 1000);
    // Being on disk is not enough: the name has no entry until the notification, so the entry
    // found below must come from it.
    ASSERT_EQ(findFileEntry("new.nw", 1), nullptr);
    notifyFileUpdated(str(path), false);

    EXPECT_EQ(leaderFolder("new.nw"), userFolder + "levels/");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "host " + path) << "the host hears first, with the name as given";
    EXPECT_EQ(calls.back(), "onLevelFileUpdated levels/new.nw");
    EXPECT_GT(getFileNameCacheSaveTime(), 0.0) << "a cache save is scheduled";
}

TEST_F(FileUpdatesTest, KnownFilesKeepTheirEntryUnknownOnesAreLookedAtAgain) {
    const std::string path = file("t.txt", 100);
    notifyFileUpdated(str(path), false);
    setFileModificationTime(str(path), 500);

    // The second argument says the caller already knows the file. With true an existing entry is
    // left alone, so it still says 100 although the disk now says 500; with false the file is read
    // again and the entry moves to 500.
    notifyFileUpdated(str(path), true);
    EXPECT_EQ(findFileEntry("t.txt", 1)->modTime, 100u) << "known: the entry stays as it is";
    notifyFileUpdated(str(path), false);
    EXPECT_EQ(findFileEntry("t.txt", 1)->modTime, 500u);
    EXPECT_TRUE(alternativeFolders("t.txt").empty()) << "registered again, not a second time";

    // The flag only spares the lookup when there is an entry to keep. This file was never
    // announced, so even with true it has to be found on disk and indexed.
    const std::string late = file("late.txt", 200);
    notifyFileUpdated(str(late), true);
    EXPECT_EQ(leaderFolder("late.txt"), userFolder) << "known, but without an entry: looked up on disk";
}

TEST_F(FileUpdatesTest, ADeletedFileLeavesTheIndexAndItsNewestLocatedAlternativeLeads) {
    const std::string a = file("a/x.png", 100);
    const std::string b = file("b/x.png", 300);
    const std::string c = file("c/x.png", 200);
    // Announced with times 100, 300 and 200, the newest file (b) leads and the rest follow from
    // newest to oldest: c, then a.
    for (const std::string& path : {a, b, c}) notifyFileUpdated(str(path), false);
    ASSERT_EQ(leaderFolder("x.png"), userFolder + "b/");
    ASSERT_EQ(alternativeFolders("x.png"), (std::vector<std::string>{userFolder + "c/", userFolder + "a/"}));

    // The file goes first and is announced afterwards, so the notification finds nothing on disk
    // and treats it as a deletion. The lead then passes to c with 200, and a stays as its
    // alternative.
    removeFile(str(b));
    calls.clear();
    notifyFileUpdated(str(b), false);
    EXPECT_EQ(leaderFolder("x.png"), userFolder + "c/");
    EXPECT_EQ(alternativeFolders("x.png"), std::vector<std::string>{userFolder + "a/"});
    EXPECT_EQ(findEntryByFullPath(str(b)), nullptr);
    EXPECT_EQ(eventsRaised(), std::vector<std::string>{"b/x.png"}) << "users hear of the deletion too";
}

TEST_F(FileUpdatesTest, AnEntryThatIsAnAlternativeIsRegisteredAgainOnce) {
    const std::string a = file("a/y.txt", 100);
    const std::string b = file("b/y.txt", 200);
    const std::string c = file("c/y.txt", 300);
    for (const std::string& path : {a, b, c}) notifyFileUpdated(str(path), false);
    // Lifts an alternative above the leader: a goes from 100 to 400 and passes c with 300, which
    // drops to first alternative ahead of b with 200.
    setFileModificationTime(str(a), 400);
    notifyFileUpdated(str(a), false);
    EXPECT_EQ(leaderFolder("y.txt"), userFolder + "a/");
    EXPECT_EQ(alternativeFolders("y.txt"), (std::vector<std::string>{userFolder + "c/", userFolder + "b/"}));

    // Now an alternative gets older, from 200 to 50. It was last already and stays last; what
    // matters is that it is listed once, not a second time beside its old place.
    setFileModificationTime(str(b), 50);
    notifyFileUpdated(str(b), false);
    EXPECT_EQ(alternativeFolders("y.txt"), (std::vector<std::string>{userFolder + "c/", userFolder + "b/"}));
}

TEST_F(FileUpdatesTest, AnAlternativeWhosePrimaryVanishedTakesItsPlace) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known" : "looked at again");
        // The second round uses the same two paths again, so the entries of the first must go or
        // the announcements below would meet them.
        clearFileIndex();
        const std::string a = file("a/z.png", 100);
        const std::string b = file("b/z.png", 200);
        notifyFileUpdated(str(a), false);
        notifyFileUpdated(str(b), false);
        ASSERT_EQ(leaderFolder("z.png"), userFolder + "b/");

        // Only a is announced afterwards, so noticing that the leader b has no file any more is
        // left to the handling of its alternative. That has to work with the known flag set as
        // well, although the flag otherwise keeps entries as they are.
        removeFile(str(b));  // gone without a notification
        notifyFileUpdated(str(a), known);
        EXPECT_EQ(leaderFolder("z.png"), userFolder + "a/");
        EXPECT_TRUE(alternativeFolders("z.png").empty());
        EXPECT_EQ(findEntryByFullPath(str(b)), nullptr);
    }
}

TEST_F(FileUpdatesTest, AFileFetchedByUrlIsIndexedUnderWebfilesAndAnnouncedByItsUrl) {
    const std::string url = "http://example.com/pics/Cat.png";
    // The download is stored under its percent-escaped URL, which turns the whole address into a
    // single file name below webfiles.
    const std::string stored = "webfiles/" + bytes(percentEscapeFileName(str(url)));
    file(stored, 100, "cat");
    notifyFileUpdated(str(url), false);

    // Looking up the URL itself finds the entry, whose path leads to the escaped file. The script
    // event carries the URL too, not a path relative to the user folder as for other files.
    TResourceObject* entry = findFileEntry(str(url), 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(bytes(entry->getPath()), userFolder + stored);
    EXPECT_EQ(calls.front(), "host " + url);
    EXPECT_EQ(eventsRaised(), std::vector<std::string>{url});
}

// Writes the archive anew, replacing one already at that path. It returns void because the ASSERT
// macros leave a function with a plain return; a failure in here therefore does not stop the
// calling test by itself.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : members) {
        zip_fileinfo info = {};
        // Second, minute, hour, day, month and year, with months counted from 0: noon on 1 June
        // 2020. It is used because dosDate stays 0 in the cleared struct.
        info.tmz_date = {0, 0, 12, 1, 5, 2020};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

TEST_F(FileUpdatesTest, AChangedArchiveListsItsMembersAgainAndAnnouncesEachBeforeItself) {
    const std::string zip = dir.file("user/packs/pack.zip");
    createFoldersForFile(str(zip));
    writeZip(zip, {{"m1.png", "one"}, {"sub/m2.txt", "two"}});
    notifyFileUpdated(str(zip), false);
    // Members are announced with the archive's path as if it were a folder, and the archive itself
    // comes last, when its members can already be found.
    EXPECT_EQ(eventsRaised(), (std::vector<std::string>{"packs/pack.zip/m1.png", "packs/pack.zip/sub/m2.txt",
                                                        "packs/pack.zip"}));
    TResourceObject* m1 = findFileEntry("m1.png", 1);
    ASSERT_TRUE(m1);
    EXPECT_EQ(bytes(m1->folder), userFolder + "packs/pack.zip/");

    writeZip(zip, {{"m1.png", "one"}, {"sub/m2.txt", "two"}, {"m3.png", "three"}});
    // Both versions may be written within the same second, so the new one gets a time far from the
    // first (in 2033) to be recognised as changed.
    setFileModificationTime(str(zip), 2000000000);
    calls.clear();
    addFileRefresher(FileRefreshStep::images, images);
    notifyFileUpdated(str(zip), false);
    EXPECT_EQ(eventsRaised(), (std::vector<std::string>{"packs/pack.zip/m1.png", "packs/pack.zip/sub/m2.txt",
                                                        "packs/pack.zip/m3.png", "packs/pack.zip"}));
    // Compares pointers, not contents: code that holds an entry of a member must still be able to
    // use it after the archive is listed again.
    EXPECT_EQ(findFileEntry("m1.png", 1), m1) << "a member listed again keeps its entry";
    ASSERT_TRUE(findFileEntry("m3.png", 1));
    const std::string m3 = userFolder + "packs/pack.zip/m3.png";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "images " + m3 + " | m3.png | .png"), 1)
        << "the members' users are refreshed";
}

TEST_F(FileUpdatesTest, AMemberLeadingOverAnAlternativeIsNotDroppedForLackOfADiskFile) {
    const std::string zip = dir.file("user/packs/art.zip");
    createFoldersForFile(str(zip));
    writeZip(zip, {{"logo.png", "zipped"}});
    // This sets the time of the archive file only. The member keeps the 2020 date from its zip
    // record and so leads over the loose file with time 100.
    setFileModificationTime(str(zip), 100);
    notifyFileUpdated(str(zip), false);
    const std::string loose = file("img/logo.png", 100);  // older than the member (2020)
    notifyFileUpdated(str(loose), false);
    TResourceObject* leader = findFileEntry("logo.png", 1);
    ASSERT_TRUE(leader);
    ASSERT_TRUE(leader->isArchiveMember());

    // Announces an alternative whose leader has no file of its own on disk. Unlike a vanished
    // ordinary file, an archive member must not lose its lead for that, so leader and alternative
    // stay as they were.
    notifyFileUpdated(str(loose), false);
    EXPECT_EQ(findFileEntry("logo.png", 1), leader);
    EXPECT_EQ(alternativeFolders("logo.png"), std::vector<std::string>{userFolder + "img/"});
}

// --- detaching alternatives ----------------------------------------------------------------

TEST_F(FileUpdatesTest, DetachingAlternativesHandsTheLeadToTheFirst) {
    const std::string a = file("a/q.png", 300);
    const std::string b = file("b/q.png", 200);
    notifyFileUpdated(str(a), false);
    notifyFileUpdated(str(b), false);
    TResourceObject* primary = findFileEntry("q.png", 1);
    // Fetched before detaching, because afterwards the primary has no list to reach it through.
    TResourceObject* second = primary->getAlternative(0);
    detachAlternatives(primary);
    EXPECT_EQ(primary->alternatives, nullptr);
    EXPECT_EQ(second->owner, nullptr);
    EXPECT_TRUE(fileIndex().contains(second));
    // Detaching puts the new leader into the table but does not take the old one out, so it is
    // removed by hand. With a single alternative no list took the old primary over, and the test
    // has to delete it.
    fileIndex().remove(primary);
    delete primary;
    EXPECT_EQ(findFileEntry("q.png", 1), second);

    const std::string c = file("c/r.png", 300);
    const std::string d = file("d/r.png", 200);
    const std::string e = file("e/r.png", 100);
    for (const std::string& path : {c, d, e}) notifyFileUpdated(str(path), false);
    primary = findFileEntry("r.png", 1);
    TResourceObject* first = primary->getAlternative(0);
    detachAlternatives(primary);
    EXPECT_EQ(primary->alternatives, nullptr);
    EXPECT_EQ(first->owner, nullptr);
    EXPECT_EQ(primary->owner, first) << "with more alternatives the old primary joins the new one's list";
    // The two are e and the old primary. Since that list now holds the old primary, the test takes
    // it out of the table but does not delete it as it did above.
    EXPECT_EQ(first->alternativeCount(), 2);
    fileIndex().remove(primary);  // the caller's part: the old primary leaves the table
    EXPECT_EQ(findFileEntry("r.png", 1), first);
}

}  // namespace

}  // namespace file_updates_test
