// Update packages: manifests read into their records, the registry across connects, the request
// (packet 159, read back with the peer's own decoder), the progress the server's packets give, and
// the script functions about packages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/TUpdatePackage.h"
#include "net/UpdatePackageSteps.h"
#include "net/tests/TransfersSupport.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/WithoutPermissionOverride.h"
#include "testing/peer/UpdatePackagePackets.h"

// Everything below is local to this file (the tests build in unity batches).
namespace update_packages_test {

using namespace transfers_test;
using net_test::str;
using testing_support::str;

namespace {

// The current server's name decides how packages are treated. Under the first, program files are
// refused and packages are ordinary; under the second, programs are accepted and new packages
// become system packages. The blank in the first name also makes the package folder's escaping
// visible.
const char* const kGameServer = "Main Server";
const char* const kLoginServer = "login1";

// A name missing from the table records a failure and gives back an empty value, so the test goes
// on to its other checks instead of calling through null.
TNativeValue callGlobal(const char* name, std::vector<TNativeValue> args = {}) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    EXPECT_NE(entry, nullptr) << name;
    if (!entry || !entry->function) return {};
    return entry->function(args);
}

// The method comes from the package's own class table, and the package is passed as the first
// argument, which is where a method entry expects its object.
TNativeValue callMethod(TUpdatePackage* package, const char* name) {
    TScriptProperty* entry = package->classTable->findProperty(TString(name));
    EXPECT_NE(entry, nullptr) << name;
    if (!entry || !entry->function) return {};
    const std::vector<TNativeValue> args{TNativeValue::ofObject(package)};
    return entry->function(args);
}

// Empty entries are copied too, so a test can see at which position a line was refused.
std::vector<std::string> entriesOf(const TUpdatePackage* package) {
    std::vector<std::string> out;
    for (int i = 0; i < package->files.count(); ++i) out.push_back(str(package->files.at(i)));
    return out;
}

// Each test starts as a client of the game server with an empty registry. Packages, the download
// batch and the server name are global state, so the destructor has to put them back for the tests
// that follow.
class UpdatePackages : public TransfersFixture {
protected:
    UpdatePackages() {
        // Set before the clearing, which looks at the current server: under a game server the
        // system packages outlive it. The same name picks the folder that getUpdatePackagePath
        // gives.
        currentServerName() = kGameServer;
        clearUpdatePackageRegistry();
    }
    ~UpdatePackages() override {
        // Offline: the system packages go too.
        currentServerName() = "Offline";
        clearUpdatePackageRegistry();
        downloadingUpdatePackages().clear();
    }

