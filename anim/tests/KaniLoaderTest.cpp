// The kani loader: animations found through the file index of a temporary user folder, offline
// and with a fake game-server client that records what it would send; the code cache files with
// their damage; findani and preloadAnimation as scripts call them; the "animations" step of the
// file-updated refresh; clearing the cache while objects play.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/KaniLoader.h"
#include "anim/KaniRecords.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TTexture.h"
#include "net/Install.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "net/tests/RecordingClient.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/graphics/MemoryBitmaps.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_loader_test {

namespace {

using testing_support::bytes;
using testing_support::str;

// The payload is a checksum in five characters, then the animation's name up to the end, so
// `kaniRequests` reads the number from the front and takes the rest as the name.
constexpr int kaniRequestPacket = 157;
// A file request carries the name; a check for a newer version its five-character time first.
constexpr int fileRequestPacket = 23;
constexpr int fileTimeCheckPacket = 34;

// Two sprites (a plain image and the body), two single-direction steps.
const std::string walkV1 =
    "GANI0001\n"
    "SPRITE 1 walk.png 0 0 16 16\n"
    "SPRITE 2 BODY 0 0 32 32\n"
    "SINGLEDIRECTION\n"
    "ANI\n"
    "1 0 0,2 0 16\n"
    "1 4 0\n"
    "ANIEND\n";

// Three sprites, three steps.
const std::string walkV2 =
    "GANI0001\n"
    "SPRITE 1 walk.png 0 0 16 16\n"
    "SPRITE 2 BODY 0 0 32 32\n"
    "SPRITE 3 HEAD 0 0 32 32\n"
    "SINGLEDIRECTION\n"
    "ANI\n"
    "1 0 0,2 0 16\n"
    "3 0 0\n"
    "1 4 0\n"
    "ANIEND\n";

// What the file index asks of the game server (through the seam), in order.
std::vector<std::string>& fileRequests() {
    // The list lives for the whole process and is shared by the fixtures of all tests here, so
    // `SetUp` must empty it or requests of an earlier test would be compared too.
    static std::vector<std::string> requests;
    return requests;
}

// Users that were told to take their animation again.
std::vector<TKaniObject*>& reloadedUsers() {
    // A static list because `reloadAnimationUser` is a plain function pointer: the lambda that
    // `SetUp` installs can capture nothing and so cannot reach the fixture.
    static std::vector<TKaniObject*> users;
    return users;
}

// The game server's connection, which reads the kani requests out of what it kept.
class KaniClient : public net_test::RecordingClient {
public:
    // The kani requests as (name, checksum).
    std::vector<std::pair<std::string, uint32_t>> kaniRequests() const {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const auto& [id, data] : packets) {
            // Data shorter than the five-character number is passed over, which keeps both
            // `readNumber` and `substr(5)` within the string. Exactly five characters give an
            // empty name.
            if (id != kaniRequestPacket || data.size() < 5) continue;
            const auto checksum = static_cast<uint32_t>(wire::readNumber(data.data(), 5));
            out.emplace_back(data.substr(5), checksum);
        }
        return out;
    }
    // The names asked for, and those checked for a newer version, in order.
    std::vector<std::string> askedFiles() const { return namesIn(fileRequestPacket, 0); }
    // Skips the five characters of the time, where a plain request has its name at offset 0.
    std::vector<std::string> checkedFiles() const { return namesIn(fileTimeCheckPacket, 5); }

private:
    std::vector<std::string> namesIn(int packet, size_t skipped) const {
        std::vector<std::string> out;
        for (const auto& [id, data] : packets) {
            // The size test comes first because `substr` throws when its start lies past the end.
            // A payload that is exactly `skipped` long still counts and gives an empty name.
            if (id == packet && data.size() >= skipped) out.push_back(data.substr(skipped));
        }
        return out;
    }
};