    // The manifest stored as the server's file, then read as if it had arrived.
    TUpdatePackage* arrive(const std::string& name, const std::string& manifest) {
        // The path depends on the server current at the time of the call, so a test that switches
        // servers must do so before it calls this.
        const TString path = getUpdatePackagePath(str(name));
        createFoldersForFile(path);
        EXPECT_TRUE(saveBytesToFile(path, manifest.data(), static_cast<int>(manifest.size()), 0));
        // A package already registered under this name is read again in place, so pointers from an
        // earlier call stay good. The lookup after it is by exact name, so callers pass lower-case
        // names.
        onUpdatePackageManifest(str(name));
        return getUpdatePackage(str(name));
    }
    std::string localVersions() const {
        TByteBuffer file;
        file.loadFromFile(getUpdatePackagePath("localversions.txt"));
        return testing_support::bytes(file.data);
    }
    // Recorded calls pile up over the whole test, including those that arriving manifests cause. A
    // test interested in later events alone clears worldCalls() first.
    std::vector<std::string> events() const {
        return net_test::worldCallsStartingWith({"event onPackages", "event onUpdatePackage"});
    }
    // Enters a file written below the world's folder into the index with that time.
    void indexFile(const std::string& relative, const std::string& content, int time) {
        const std::string path = world.dir.write(relative, content);
        // The time is set before the indexing so that the entry is made from a file that already
        // carries it.
        setFileModificationTime(str(path), time);
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_NE(indexPath(path), nullptr) << relative;
    }
};

// --- manifests -----------------------------------------------------------------------------------

TEST_F(UpdatePackages, ManifestFileEntries) {
    struct Case {
        const char* name;
        const char* server;
        std::string manifest;
        std::vector<std::string> files;
    };
    // A refused line still takes a place in the list, as an empty entry, so later files keep their
    // positions. In the last case, though, the three lines without a file name add one empty entry
    // between them. The program check ignores case: tool.EXE is refused like run.bat.
    const std::vector<Case> cases = {
        {"a signature with a trailing blank is no manifest",
         kGameServer,
         "KLPKG001 \nFILE a.png\n",
         {"kept.png"}},
        {"lines for another platform are skipped until one for any",
         kGameServer,
         "KLPKG001\nPLATFORM desktop\nFILE x/one.png\nPLATFORM any\nFILE x/two.png\nPLATFORM iphone\nFILE "
         "three.png\n",
         {"x/two.png", "three.png"}},
        {"a parent step in the folder leaves an empty entry",
         kGameServer,
         "KLPKG001\nFILE a/../b.png\nFILE ok/c.png\n",
         {"", "ok/c.png"}},
        {"absolute and drive folders leave empty entries",
         kGameServer,
         "KLPKG001\nFILE /etc/d.png\nFILE c:/e.png\n",
         {"", ""}},
        {"a game server delivers no programs",
         kGameServer,
         "KLPKG001\nFILE run.bat\nFILE bin/talvoren.FREEBOX\nFILE tool.EXE\nFILE ok.png\n",
         {"", "", "", "ok.png"}},
        {"a login server may",
         kLoginServer,
         "KLPKG001\nFILE run.bat\nFILE bin/talvoren.FREEBOX\n",
         {"run.bat", "bin/talvoren.FREEBOX"}},
        {"names are trimmed, not lower-cased; empty ones refused",
         kGameServer,
         "KLPKG001\nFILE Img/Big.PNG  \nFILE img/\nFILE \nKEYWORD x\nFILE\n",
         {"Img/Big.PNG", ""}},
    };
    for (const Case& c : cases) {
        currentServerName() = c.server;
        clearUpdatePackageRegistry();
        // A fresh package for each case, given one entry before the reading, which shows whether
        // the reading replaced the list or never touched it.
        TUpdatePackage* package = findOrCreateUpdatePackage(nullptr, "case.kupd", true);
        ASSERT_NE(package, nullptr);
        package->files.add("kept.png");
        const std::string path = str(getUpdatePackagePath("case.kupd"));
        // The directory's write() takes a path relative to its root, so the root is cut off the
        // front of the full path.
        world.dir.write(path.substr(world.dir.path().size()), c.manifest);
        package->readManifest();
        // The entry added beforehand survives in the first case alone: a wrong signature ends the
        // reading before the old list is dropped.
        EXPECT_EQ(entriesOf(package), c.files) << c.name;
        // Refused entries count.
        EXPECT_EQ(package->getMemberFloat("filecount"), static_cast<double>(c.files.size())) << c.name;
    }
}

TEST_F(UpdatePackages, ManifestFieldsAndFlags) {
    // The later bare NAME line tests that a keyword without a value does not blank what an earlier
    // line set.
    TUpdatePackage* package =
        arrive("pack.kupd",
               "KLPKG001\nNAME Demo Pack\nVERSION x\nVERSION\nMODE required\n"
               "ACCOUNTS  ann , bob,\nFLAG a.b=3\nFLAG bare\nUSECHECKSUM\nPROTECTOVERWRITE\n"
               "NAME\nDESCRIPTION\nfirst\n\nlast");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(str(package->packageName), "Demo Pack");
    // As a script value the package reads as the manifest's NAME, while the variable's own name
    // stays empty.
    EXPECT_EQ(str(package->readString()), "Demo Pack");
    EXPECT_EQ(str(package->name), "");
    // Text that is no number gives -1 here, as an unreadable entry in localversions.txt does for
    // the local version.
    EXPECT_EQ(package->version, -1);
    EXPECT_EQ(str(package->mode), "required");
    // The list " ann , bob," is split at the commas and trimmed, and the empty piece after the
    // last comma is dropped, which leaves two accounts.
    ASSERT_EQ(package->accounts.count(), 2);
    EXPECT_EQ(str(package->accounts.at(1)), "bob");
    // A dot in a flag's name makes nested variables: a.b=3 becomes a variable "a" holding "b" with
    // the value 3. A flag without a value reads 1.
    TKelnoVar* a = package->findVar("a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->findVar("b"), nullptr);
    EXPECT_EQ(a->findVar("b")->readFloat(), 3);
    ASSERT_NE(package->findVar("bare"), nullptr);
    EXPECT_EQ(package->findVar("bare")->readFloat(), 1);
    EXPECT_TRUE(package->usechecksum);
    EXPECT_TRUE(package->protectoverwrite);
    // Without DESCRIPTIONEND the rest is the description, each line with its line feed.
    EXPECT_EQ(str(package->description), "first\n\nlast\n");

    // A second reading keeps what no line sets and clears the flags; the platform it left is
    // where the next reading starts.
    arrive("pack.kupd",
           "KLPKG001\nFILE a.png\nPLATFORM desktop\nDESCRIPTION\nd\nDESCRIPTIONEND\nFILE b.png\n");
    EXPECT_EQ(str(package->packageName), "Demo Pack");
    EXPECT_FALSE(package->usechecksum);
    EXPECT_EQ(str(package->description), "d\n");
    // b.png follows PLATFORM desktop and is skipped. DESCRIPTIONEND matters here: without it that
    // FILE line would have become part of the description.
    EXPECT_EQ(entriesOf(package), std::vector<std::string>{"a.png"});
    // The file list is emptied at each reading, so a.png goes; c.png is skipped because the
    // platform is still desktop. Together that leaves nothing.
    arrive("pack.kupd", "KLPKG001\nFILE c.png\n");
    EXPECT_TRUE(package->files.isEmpty()) << "still the other platform";
}

TEST_F(UpdatePackages, ASubPackageIsMadeAndAskedForAtOnce) {
    // The folder is dropped and the name lower-cased, so Sub/Extra.KUPD becomes extra.kupd. The
    // name without the .kupd ending and the blank one make no package and send no request.
    TUpdatePackage* base = arrive("basepackage.kupd",
                                  "KLPKG001\nSUBPACKAGE Sub/Extra.KUPD\nSUBPACKAGE notes.txt\nSUBPACKAGE \n");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(getBasePackage(), base);
    TUpdatePackage* extra = getUpdatePackage("extra.kupd");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->parentPackage, base);
    EXPECT_EQ(sent(23), std::vector<std::string>{"extra.kupd"});
    // Scripts reach the sub-packages through this array variable, which holds the same object as
    // the registry, not a copy.
    TKelnoVar* packages = base->findVar("packages");
    ASSERT_NE(packages, nullptr);
    ASSERT_EQ(packages->getArraySize(), 1);
    EXPECT_EQ(packages->getArrayCellObject(0), extra);
    // Its manifest is awaited: the tree is not downloaded yet.
    EXPECT_TRUE(events().empty()) << ::testing::PrintToString(events());
    EXPECT_FALSE(callGlobal("getPackagesDownloaded").asBool());
    // Packet 30 says the server does not have the file. That settles the wait as well as a
    // manifest would; otherwise one missing sub-package would hold back the event for good.
    give(30, "extra.kupd");
    EXPECT_EQ(events(), std::vector<std::string>{"event onPackagesDownloaded()"});
    EXPECT_TRUE(callGlobal("getPackagesDownloaded").asBool());
}

// Received files are stored under their lower-case name, so a manifest is kept by that name too:
// read from the download list as it arrives, and from its file when the server says it is current.
TEST_F(UpdatePackages, AManifestIsKeptByItsLowerCaseName) {
    give(102, chunk("Mixed.KUPD", "KLPKG001\nFILE a.png\n"));
    TUpdatePackage* package = getUpdatePackage("mixed.kupd");
    ASSERT_NE(package, nullptr);
    // The lookup itself does not fold case; it is the arriving name that is lower-cased before it
    // is registered.
    EXPECT_EQ(getUpdatePackage("Mixed.KUPD"), nullptr);
    EXPECT_EQ(entriesOf(package), std::vector<std::string>{"a.png"});
    EXPECT_TRUE(isRegularFile(getUpdatePackagePath("mixed.kupd")));
    // With the received copy gone from the list, the next reading has to come from the stored
    // file.
    downloadList().clear(true);
    give(45, "MIXED.kupd");
    EXPECT_EQ(entriesOf(package), std::vector<std::string>{"a.png"});
    // Three spellings of the name have been used by now, and they still share one record.
    EXPECT_EQ(updatePackageRegistry().count(), 1);
}

TEST_F(UpdatePackages, PackagesThatNameEachOtherAreSearchedOnce) {
    // The two manifests form a ring, base to b and back to base. The search for missing.png below
    // ends only because a package already visited is not entered again.
    TUpdatePackage* base = arrive("basepackage.kupd", "KLPKG001\nSUBPACKAGE b.kupd\nFILE top.png\n");
    arrive("b.kupd", "KLPKG001\nSUBPACKAGE basepackage.kupd\nFILE deep/inner.png\n");
    ASSERT_NE(base, nullptr);
    // The file name is matched without regard to case and without its folder, but the answer is
    // the entry as the manifest spells it, folder included.
    EXPECT_EQ(str(findBasePackageFilePath("INNER.png")), "deep/inner.png");
    EXPECT_EQ(str(findBasePackageFilePath("missing.png")), "");
    // A received file goes where the base package lists it.
    EXPECT_EQ(str(placeReceivedFile("inner.png")), user() + "deep/inner.png");
    // The platform is also checked at search time: top.png is still in the list, yet a package for
    // another platform yields none of its files.
    base->platform = "desktop";
    EXPECT_EQ(str(findBasePackageFilePath("top.png")), "");
}

TEST_F(UpdatePackages, AMainExecutableKeepsItsClaimedVersion) {
    TUpdatePackage* package = arrive("main.kupd", "KLPKG001\nVERSION 7\nISMAINEXECUTABLE\n");
    ASSERT_NE(package, nullptr);
    // ISMAINEXECUTABLE sets the local version itself; nothing was recorded in localversions.txt
    // for this package.
    EXPECT_EQ(package->localversion, 5.22);
    give(105, testing_support::updatePackageSize("main.kupd", 10));
    give(106, "main.kupd");
    // An ordinary package takes over the manifest's VERSION when packet 106 completes it, which
    // would give 7 here. The main executable is marked complete and written to localversions.txt
    // with its old number.
    EXPECT_EQ(package->localversion, 5.22);
    EXPECT_TRUE(package->downloadcomplete);
    EXPECT_EQ(localVersions(), "main.kupd=5.22\n");
    EXPECT_EQ(fileLines(),
              std::vector<std::string>{
                  "Update package main.kupd is complete; received files never replace the program"});
    EXPECT_FALSE(mainExecutableReplaced);
}

TEST_F(UpdatePackages, ManifestsPastTheirBoundsAreCut) {
    std::string manifest = "KLPKG001\n";
    for (int i = 0; i < TUpdatePackage::maxManifestLines + 5; ++i)
        manifest += "FILE f" + std::to_string(i) + ".png\n";
    TUpdatePackage* package = arrive("big.kupd", manifest);
    ASSERT_NE(package, nullptr);
    // The signature line counts toward the bound, so one entry fewer than maxManifestLines fits.
    // The cut is logged once, not for each line left out.
    EXPECT_EQ(package->files.count(), TUpdatePackage::maxManifestLines - 1);
    EXPECT_EQ(fileLines().size(), 1u);
}

// --- local versions ------------------------------------------------------------------------------

TEST_F(UpdatePackages, LocalVersionsAreReadAtCreationAndRewrittenInPlace) {
    const std::string path = str(getUpdatePackagePath("localversions.txt"));
    // Written before the packages are made, because a package looks up its version at creation.
    // The entry basepackage.kupdx is there to catch a comparison that stops at the prefix.
    world.dir.write(path.substr(world.dir.path().size()),
                    "other.kupd=3\nbasepackage.kupd=1.5\nbasepackage.kupdx=9\nbad.kupd=x\n");
    EXPECT_EQ(findOrCreateUpdatePackage(nullptr, "basepackage.kupd", true)->localversion, 1.5);
    // An unreadable number gives -1 and a name without an entry gives 0, so the two can be told
    // apart.
    EXPECT_EQ(findOrCreateUpdatePackage(nullptr, "bad.kupd", true)->localversion, -1);
    EXPECT_EQ(findOrCreateUpdatePackage(nullptr, "none.kupd", true)->localversion, 0);
    TUpdatePackage* base = getBasePackage();
    base->localversion = 2.25;
    EXPECT_TRUE(base->writeLocalVersion());
    TUpdatePackage* none = getUpdatePackage("none.kupd");
    none->localversion = 4;
    EXPECT_TRUE(none->writeLocalVersion());
    // The package's own line is replaced where it stands and a new name goes to the end. Lines of
    // other packages stay as they were, even the unreadable bad.kupd=x.
    EXPECT_EQ(localVersions(),
              "other.kupd=3\nbasepackage.kupd=2.25\nbasepackage.kupdx=9\nbad.kupd=x\nnone.kupd=4\n");
}

TEST_F(UpdatePackages, AFailedVersionWriteKeepsTheOldFile) {
    testing_support::WithoutPermissionOverride noOverride;
    // A user who may override permissions could still write into the read-only folder, and the
    // failure this test needs would not happen.
    if (!noOverride.active()) GTEST_SKIP() << "cannot drop the permission override";
    const std::string path = str(getUpdatePackagePath("localversions.txt"));
    world.dir.write(path.substr(world.dir.path().size()), "a.kupd=1\n");
    TUpdatePackage* package = findOrCreateUpdatePackage(nullptr, "a.kupd", true);
    const std::string folder = str(getFileFolder(str(path)));
    // Taking the write permission from the folder stops new files from being made in it, while the
    // existing file could still be overwritten. The write fails, so it does not go straight into
    // the old file.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    package->localversion = 2;
    EXPECT_FALSE(package->writeLocalVersion());
    // Restored so that the folder can be written to and cleaned up again.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(localVersions(), "a.kupd=1\n");
    EXPECT_EQ(fileLines().size(), 1u);
}

// --- the registry --------------------------------------------------------------------------------

TEST_F(UpdatePackages, ConnectsDeleteTheirServersPackages) {
    // A package made while a login server is current becomes a system package, so the name has to
    // change before the manifest arrives.
    currentServerName() = kLoginServer;
    clearUpdatePackageRegistry();
    TUpdatePackage* system = arrive("login.kupd", "KLPKG001\nFILE shared/Guarded.png\n");
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->systemPackage);

    // A game server: its packages start afresh, the system package leaves the registry and still
    // guards its file.
    currentServerName() = kGameServer;
    // Leaves just the packets that the reset itself sends for the check below.
    client->packets.clear();
    resetUpdatePackages();
    EXPECT_EQ(sent(23), std::vector<std::string>{"basepackage.kupd"});
    EXPECT_EQ(getUpdatePackage("login.kupd"), nullptr);
    EXPECT_EQ(systemUpdatePackages().count(), 1);
    // With no download started there is nothing outstanding, and that counts as complete.
    EXPECT_TRUE(callGlobal("getPackagesDownloadComplete").asBool());
    TUpdatePackage* game = arrive("game.kupd", "KLPKG001\nFILE mine/guarded.png\nFILE mine/own.png\n");
    // The system package lists shared/Guarded.png. Neither the different folder nor the different
    // case lets mine/guarded.png past it: the file name alone is compared, and the entry is left
    // empty.
    EXPECT_EQ(entriesOf(game), (std::vector<std::string>{"", "mine/own.png"}));
    EXPECT_FALSE(game->systemPackage);

    // A script's reference to a deleted package reads null.
    TKelnoVar holder;
    // The variable refers to the package without keeping it alive, so a script must expect null
    // after any connect.
    holder.writeObject(game);
    ASSERT_EQ(holder.readObject(), game);
    resetUpdatePackages();
    EXPECT_EQ(holder.readObject(), nullptr);
    EXPECT_EQ(getUpdatePackage("game.kupd"), nullptr);
    EXPECT_EQ(getUpdatePackage("never.kupd"), nullptr) << "never made by a lookup";
    EXPECT_EQ(updatePackageRegistry().count(), 0);