// Each test gets its own data folders, an empty file index and an empty animation cache, and
// starts offline. Going online means creating `client`, and going offline again means destroying
// it. Requests are seen at two places: those of the file index arrive at `server_` and end up in
// `fileRequests()`, those of the loader are kept as packets by `client`. Process-wide state that
// `SetUp` changes is saved in members and put back in `TearDown`.
class KaniLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        setDataFolders(str(dir.file("base/")), str(dir.file("user/")));
        // The "x" stands for a file name and is not written; the call is there for the folder in
        // front of it.
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
        clearCachedAnimations();
        server_change::targetHost = TString();
        fileRequests().clear();
        reloadedUsers().clear();
        // Saved before the next line replaces it, so that `TearDown` can put the real hook back.
        savedReload_ = reloadAnimationUser;
        reloadAnimationUser = [](TKaniObject* object) { reloadedUsers().push_back(object); };
    }
    void TearDown() override {
        // The client goes first, so that the clearing below runs offline and sends nothing to it.
        client.reset();
        clearCachedAnimations();
        clearFileIndex();
        // Put back after the cache is cleared: should clearing reach the hook, it still meets the
        // recorder and not the real one.
        reloadAnimationUser = savedReload_;
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }

    void goOnline() { client = std::make_unique<KaniClient>(); }

    // Writes user/kanis/<name> and enters it into the index with that time; the full path.
    std::string kani(const std::string& name, const std::string& content, uint32_t time = 1000) {
        const std::string path = dir.write("user/kanis/" + name, content);
        // A name already in the index is not registered a second time. A repeated call thus
        // replaces the file's content and the entry's time, while the size given at registration
        // is not passed again.
        TResourceObject* entry = findFileEntry(str(name), 1);
        if (!entry) {
            entry = registerFile(nullptr, str(dir.file("user/kanis/")), str(name),
                                 static_cast<int32_t>(content.size()), time, true);
        }
        // Needed for an entry that was there before; this is how a test makes a file look newer or
        // older without touching the time on disk.
        if (entry) entry->modTime = time;
        return path;
    }
    static void setIndexedTime(const std::string& name, uint32_t time) {
        TResourceObject* entry = findFileEntry(str(name), 1);
        // A failed ASSERT returns from this helper and not from the test, and it compiles only in
        // a function returning void.
        ASSERT_NE(entry, nullptr) << name;
        entry->modTime = time;
    }

    static TKelnoAni* load(const std::string& name, bool force = false) {
        // `loadAnimation` takes its name by reference and rewrites it, so it needs a variable of
        // its own here. Tests that want to see the rewritten name call `loadAnimation` directly.
        TString text = str(name);
        return loadAnimation(text, force);
    }

    static TScriptProperty* function(const char* name) {
        return TScriptUniverseProperties::get()->findProperty(name);
    }
    // Goes through the function table that scripts use, with a script value as argument. Null
    // means either that the function is not registered or that no animation of that name is
    // cached, so a test expecting null should also have a case that finds something.
    static TKelnoVar* findani(const std::string& name) {
        TScriptProperty* entry = function("findani");
        if (!entry || !entry->function) return nullptr;
        const std::vector<TNativeValue> args = {TNativeValue::ofText(str(name))};
        return entry->function(args).asObject();
    }
    static void preloadAnimation(const std::string& name) {
        TScriptProperty* entry = function("preloadAnimation");
        ASSERT_NE(entry, nullptr);
        const std::vector<TNativeValue> args = {TNativeValue::ofText(str(name))};
        entry->function(args);
    }

    // Cached code for the animation name, written as the kani code packet's handler does.
    static void cacheCode(const std::string& name, const std::string& code) {
        // A temporary animation is enough, since the cache file's path and its scrambling key both
        // come from the name.
        TKelnoAni animation(str(name));
        ASSERT_TRUE(saveKaniCodeCache(&animation, str(code)));
    }
    // Takes the file's name as it is on disk, with ".code" and any escapes already in it, not the
    // animation's name.
    std::string codeFile(const std::string& name) const { return dir.file("user/weblevels/kanis/" + name); }

    // Declared first and therefore destroyed last: the folder is still there while the other
    // members are torn down.
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::unique_ptr<KaniClient> client;
    ScopedValue<TString> network_{currentServerName()};
    // The file index's requests are recorded; the loader's own go to the recording client.
    struct RecordingServer : NetGameServer {
        // The prefix tells the two kinds of request apart while one list keeps their common order.
        void requestFile(const TString& name) override { fileRequests().push_back("file " + bytes(name)); }
        void requestFileUpdate(const TString& name) override {
            fileRequests().push_back("update " + bytes(name));
        }
    } server_;
    // Must stay below `server_`: it refers to that object, and members are destroyed in reverse
    // order, so the seam is gone before the server it points to.
    ScopedSeam<GameServer> serverSeam_{server_};