    // A login server (or offline) deletes the system packages too.
    currentServerName() = kLoginServer;
    resetUpdatePackages();
    EXPECT_EQ(systemUpdatePackages().count(), 0);
    EXPECT_EQ(findSystemPackageWithFile("guarded.png"), nullptr);
}

TEST_F(UpdatePackages, AKnownBaseManifestIsCheckedInsteadOfFetched) {
    // The blank in the server's name is written as %032 in the folder's name. The file must be in
    // the index for the reset to know it; packet 47 then replaces the plain request, packet 23.
    indexFile("user/updatepackages/Main%032Server/basepackage.kupd", "KLPKG001\n", 1500000000);
    resetUpdatePackages();
    EXPECT_TRUE(sent(23).empty());
    EXPECT_EQ(sent(47).size(), 1u);
}

TEST_F(UpdatePackages, TheRegistryIsBounded) {
    for (int i = 0; i < TUpdatePackage::maxPackages; ++i)
        ASSERT_NE(findOrCreateUpdatePackage(nullptr, str("p" + std::to_string(i) + ".kupd"), true), nullptr);
    // At the bound a new name gets null, so callers must check the result. A name already
    // registered is still found, as the next check shows.
    EXPECT_EQ(findOrCreateUpdatePackage(nullptr, "more.kupd", true), nullptr);
    EXPECT_EQ(findOrCreateUpdatePackage(nullptr, "p5.kupd", true), getUpdatePackage("p5.kupd"));
    EXPECT_LE(fileLines().size(), 1u);
}

// --- the request -------------------------------------------------------------------------------

TEST_F(UpdatePackages, TheRequestDescribesTheLocalCopies) {
    // The time differs from the usual 1500000000, so the number in the request can have come from
    // this file alone.
    indexFile("user/images/known.png", "known bytes", 1500000123);
    TUpdatePackage* package = arrive(
        "pack.kupd", "KLPKG001\nFILE a/../refused.png\nFILE images/unknown.png\nFILE Images/KNOWN.png\n");
    ASSERT_NE(package, nullptr);
    struct Case {
        const char* name;
        bool usechecksum;
        const char* method;
        int mode;
    };
    const uint32_t crc = crc32Checksum("known bytes", 11);
    // Mode 1 compares by modification time and mode 2 by checksum. The manifest's USECHECKSUM asks
    // for mode 2, and reinstall uses it even without the flag.
    for (const Case& c :
         {Case{"update", false, "update", 1}, Case{"update with USECHECKSUM", true, "update", 2},
          Case{"reinstall", false, "reinstall", 2}}) {
        client->packets.clear();
        package->usechecksum = c.usechecksum;
        EXPECT_TRUE(callMethod(package, c.method).asBool()) << c.name;
        ASSERT_EQ(sent(159).size(), 1u) << c.name;
        testing_support::UpdatePackageRequest request;
        std::string error;
        ASSERT_TRUE(testing_support::decodeUpdatePackageRequest(sent(159)[0], request, error)) << error;
        EXPECT_EQ(request.name, "pack.kupd");
        EXPECT_EQ(request.compareMode, c.mode) << c.name;
        // One number for each entry, in manifest order: 1 for the refused line, 0 for a file not
        // known here, and for the known file its time or its checksum. Images/KNOWN.png finds
        // images/known.png, so this lookup ignores case too.
        EXPECT_EQ(request.numbers, (std::vector<uint32_t>{1, 0, c.mode == 2 ? crc : 1500000123u})) << c.name;
        // The flag is set back once the request is built; left on, it would hold back later file
        // requests.
        EXPECT_FALSE(client->suppressFileRequests);
        EXPECT_TRUE(sent(23).empty() && sent(34).empty()) << "the lookups ask the server for nothing";
    }
    // Twice: two requests, the counters started again each time.
    client->packets.clear();
    package->downloadedsize = 5;
    callMethod(package, "update");
    // The first request is still unanswered, and that does not stop a second one.
    callMethod(package, "update");
    EXPECT_EQ(sent(159).size(), 2u);
    EXPECT_EQ(package->downloadedsize, 0);
    EXPECT_FALSE(package->downloadcomplete);
}