private:
    TString savedBase_;
    TString savedUser_;
    // Read when the fixture is constructed, which is before `SetUp` empties the host. An
    // assignment in `SetUp` would have to come before that line.
    TString savedHost_ = server_change::targetHost;
    void (*savedReload_)(TKaniObject*) = nullptr;
};

// --- names ---------------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, NamesAreTrimmedAndLowerCasedWhileFindaniTakesThemAsGiven) {
    const std::string path = kani("walk.kani", walkV1);

    TString given = "  Walk ";
    // The name becomes "walk" and the file looked up is "walk.kani". The loads that follow reduce
    // to the same key, so they return this object and the cache stays at one entry.
    TKelnoAni* first = loadAnimation(given, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bytes(given), "walk") << "the argument is cleaned in place";
    EXPECT_EQ(load("walk"), first);
    EXPECT_EQ(load("WALK\xA0"), first) << "a no-break space is a blank too";
    EXPECT_EQ(animationCache().count(), 1);
    EXPECT_EQ(bytes(first->name), "walk");
    EXPECT_EQ(bytes(first->filePath), path);

    // `findani` compares the name unchanged, so "Walk" misses although loading "Walk" would
    // succeed. Scripts have to pass the trimmed, lower-case name.
    EXPECT_EQ(findani("Walk"), nullptr);
    EXPECT_EQ(findani(" walk"), nullptr);
    EXPECT_EQ(findani("walk"), first);
    EXPECT_EQ(findani("run"), nullptr);
    EXPECT_EQ(animationCache().count(), 1) << "findani never loads";
    EXPECT_EQ(std::string(function("findani")->signature.text()), "s");
    EXPECT_EQ(function("findani")->resultLetter, 'o');
}

TEST_F(KaniLoaderTest, AnEmptyNameLoadsNothingOnlineOrOffline) {
    EXPECT_EQ(load("   "), nullptr);
    // Repeated online because there an unknown name is cached empty and asked for. An empty name
    // has to be stopped before that, or a nameless animation would stay in the cache.
    goOnline();
    EXPECT_EQ(load(""), nullptr);
    EXPECT_EQ(animationCache().count(), 0);
    EXPECT_TRUE(client->kaniRequests().empty());
}

// --- offline -------------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, OfflineAFileIsReadFromTheIndex) {
    kani("walk.kani", walkV1, 1234);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->spriteCount(), 2);
    EXPECT_EQ(walk->stepCount(), 2);
    EXPECT_EQ(walk->fileTime, 1234u);
    // The first step puts the 16x16 image at (0,0) and the 32x32 body at (0,16): the width is
    // max(16, 32) = 32 and the height 16 + 32 = 48. The second step moves the image to x = 4,
    // where it ends at 20 and widens nothing.
    EXPECT_EQ(walk->bounds.width, 32) << "bounds are taken after the read";
    EXPECT_EQ(walk->bounds.height, 48);
    EXPECT_TRUE(walk->className.isEmpty()) << "offline no code is looked for";
}