TEST_F(UpdatePackages, ALongNameIsCutTo223Characters) {
    // With ".kupd" the name is 301 characters long. The length byte holds the length plus 32, so
    // 255 - 32 = 223 is the longest name it can describe.
    const std::string name(296, 'n');
    TUpdatePackage* package = findOrCreateUpdatePackage(nullptr, str(name + ".kupd"), true);
    ASSERT_TRUE(package->startDownload(false));
    testing_support::UpdatePackageRequest request;
    std::string error;
    ASSERT_TRUE(testing_support::decodeUpdatePackageRequest(sent(159).at(0), request, error)) << error;
    EXPECT_EQ(request.lengthByte, 255);
    EXPECT_EQ(request.name, name.substr(0, 223));
    // No manifest was read for this package, so it has no entries to describe.
    EXPECT_TRUE(request.numbers.empty());
}

TEST_F(UpdatePackages, UninstallDeletesOnlyWhatTheClientStored) {
    indexFile("user/images/stored.png", "s", 1500000000);
    // This file lies below data, not below the user folder where received files are stored, so the
    // uninstall must leave it even though the manifest lists it.
    indexFile("data/images/shipped.png", "b", 1500000000);
    TUpdatePackage* package =
        arrive("opt.kupd", "KLPKG001\nVERSION 3\nFILE images/stored.png\nFILE images/shipped.png\n");
    ASSERT_NE(package, nullptr);
    package->localversion = 3;
    // The method answers false although the uninstall took place, just as it does for the refused
    // one below. Whether it worked shows in isuninstalled.
    EXPECT_FALSE(callMethod(package, "uninstall").asBool());
    EXPECT_FALSE(isRegularFile(str(user() + "images/stored.png")));
    EXPECT_TRUE(isRegularFile(str(world.dir.path() + "data/images/shipped.png")));
    EXPECT_EQ(package->localversion, 0);
    EXPECT_TRUE(package->isuninstalled);
    EXPECT_EQ(localVersions(), "opt.kupd=0\n");
    // An uninstalled package is not downloaded again.
    client->packets.clear();
    EXPECT_FALSE(callMethod(package, "update").asBool());
    EXPECT_TRUE(sent(159).empty());

    // Any other mode keeps everything.
    indexFile("user/images/kept.png", "k", 1500000000);
    // The package above has no MODE line, and that permits the uninstall.
    TUpdatePackage* required = arrive("req.kupd", "KLPKG001\nMODE required\nFILE images/kept.png\n");
    required->localversion = 2;
    EXPECT_FALSE(callMethod(required, "uninstall").asBool());
    EXPECT_TRUE(isRegularFile(str(user() + "images/kept.png")));
    EXPECT_EQ(required->localversion, 2);
    EXPECT_FALSE(required->isuninstalled);
}

// --- progress ----------------------------------------------------------------------------------

TEST_F(UpdatePackages, TheServersPacketsFeedTheProgress) {
    TUpdatePackage* first =
        arrive("first.kupd", "KLPKG001\nNAME First\nVERSION 2\nFILE img/a.png\nFILE img/b.png\n");
    TUpdatePackage* second = arrive("second.kupd", "KLPKG001\nNAME Second\nVERSION 4\nFILE img/c.png\n");
    ASSERT_TRUE(first && second);
    // The arriving manifests have already recorded events of their own, which would upset the
    // exact list compared at the end.
    net_test::worldCalls().clear();
    first->startDownload(false);
    // Ignored: empty data, a first byte below 32, a name the registry lacks; chunks before the
    // announcement count for no package.
    give(105, "");
    give(105, std::string(1, '\x1f') + "first.kupd");
    give(105, testing_support::updatePackageSize("other.kupd", 50));
    give(102, chunk("a.png", "early"));
    EXPECT_EQ(callGlobal("getDownloadingPackagesCount").integer, 0);
    EXPECT_EQ(first->downloadedsize, 0);

    // The announcement puts the package into the batch and makes it the one that following chunks
    // count for; starting the download does neither.
    give(105, testing_support::updatePackageSize("first.kupd", 100));
    give(102, chunk("a.png", "0123456789"));
    EXPECT_EQ(first->downloadedsize, 10);
    EXPECT_EQ(str(first->lastdownloadfile), "a.png");
    EXPECT_EQ(first->filedownloadedsize, 10);
    EXPECT_EQ(str(client->downloadingPackageName), "first.kupd");
    EXPECT_EQ(callGlobal("getDownloadingPackage").object, first);
    // A large file starts: its figures start again.
    give(68, "b.png");
    EXPECT_EQ(str(first->lastdownloadfile), "b.png");
    EXPECT_EQ(first->filedownloadedsize, 0);
    give(84, number5(30));
    give(102, chunk("b.png", "0123456789"));
    EXPECT_EQ(first->filetotalsize, 30);
    // The package's sum runs on over its files, 10 from a.png and 10 from b.png, while the figures
    // for the single file began again at packet 68.
    EXPECT_EQ(first->downloadedsize, 20);

    // Another package joins the batch while the first still receives.
    EXPECT_TRUE(second->startDownload(false));
    give(105, testing_support::updatePackageSize("second.kupd", 7));
    EXPECT_EQ(callGlobal("getDownloadingPackagesCount").integer, 2);
    // The announced sizes are added up, 100 + 7. The received bytes are still 20, all of them from
    // the first package.
    EXPECT_EQ(callGlobal("getTotalUpdatePackageSize").integer, 107);
    EXPECT_EQ(callGlobal("getDownloadedUpdatePackageSize").integer, 20);
    EXPECT_FALSE(callGlobal("getPackagesDownloadComplete").asBool());

    // A complete package counts with its announced size.
    give(106, "first.kupd");
    // The first package now counts with its full 100 although only 20 bytes came, since files that
    // are already current need not be sent. The second adds 0 of its 7.
    EXPECT_EQ(callGlobal("getDownloadedUpdatePackageSize").integer, 107 - 7);
    EXPECT_EQ(first->localversion, 2);
    // A name the registry lacks completes nothing and adds no event to the list below.
    give(106, "unknown.kupd");
    give(106, "second.kupd");
    // The package is the parameter; it reads as its name.
    EXPECT_EQ(events(), (std::vector<std::string>{"event onUpdatePackageDownloaded(First,)",
                                                  "event onUpdatePackageDownloaded(Second,)",
                                                  "event onPackagesDownloadComplete()"}));
    EXPECT_EQ(localVersions(), "first.kupd=2\nsecond.kupd=4\n");
    // A new batch starts once every package of the last one is complete.
    first->startDownload(true);
    // The old batch is dropped at the start, but the package joins the new one only when the
    // server announces its size, so the count is 0 for now.
    EXPECT_EQ(callGlobal("getDownloadingPackagesCount").integer, 0);
    EXPECT_EQ(str(client->downloadingPackageName), "");
}