TEST_F(KaniLoaderTest, OfflineAnUnknownNameGivesNullAndIsTriedAgain) {
    EXPECT_EQ(load("ghost"), nullptr);
    EXPECT_EQ(animationCache().count(), 0);
    EXPECT_EQ(load("Ghost"), nullptr);
    // A failed load offline leaves nothing in the cache, so the second call goes through the index
    // again and repeats the request. Both carry the lower-cased name.
    EXPECT_EQ(fileRequests(), (std::vector<std::string>{"file ghost.kani", "file ghost.kani"}));

    // Once the file is there the next call finds it.
    kani("ghost.kani", walkV1);
    TKelnoAni* ghost = load("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->spriteCount(), 2);
}

TEST_F(KaniLoaderTest, OfflineANewerIndexedTimeReadsTheFileAgainWithoutDuplicates) {
    kani("walk.kani", walkV1, 1000);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    walk->addSprite(99);  // an edit a re-read throws away

    struct Row {
        const char* what;
        uint32_t indexed;
        bool reread;
    };
    // The rows build on each other. The animation keeps time 1000 through the first two, takes
    // 1001 in the third, and is compared with that in the fourth. Read as a signed 32-bit number,
    // 3000000000 would be -1294967296 and look older.
    const Row rows[] = {
        {"the same time", 1000, false},
        {"an older time", 999, false},
        {"a newer time", 1001, true},
        // Times are unsigned: past 2^31 a time is still newer, not negative.
        {"a time past 2^31", 3000000000u, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kani("walk.kani", walkV2, row.indexed);
        // Sprite 99 is in neither file and serves as a marker: it survives if the cached content
        // was kept and is gone if the file was read again. It is added in each row because a
        // re-read removes it.
        walk->addSprite(99);
        EXPECT_EQ(load("walk"), walk) << "the same object";
        EXPECT_EQ(walk->getSprite(99) == nullptr, row.reread);
        if (row.reread) {
            EXPECT_EQ(walk->spriteCount(), 3);
            EXPECT_EQ(walk->stepCount(), 3) << "rebuilt, not appended";
            EXPECT_EQ(walk->fileTime, row.indexed);
        }
    }
}

TEST_F(KaniLoaderTest, AFileThatCannotBeReadGivesAnEmptyAnimation) {
    const std::string path = kani("walk.kani", walkV1);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    // The file goes while its index entry stays, so the forced load still finds a path and fails
    // at reading. The earlier content must not remain, yet the object is the same one, so pointers
    // held by users stay valid.
    ASSERT_EQ(removeFile(str(path)), 0);
    EXPECT_EQ(load("walk", true), walk);
    EXPECT_EQ(walk->spriteCount(), 0);
    EXPECT_EQ(walk->stepCount(), 0);
    EXPECT_EQ(walk->bounds.width, 48) << "an animation without placements is 48 wide";
}

// --- online --------------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, OnlineAnUnknownNameIsCachedEmptyAndAskedFor) {
    goOnline();
    TKelnoAni* ghost = load("Ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(findani("ghost"), ghost);
    EXPECT_EQ(ghost->spriteCount(), 0);
    EXPECT_EQ(ghost->stepCount(), 0);
    EXPECT_TRUE(ghost->filePath.isEmpty());
    // The index lookup asks for the file, then the loader asks the client.
    EXPECT_EQ(fileRequests(), std::vector<std::string>{"file ghost.kani"});
    // Two separate ways to ask for the same file: the line above is what the index sent through
    // the seam, this is the packet the loader sent on the connection. The checksum 0 below says
    // that no code is cached.
    EXPECT_EQ(client->askedFiles(), std::vector<std::string>{"ghost.kani"});
    EXPECT_EQ(client->kaniRequests(), (std::vector<std::pair<std::string, uint32_t>>{{"ghost", 0u}}));

    // The empty animation is in the cache now, so a second load ends there. Without that entry
    // each use of a missing animation would send the requests again.
    EXPECT_EQ(load("ghost"), ghost);
    EXPECT_EQ(client->kaniRequests().size(), 1u) << "asked once";
    EXPECT_EQ(client->askedFiles().size(), 1u);
    EXPECT_EQ(fileRequests().size(), 1u);
}

TEST_F(KaniLoaderTest, OnlineAnIndexedFileIsCheckedForANewerVersion) {
    goOnline();
    kani("walk.kani", walkV1, 1234);
    ASSERT_NE(load("walk"), nullptr);
    // A file the index knows is not requested outright; the packet sent carries a time in front of
    // the name.
    EXPECT_EQ(client->checkedFiles(), std::vector<std::string>{"walk.kani"});
    EXPECT_TRUE(client->askedFiles().empty());
}

TEST_F(KaniLoaderTest, OnlineACachedAnimationIsReadAgainOnlyWhenForced) {
    goOnline();
    kani("walk.kani", walkV1, 1000);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    walk->addSprite(99);
    setIndexedTime("walk.kani", 5000);
    kani("walk.kani", walkV2, 5000);

    // The offline rule "newer in the index means read again" does not hold here: the index says
    // 5000, yet the marker sprite and time 1000 remain until a load is forced.
    EXPECT_EQ(load("walk"), walk);
    EXPECT_NE(walk->getSprite(99), nullptr) << "online the index time does not matter";
    EXPECT_EQ(walk->fileTime, 1000u);

    EXPECT_EQ(load("walk", true), walk);
    EXPECT_EQ(walk->getSprite(99), nullptr);
    EXPECT_EQ(walk->spriteCount(), 3);
    EXPECT_EQ(walk->fileTime, 5000u);
}

TEST_F(KaniLoaderTest, AFirstLoadOnlineAsksForTheAnimationWithTheChecksumOfItsCachedCode) {
    const std::string code = "compiled code of walk, 37 bytes long";
    struct Row {
        const char* what;
        bool cached;
        uint32_t checksum;
        const char* className;
    };
    const Row rows[] = {
        {"with cached code", true, crc32Checksum(str(code)), "kani::walk"},
        {"without a cache file", false, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Makes the next load a first load again. The code file is removed as well, since the
        // first row leaves one behind that the second row must not find.
        clearCachedAnimations();
        removeFile(str(codeFile("walk.code")));
        if (row.cached) cacheCode("walk", code);
        goOnline();
        kani("walk.kani", walkV1);
        TKelnoAni* walk = load("walk");
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(client->kaniRequests(),
                  (std::vector<std::pair<std::string, uint32_t>>{{"walk", row.checksum}}));
        EXPECT_EQ(bytes(walk->className), row.className);

        // Later reads, forced or not, neither look at the cache nor ask again once code is known.
        load("walk");
        load("walk", true);
        // With cached code the class name is set by the first load, so the two later loads send
        // nothing: 1 request. Without it the first load asks, the plain load ends at the cached
        // object, and the forced one asks again: 2.
        EXPECT_EQ(client->kaniRequests().size(), row.cached ? 1u : 2u);
        // The next row counts its requests from zero, and its preparations run offline.
        client.reset();
    }
    // A missing code file is an ordinary case and logs nothing, unlike a damaged one.
    EXPECT_TRUE(log.texts("anim").empty()) << ::testing::PrintToString(log.texts("anim"));
}

// --- the code cache ------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, CodeCacheFilesAreEscapedNamesInTheKanisFolder) {
    const std::string folder = dir.file("user/weblevels/kanis/");
    struct Row {
        const char* name;
        std::string path;  // "" for none
    } rows[] = {
        {"walk", folder + "walk.code"},
        {"walk.v2", folder + "walk%046v2.code"},
        {"a b:c", folder + "a%032b%058c.code"},
        {"..", folder + "%046%046.code"},
        {"../../x", ""},
        {"sub\\x", ""},
        {"", ""},
    };
    // A character that is escaped becomes "%" and its code in three decimal digits: "." is 46 and
    // gives "%046", a blank "%032", ":" "%058". Even ".." thus turns into a plain file name, while
    // a name with a slash or backslash gets no path at all.
    for (const Row& row : rows) EXPECT_EQ(bytes(getKaniCodeCachePath(row.name)), row.path) << row.name;

    cacheCode("walk.v2", "code");
    EXPECT_TRUE(dir.exists("user/weblevels/kanis/walk%046v2.code"));
    // The keys for unscrambling are drawn from this generator, so it has to be seeded from the
    // name directly before the file is loaded. The hash is taken of the name itself, not of its
    // escaped form.
    randomSeed = getNameHash(TString("walk.v2"));
    std::unique_ptr<TByteBuffer> back(loadScrambledFile(str(folder + "walk%046v2.code")));
    ASSERT_NE(back, nullptr) << "scrambled under the key of the name";
    EXPECT_EQ(bytes(back->data), "code");
}

// The cache file's keys come from the process-wide generator seeded by the name; writing and
// reading the file leave the generator where scripts and effects had it, and the keys stay the
// name's (a file written from one state reads back from any other).
TEST_F(KaniLoaderTest, CodeCacheReadsAndWritesLeaveTheSharedRandomSequenceAlone) {
    const uint32_t saved = randomSeed;
    const std::string code = "compiled code of walk, 37 bytes long";
    struct Row {
        const char* what;
        uint32_t seedBefore;
        std::function<void()> run;
    };
    // The order matters: the second row reads the file the first one wrote. As it was written from
    // state 4242 and is read from 777, it opens only if the keys depend on the name alone.
    const Row rows[] = {
        {"a write", 4242u, [&] { cacheCode("walk", code); }},
        {"a read at the first load online", 777u,
         [&] {
             goOnline();
             kani("walk.kani", walkV1);
             TKelnoAni* walk = load("walk");
             ASSERT_NE(walk, nullptr);
             EXPECT_EQ(bytes(walk->className), "kani::walk") << "the code read back under the name's keys";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        randomSeed = row.seedBefore;
        row.run();
        EXPECT_EQ(randomSeed, row.seedBefore);
    }
    // The client made in the second row is still alive here. A request with the code's checksum,
    // and not 0, shows that the whole content came back.
    EXPECT_EQ(client->kaniRequests(),
              (std::vector<std::pair<std::string, uint32_t>>{{"walk", crc32Checksum(str(code))}}));
    randomSeed = saved;
}

// Damaged or foreign cache files and names that would reach another animation's file give no
// code: the request carries 0 and one line tells why.
TEST_F(KaniLoaderTest, CodeThatCannotBeTrustedIsNotUsed) {
    const std::string code = "compiled code of walk, 37 bytes long";
    struct Row {
        const char* what;
        const char* name;
        std::function<void(const testing_support::TempDir&)> damage;
    };
    // Each damage starts by writing an intact cache file, so no row depends on what the previous
    // one left.
    const Row rows[] = {
        {"a cut file", "walk",
         [&](const testing_support::TempDir& d) {
             cacheCode("walk", code);
             const std::string bytesOnDisk = d.read("user/weblevels/kanis/walk.code");
             // Cuts nine bytes off the end and leaves the rest as it was written.
             d.write("user/weblevels/kanis/walk.code", bytesOnDisk.substr(0, bytesOnDisk.size() - 9));
         }},
        {"a wrong sum", "walk",
         [&](const testing_support::TempDir& d) {
             cacheCode("walk", code);
             std::string bytesOnDisk = d.read("user/weblevels/kanis/walk.code");
             // Flips one bit of the last byte. The length stays right, so a check of the size
             // alone would miss it.
             bytesOnDisk.back() = static_cast<char>(bytesOnDisk.back() ^ 1);
             d.write("user/weblevels/kanis/walk.code", bytesOnDisk);
         }},
        {"another name's key", "walk",
         [&](const testing_support::TempDir& d) {
             // The file is intact but was scrambled under the name "run", so reading it for "walk"
             // uses the wrong keys. Copying a code file to another name does not carry the code
             // over.
             cacheCode("run", code);
             d.write("user/weblevels/kanis/walk.code", d.read("user/weblevels/kanis/run.code"));
         }},
        {"a name with folders", "../../x", [&](const testing_support::TempDir&) { cacheCode("x", code); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.damage(dir);
        goOnline();
        // Cleared after the damage is done, so that the single line expected below comes from the
        // lookup itself.
        log.clear();
        TKelnoAni animation(row.name);
        // The lookup is called directly on an animation with this very name, without the loader
        // and its trimming or file search. The request then carries the name unescaped, even for
        // "../../x".
        animation.loadCachedScript();
        EXPECT_TRUE(animation.className.isEmpty());
        EXPECT_EQ(client->kaniRequests(), (std::vector<std::pair<std::string, uint32_t>>{{row.name, 0u}}));
        EXPECT_EQ(log.texts("anim").size(), 1u) << ::testing::PrintToString(log.texts("anim"));
        client.reset();
    }
    // The folder name's code is not written either: it would land on another animation's file.
    const std::string before = dir.read("user/weblevels/kanis/x.code");
    TKelnoAni stranger("../../x");
    log.clear();
    EXPECT_FALSE(saveKaniCodeCache(&stranger, "other code"));
    EXPECT_EQ(dir.read("user/weblevels/kanis/x.code"), before);
    EXPECT_EQ(log.texts("anim").size(), 1u);
}

TEST_F(KaniLoaderTest, OfflineOrWithKnownCodeNothingIsLookedUp) {
    cacheCode("walk", "code");
    // The code file exists, so an empty class name shows that it was not consulted, rather than
    // not found.
    TKelnoAni offline("walk");
    offline.loadCachedScript();
    EXPECT_TRUE(offline.className.isEmpty());

    goOnline();
    TKelnoAni known("walk");
    // A class name that is already set ends the lookup before anything is read or sent, which is
    // what keeps re-reads of an animation from asking again.
    known.className = "kani::walk";
    known.loadCachedScript();
    EXPECT_TRUE(client->kaniRequests().empty());
}

// --- preloading ----------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, PreloadingKeepsThePlainImagesOfAnAnimation) {
    testing_support::MemoryBitmaps images;
    // "body.png" is provided although no sprite names it: if BODY were mistaken for an image of
    // that name, the load would succeed and be counted.
    for (const char* name : {"walk.png", "stone.png", "hat.png", "body.png"}) {
        images.add(name, testing_support::MemoryBitmaps::solid(4, 4, 0xff0000ffu));
    }
    kani("bodyonly.kani",
         "SPRITE 1 BODY 0 0 32 32\nSPRITE 2 HEAD 0 0 32 32\nSINGLEDIRECTION\nANI\n1 0 0,2 0 0\nANIEND\n");
    kani("mixed.kani",
         "SPRITE 1 walk.png 0 0 16 16\nSPRITE 2 BODY 0 0 32 32\nSPRITE 3 PARAM1 0 0 8 8\n"
         "SPRITE 4 stone.png 0 0 8 8\nSPRITE 5 walk.png 16 0 16 16\nSINGLEDIRECTION\nANI\n1 0 0\nANIEND\n");
    // The image cache is shared by the whole process, so the checks compare with this count and
    // not with zero.
    const int before = imageCache()->count();

    preloadAnimation("BodyOnly");
    EXPECT_EQ(imageCache()->count(), before) << "no texture for BODY and HEAD sprites";
    EXPECT_EQ(images.loads("body.png"), 0);
    EXPECT_NE(findani("bodyonly"), nullptr) << "the animation is loaded";

    preloadAnimation("ghost");  // nothing to load offline: nothing happens
    EXPECT_EQ(imageCache()->count(), before);

    preloadAnimation("mixed");
    for (const char* name : {"walk.png", "stone.png"}) {
        // This call would create a missing texture itself, so finding one proves little. The keep
        // flag shows that preloading made it, and the load count of 1 that the lookup did not load
        // it a second time.
        TTexture* texture = findOrCreateTexture(name);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->keepTexture) << name;
        EXPECT_EQ(images.loads(name), 1) << name << ": loaded now, once";
    }
    // Five sprites give two textures: sprites 1 and 5 share "walk.png", sprite 4 adds "stone.png",
    // and sprites 2 and 3 name no file.
    EXPECT_EQ(imageCache()->count(), before + 2) << "PARAM1 and BODY make no texture";
    EXPECT_EQ(std::string(function("preloadAnimation")->signature.text()), "s");
    EXPECT_EQ(function("preloadAnimation")->resultLetter, 'v');
    // These textures are marked to be kept and sit in the shared cache, so the test takes them out
    // itself before its in-memory images go away.
    removeTexture("walk.png");
    removeTexture("stone.png");
}

// --- the file-updated refresh --------------------------------------------------------------------

std::vector<std::string>& laterSteps() {
    static std::vector<std::string> seen;
    return seen;
}

TEST_F(KaniLoaderTest, AnAnnouncedAnimationFileIsReadAgainAndItsUsersReloadIt) {
    // Has to come before the registration below, since it guards the process-wide list to which
    // the probe is added.
    ScopedValue<FileRefresherList> refreshers(fileRefreshers());
    // A probe behind the animation step: it sees a file's name if no earlier step ended the walk.
    // It has no captures and therefore writes to a static list.
    addFileRefresher(FileRefreshStep::sounds, [](const FileRefresh& file) {
        laterSteps().push_back(bytes(file.lower));
        return false;
    });
    laterSteps().clear();
    goOnline();
    kani("walk.kani", walkV1, 1000);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    TKaniObject first, second;
    // Both objects become users of the animation, in this order; the check further down expects
    // the reloads in the same order.
    first.setAniObject(walk);
    second.setAniObject(walk);

    // The new version arrives in another folder.
    const std::string path = dir.write("user/received/walk.kani", walkV2);
    setFileModificationTime(str(path), 2000);
    notifyFileUpdated(str(path), false);

    // The cached object is refilled in place, so the pointers held by `first` and `second` stay
    // valid while its path moves to the received file.
    EXPECT_EQ(findani("walk"), walk);
    EXPECT_EQ(animationCache().count(), 1);
    EXPECT_EQ(bytes(walk->filePath), path) << "the file's full path";
    EXPECT_EQ(walk->spriteCount(), 3) << "rebuilt, not doubled";
    EXPECT_EQ(walk->stepCount(), 3);
    EXPECT_EQ(reloadedUsers(), (std::vector<TKaniObject*>{&first, &second}));
    EXPECT_TRUE(laterSteps().empty()) << "an animation file feeds nothing else";

    // A ".kani" that no cached animation has ends the walk too, and loads nothing.
    reloadedUsers().clear();
    // The mixed case shows that the ending is recognised whatever its letters' case. The
    // announcement refreshes animations in use and does not load new ones.
    notifyFileUpdated(str(dir.write("user/received/Run.KANI", walkV1)), false);
    EXPECT_EQ(findani("run"), nullptr);
    EXPECT_TRUE(reloadedUsers().empty());
    EXPECT_TRUE(laterSteps().empty());

    // Other files go on to the later steps.
    notifyFileUpdated(str(dir.write("user/received/hit.wav", "RIFF")), false);
    EXPECT_EQ(laterSteps(), std::vector<std::string>{"hit.wav"});
    // The animation stays in the cache until `TearDown`, longer than these two locals, so they let
    // go of it before they are destroyed.
    first.setAniObject(nullptr);
    second.setAniObject(nullptr);
}

// --- clearing ------------------------------------------------------------------------------------

TEST_F(KaniLoaderTest, ClearingTheCacheLeavesPlayingObjectsWithoutAnAnimation) {
    kani("walk.kani", walkV1);
    kani("run.kani", walkV1);
    TKelnoAni* walk = load("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(load("run"), nullptr);
    TKaniObject player;
    player.setAniObject(walk);

    // `walk` must not be used after this call; the checks below go through the player and the
    // cache instead.
    clearCachedAnimations();  // as the clearing of the game world calls it
    EXPECT_EQ(animationCache().count(), 0);
    EXPECT_EQ(player.getAni(), nullptr);
    EXPECT_EQ(findani("walk"), nullptr);

    // The result is not compared with the old pointer, because a new object may get the same
    // address. The sprite count shows that the file was read.
    TKelnoAni* again = load("walk");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->spriteCount(), 2) << "loaded afresh";
    player.setAniObject(nullptr);
}

}  // namespace

}  // namespace kani_loader_test