TEST_F(UpdatePackages, WithoutAClientNothingIsSent) {
    TUpdatePackage* package = arrive("pack.kupd", "KLPKG001\nFILE a.png\n");
    ASSERT_NE(package, nullptr);
    delete client;
    client = nullptr;
    ASSERT_EQ(currentClient(), nullptr);
    // Without a client no manifest can be awaited, so the question is answered with yes.
    EXPECT_TRUE(callGlobal("getPackagesDownloaded").asBool());
    EXPECT_EQ(callGlobal("getDownloadingPackage").object, nullptr);
    // The start counts as successful and clears downloadcomplete even though no request can go
    // out, so the package stays unfinished.
    EXPECT_TRUE(callMethod(package, "update").asBool());
    EXPECT_FALSE(package->downloadcomplete);
    EXPECT_FALSE(callGlobal("getPackagesDownloadComplete").asBool());
    // The lookup does not make a base package; the only one registered here is pack.kupd.
    EXPECT_EQ(callGlobal("getBasePackage").object, nullptr);
    EXPECT_EQ(callGlobal("getUpdatePackage", {TNativeValue::ofText("pack.kupd")}).object, package);
    EXPECT_EQ(callGlobal("getUpdatePackage", {TNativeValue::ofText("PACK.kupd")}).object, nullptr);
}

}  // namespace
}  // namespace update_packages_test
